// The render components and assets as data: no GPU is involved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/Render.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/internal/RenderBackend.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {

// An assets folder of our own for the length of a test.
class TempAssets {
public:
    // Remembers the current root before switching to the new one; saved_ is filled in the
    // initialiser list, ahead of SetRoot in the body. Both subfolders are made here because Write
    // opens files without creating folders.
    explicit TempAssets(const TestWorld& w) : root_(w.tempPath("assets")), saved_(Assets::Root()) {
        std::filesystem::create_directories(root_ + "/shaders");
        std::filesystem::create_directories(root_ + "/materials");
        Assets::SetRoot(root_);
    }
    // The root is global, so it has to go back for tests that load the real assets.
    ~TempAssets() { Assets::SetRoot(saved_); }
    void Write(const std::string& rel, const std::string& text) const { std::ofstream(root_ + "/" + rel) << text; }

private:
    std::string root_, saved_;
};

// The order of the keywords decides their bits in the mask: WORN is 1 and MUDDY is 2. There is no
// #instancing line, which the Shader test relies on for its counterexample.
const char* kPaintShader = R"(#property _Color color 1 1 1 1
#property _Shine float 0.25
#property _Layers int 2
#property _MainTex texture gray
#keywords WORN MUDDY
#vertex
void main() { gl_Position = vec4(th_Position, 1.0); }
#fragment
void main() { th_Target = vec4(1.0); }
)";

}  // namespace

TEST(Material, LoadsPropertiesAndKeywordsFromItsFileAndFallsBackOnTheShaderDefaults) {
    TestWorld w;
    TempAssets assets(w);
    assets.Write("shaders/Paint.shader", kPaintShader);
    // The file leaves out _Shine and _MainTex, so these must come from the shader. It also sets
    // _Offset and _Tilt, which the shader does not declare, and they can be read back all the
    // same.
    assets.Write("materials/red.json", R"({"shader": "Paint", "renderQueue": 2100, "enableInstancing": false, "keywords": ["MUDDY", "UNKNOWN"],
        "properties": {"_Color": [0.9, 0.1, 0.1], "_Layers": 5, "_Offset": [1, 2], "_Tilt": [1, 0, 0, 3, 0, 1, 0, 4, 0, 0, 1, 5, 0, 0, 0, 1]}})");
    auto m = Material::Load("materials/red.json");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "red");
    EXPECT_EQ(m->renderQueue(), 2100);
    EXPECT_FALSE(m->enableInstancing);
    EXPECT_EQ(m->GetColor("_Color"), Color(0.9f, 0.1f, 0.1f, 1));  // three numbers: opaque
    EXPECT_EQ(m->GetInt("_Layers"), 5);
    EXPECT_EQ(m->GetVector("_Offset"), Vector4(1, 2, 0, 0));
    EXPECT_FLOAT_EQ(m->GetMatrix("_Tilt")(0, 3), 3);  // written row by row: the translation column
    EXPECT_FLOAT_EQ(m->GetFloat("_Shine"), 0.25f) << "the shader's default";
    EXPECT_EQ(m->GetTexture("_MainTex"), Texture2D::Builtin("gray"));
    EXPECT_TRUE(m->IsKeywordEnabled("MUDDY"));
    // MUDDY is the shader's second keyword, hence bit 1 and the value 2; UNKNOWN has no bit. After
    // the swap below just WORN is left, which is 1.
    EXPECT_EQ(m->keywordMask(), 2u) << "only the shader's keywords pick a variant";
    m->EnableKeyword("WORN");
    m->DisableKeyword("MUDDY");
    EXPECT_EQ(m->keywordMask(), 1u);
    // This compares pointers: the second load gives back the very object whose keywords were
    // changed above, not a fresh reading of the file.
    EXPECT_EQ(Material::Load("materials/red.json"), m) << "loaded once, shared";
}

TEST(Material, BrokenFilesAreRefusedWithTheFileNamed) {
    TestWorld w;
    TempAssets assets(w);
    assets.Write("shaders/Paint.shader", kPaintShader);
    struct Case {
        const char* file;
        const char* text;
        const char* says;
    };
    // Each row breaks one thing: cut-off JSON, no shader, a shader or texture that does not exist,
    // a value of the wrong type, and a number where a flag belongs. The last column is the part of
    // the message that tells the reader what is wrong.
    const Case cases[] = {
        {"materials/nojson.json", "{\"shader\": ", "materials/nojson.json"},
        {"materials/noshader.json", "{\"properties\": {}}", "needs a \"shader\""},
        {"materials/ghost.json", "{\"shader\": \"Ghost\"}", "shader \"Ghost\" is missing"},
        {"materials/badtex.json", "{\"shader\": \"Paint\", \"properties\": {\"_MainTex\": \"textures/none.png\"}}", "texture textures/none.png"},
        {"materials/badvalue.json", "{\"shader\": \"Paint\", \"properties\": {\"_Shine\": true}}", "_Shine"},
        {"materials/badflag.json", "{\"shader\": \"Paint\", \"enableInstancing\": 1}", "enableInstancing must be true or false"},
    };
    for (const Case& c : cases) {
        assets.Write(c.file, c.text);
        // Without this a message left by an earlier case could satisfy the checks of the next one.
        Debug::ClearCapture();
        EXPECT_FALSE(Material::Load(c.file)) << c.file;
        EXPECT_TRUE(TestWorld::LogContains(c.says)) << c.file;
        EXPECT_TRUE(TestWorld::LogContains(c.file)) << c.file;
    }
    EXPECT_FALSE(Material::Load("materials/missing.json"));
}

TEST(Material, ARendererAndAMeshFilterGetTheirOwnCopiesOnceAndTheSharedOnesStayAsTheyWere) {
    TestWorld w;
    auto shared = std::make_shared<Material>(Shader::Find("Standard"));
    shared->SetColor("_Color", Color::green);
    auto* a = w.Create("A")->AddComponent<MeshRenderer>();
    auto* b = w.Create("B")->AddComponent<MeshRenderer>();
    a->materials = {shared};
    b->materials = {shared};
    // Asking for material() is what makes the copy. From here a draws with its own material, while
    // b still points at the shared one.
    Material* own = a->material();
    own->SetColor("_Color", Color::red);
    EXPECT_EQ(a->material(), own) << "the same copy on every call";
    EXPECT_EQ(shared->GetColor("_Color"), Color::green);
    EXPECT_EQ(b->sharedMaterial()->GetColor("_Color"), Color::green);
    EXPECT_EQ(own->name, "Standard (Instance)");
    a->setSharedMaterial(shared);
    EXPECT_NE(a->material(), shared.get()) << "a new shared material is copied again before it is changed";

    auto* fa = a->gameObject()->AddComponent<MeshFilter>();
    auto* fb = b->gameObject()->AddComponent<MeshFilter>();
    fa->sharedMesh = fb->sharedMesh = Mesh::Load("primitive:box");
    Mesh* mine = fa->mesh();
    // Moves a corner of fa's own copy, so that a mesh still shared with fb would show up in the
    // comparison of the vertices below.
    mine->vertices[0].y += 1;
    EXPECT_EQ(fa->mesh(), mine);
    EXPECT_NE(fb->sharedMesh.get(), mine);
    EXPECT_NE(fb->sharedMesh->vertices[0], mine->vertices[0]) << "the shared box is untouched";
    fa->sharedMesh = fb->sharedMesh;
    EXPECT_NE(fa->mesh(), fb->sharedMesh.get()) << "and stays so when it is put back";
}

TEST(SceneRenderSettings, ASceneFileSetsTheLightingWhenItLoads) {
    TestWorld w;
    // These settings are global, so they are cleared before the scene is loaded and again at the
    // end; otherwise values of another test could pass for values of this scene.
    RenderSettings::Reset();
    // Sun is deliberately the weaker light, 0.2 against 0.9, so that picking the brightest would
    // give the wrong answer. There is no separate entry for fog being on, yet it must be on after
    // loading.
    w.LoadScene(Value::Parse(R"({"objects": [
        {"name": "Sun", "components": [{"component": "Light", "type": "Directional", "intensity": 0.2}]},
        {"name": "Moon", "components": [{"component": "Light", "type": "Directional", "intensity": 0.9}]},
        {"name": "Lighting", "components": [{"component": "SceneRenderSettings", "ambientLight": [0.1, 0.2, 0.3, 1],
            "fogColor": [0.5, 0.6, 0.7, 1], "fogDensity": 0.03, "fogMode": "ExponentialSquared", "sun": "/Sun",
            "skybox": "materials/Sky.json"}]}]})"));
    EXPECT_EQ(RenderSettings::ambientLight(), Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_TRUE(RenderSettings::fog());
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.03f);
    EXPECT_EQ(RenderSettings::fogMode(), FogMode::ExponentialSquared);
    EXPECT_EQ(RenderSettings::skybox(), Material::Load("materials/Sky.json"));
    ASSERT_TRUE(RenderSettings::sun());
    EXPECT_EQ(RenderSettings::sun()->gameObject()->name(), "Sun") << "the one named, not the brightest";
    // With no sun set, the getter falls back to the brightest directional light, which is Moon.
    RenderSettings::setSun(nullptr);
    EXPECT_EQ(RenderSettings::sun()->gameObject()->name(), "Moon");
    RenderSettings::Reset();
}

TEST(Shader, DirectivesShapePassesAndBadOnesAreReportedByLine) {
    std::string err;
    // The text before the first #pass belongs to the whole shader; blend, zwrite and cull belong
    // to the pass they stand in. The passes keep the order of the source, so Forward is 0 and
    // ShadowCaster is 1.
    auto s = Shader::FromSource("Two", R"(uniform vec4 _Shared;
#queue transparent
#instancing
#pass Forward
#blend additive
#zwrite off
#vertex
void main() { gl_Position = vec4(0.0); }
#fragment
void main() { th_Target = vec4(1.0); }
#pass ShadowCaster
#cull front
#vertex
void main() { gl_Position = vec4(0.0); }
#fragment
void main() { th_Target = vec4(0.0); }
)", &err);
    ASSERT_TRUE(s) << err;
    EXPECT_EQ(s->renderQueue(), 3000);
    EXPECT_TRUE(s->supportsInstancing());
    EXPECT_FALSE(Shader::FromSource("Plain", kPaintShader)->supportsInstancing());
    ASSERT_EQ(s->passCount(), 2);
    EXPECT_EQ(s->FindPass("ShadowCaster"), 1);
    EXPECT_EQ(s->passes()[0].blend, BlendMode::Additive);
    EXPECT_FALSE(s->passes()[0].zwrite);
    EXPECT_EQ(s->passes()[1].cull, CullMode::Front);
    EXPECT_NE(s->StageSource(1, true, 0, false).find("uniform vec4 _Shared;"), std::string::npos) << "shared text reaches every pass";
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the source begins with the version line, as GLSL requires of that directive.
    EXPECT_EQ(s->StageSource(0, false, 0, true).rfind("#version 300 es", 0), 0u);

    struct Case {
        const char* source;
        const char* says;
    };
    const Case bad[] = {
        {"#vertex\nvoid main() {}\n", "needs both"},
        {"#blend sideways\n#vertex\n#fragment\n", "line 1: unknown blend sideways"},
        {"#property _X colour\n#vertex\n#fragment\n", "unknown property type colour"},
        {"#property _X float one\n#vertex\n#fragment\n", "bad default of _X"},
        {"#include \"nowhere.glsl\"\n#vertex\n#fragment\n", "include \"nowhere.glsl\" not found"},
    };
    for (const Case& c : bad) {
        // Emptied for each case so that an old message can't satisfy the search below.
        err.clear();
        EXPECT_FALSE(Shader::FromSource("Bad", c.source, &err)) << c.source;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

TEST(Shader, KeywordsBecomeDefinesOfTheirVariant) {
    auto s = Shader::FromSource("K", kPaintShader);
    ASSERT_TRUE(s);
    // The mask 3 is 1 + 2, both keywords of the shader; 0 is the variant with neither.
    std::string both = s->StageSource(0, true, 3, false), none = s->StageSource(0, true, 0, false);
    EXPECT_NE(both.find("#define WORN 1"), std::string::npos);
    EXPECT_NE(both.find("#define MUDDY 1"), std::string::npos);
    EXPECT_EQ(none.find("#define WORN"), std::string::npos);
    EXPECT_EQ(Shader::Find("NoSuchShader"), nullptr);
}

TEST(Texture2D, RawUploadsMustFitAndPixelsReadBackInTheirFormat) {
    TestWorld w;
    // Mipmaps are asked for here and must be refused. At one byte a pixel, 4 x 2 pixels need
    // exactly 8 bytes, so the 7 given next are one short.
    Texture2D fog(4, 2, TextureFormat::Alpha8, true);
    EXPECT_FALSE(fog.mipmaps()) << "alpha textures have no mip chain";
    EXPECT_FALSE(fog.LoadRawTextureData(std::vector<uint8_t>(7, 0)));
    EXPECT_TRUE(TestWorld::LogContains("7 bytes given, 8 needed"));
    uint64_t v = fog.version();
    // The first four bytes are row 0, so pixel (3, 0) is 255. The request for (9, 9) is clamped to
    // (3, 1), the last byte, which is 4.
    ASSERT_TRUE(fog.LoadRawTextureData(std::vector<uint8_t>{0, 64, 128, 255, 1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(fog.GetPixel(3, 0).a, 1.0f);
    EXPECT_NEAR(fog.GetPixel(1, 0).a, 64 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(fog.GetPixel(9, 9).a, 4 / 255.0f) << "clamped to the edge";
    fog.Apply();
    EXPECT_GT(fog.version(), v);

    Texture2D rgb(2, 2, TextureFormat::RGB24);
    // Half of 255 is 127.5 and is stored as 128. RGB24 has no room for the alpha of 0.2, so
    // reading gives 1.
    rgb.SetPixel(1, 0, {1, 0.5f, 0, 0.2f});
    EXPECT_EQ(rgb.GetPixel(1, 0), Color(1, 128 / 255.0f, 0, 1)) << "no alpha kept";
}

TEST(Texture2D, PngsLoadWithTheirBottomRowFirst) {
    TestWorld w;
    // Top row red, bottom row blue, as an image file stores them.
    std::vector<uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::string path = w.tempPath("two.png"), err;
    ASSERT_TRUE(WritePng(path, px, 2, 2, err)) << err;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    // It starts as a single pixel on purpose: loading must take size and format from the picture.
    Texture2D t(1, 1);
    ASSERT_TRUE(t.LoadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(t.format(), TextureFormat::RGBA32);
    // Row 0 is the bottom of the texture, while the file stores its top row first, so the rows are
    // swapped on loading. Blue at (0, 0) shows that the swap took place.
    EXPECT_EQ(t.GetPixel(0, 0), Color::blue);
    EXPECT_EQ(t.GetPixel(0, 1), Color::red);
    // The length is that of the text without its closing zero.
    EXPECT_FALSE(t.LoadImage(reinterpret_cast<const uint8_t*>("not a picture"), 13));
}

TEST(RenderTexture, TemporariesAreReusedAndDroppedWhenIdle) {
    RenderTexture* a = RenderTexture::GetTemporary(64, 32, 24);
    RenderTexture::ReleaseTemporary(a);
    // Counted while a lies idle in the pool. The next request has the same size and depth and must
    // get a back, not a new texture.
    size_t pooled = RenderTexture::temporaryCount();
    EXPECT_EQ(RenderTexture::GetTemporary(64, 32, 24), a);
    RenderTexture* b = RenderTexture::GetTemporary(64, 32, 24);
    EXPECT_NE(a, b) << "one in use is not handed out twice";
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    // Both textures were released first, as one in use is not idle. Five collections without a
    // request in between let them age until the pool shrinks.
    for (int i = 0; i < 5; ++i) RenderTexture::CollectTemporaries();
    EXPECT_LT(RenderTexture::temporaryCount(), pooled + 1);
}

TEST(Camera, ScreenAndWorldPointsRoundTripInBothProjections) {
    TestWorld w;
    Screen::SetSize(640, 360);
    GameObject* g = w.Create("Cam");
    g->transform()->setPosition({3, 2, -5});
    g->transform()->setEulerAngles({20, 30, 0});
    auto* cam = g->AddComponent<Camera>();
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        Vector3 world(4, 1, 6);
        // The z of a screen point is its depth, and ScreenToWorldPoint needs it to find the same
        // point again.
        Vector3 s = cam->WorldToScreenPoint(world);
        EXPECT_NEAR(Vector3::Distance(cam->ScreenToWorldPoint(s), world), 0, 1e-3f) << (ortho ? "ortho" : "perspective");
        Ray r = cam->ScreenPointToRay(s);
        // Measured from the ray's own origin, not the camera's position, because orthographic rays
        // are parallel and start at different places. Two unit vectors with a dot product of 1
        // point the same way.
        Vector3 toWorld = (world - r.origin).normalized();
        EXPECT_NEAR(Vector3::Dot(toWorld, r.direction), 1, 1e-4f);
    }
    cam->orthographic = false;
    // A point straight ahead lands in the middle of the viewport, and its z is the distance along
    // the view in world units, here 10.
    Vector3 ahead = g->transform()->position() + g->transform()->forward() * 10;
    Vector3 centre = cam->WorldToViewportPoint(ahead);
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.z, 10, 1e-3f);
    // The right half of a 640 x 360 screen starts at pixel 320 and is 320 wide; the aspect follows
    // this part, not the whole screen.
    cam->rect = Rect(0.5f, 0, 0.5f, 1);
    EXPECT_EQ(cam->pixelRect(), Rect(320, 0, 320, 360));
    EXPECT_FLOAT_EQ(cam->aspect(), 320.0f / 360.0f);
}

TEST(ParticleSystem, EmitsAtItsRateAndStopsPlayingWhenTheLastParticleDies) {
    TestWorld w;
    GameObject* g = w.Create("Mud");
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 20;
    ps->main.startLifetime = 0.5f;
    EXPECT_TRUE(ps->isEmitting()) << "plays on awake";
    w.StepSeconds(1);
    // Half a second of lifetime at 20 a second leaves about ten alive.
    EXPECT_NEAR(ps->particleCount(), 10, 2);
    // Stop ends the emission but leaves living particles alone. The next step of 0.6 seconds
    // outlasts their lifetime of 0.5, so by then the last one must be gone.
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "its particles still fly";
    w.StepSeconds(0.6);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    // Half a second at 20 a second gives about ten new particles, which proves that the system can
    // be started again after it has run dry.
    w.StepSeconds(0.5);
    EXPECT_GT(ps->particleCount(), 5);
}

TEST(ParticleSystem, StartSpeedGravityAndSimulationSpaceMoveParticles) {
    TestWorld w;
    GameObject* g = w.Create("Spray");
    g->transform()->setEulerAngles({-90, 0, 0});  // the cone points up
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    // With no angle and no radius a particle starts at the emitter and flies exactly along its
    // forward axis, so the results can be worked out by hand.
    ps->shape.angle = 0;
    ps->shape.radius = 0;
    ps->main.startSpeed = 4;
    ps->main.startLifetime = 10;
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->Emit(1);
    ps->Simulate(0.5f);
    EXPECT_NEAR(ps->particles()[0].position.y, 2, 1e-3f) << "4 m/s up for half a second";

    // Removes the first particle so that index 0 is the one emitted under gravity.
    ps->Clear();
    ps->main.gravityModifier = 1;
    ps->Emit(1);
    // Ten steps of 0.1 make one second, in which gravity takes about 9.8 from the upward 4. The
    // result is near -5.8, below the limit of -5.
    for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);
    EXPECT_LT(ps->particles()[0].velocity.y, 4 - 9.0f) << "gravity slowed it and turned it round";

    // World-space particles stay where they were left; local ones move with the emitter.
    ps->main.gravityModifier = 0;
    // Without speed or gravity, the simulation space alone decides where the particle is after the
    // emitter has moved.
    ps->main.startSpeed = 0;
    ps->main.startSize = 0.5f;
    for (auto space : {ParticleSystemSimulationSpace::World, ParticleSystemSimulationSpace::Local}) {
        ps->Clear();
        ps->main.simulationSpace = space;
        g->transform()->setPosition({0, 0, 0});
        ps->Emit(1);
        // The emitter moves after the particle is born. In world space the particle stays at x =
        // 0, and in local space it is carried along to 10.
        g->transform()->setPosition({10, 0, 0});
        float x = space == ParticleSystemSimulationSpace::World ? 0.0f : 10.0f;
        std::vector<detail::ImmediateVertex> quad;
        ps->BuildQuads({0, 0, -10}, Vector3::right, Vector3::up, quad);
        ASSERT_EQ(quad.size(), 6u);
        // Corners 0 and 2 lie diagonally across the quad, so the mean of their x is its centre,
        // whatever its size.
        EXPECT_NEAR((quad[0].position.x + quad[2].position.x) / 2, x, 1e-4f);
    }
}

TEST(ParticleSystem, SmokeSlowsWithDragAndFadesInFromTransparent) {
    TestWorld w;
    GameObject* g = w.Create("Smoke");
    g->transform()->setEulerAngles({-90, 0, 0});
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->shape.angle = 0;
    ps->shape.radius = 0;
    ps->main.startSpeed = 2;
    ps->main.startLifetime = 4;
    ps->main.drag = 1;
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->overLifetime.enabled = true;
    ps->overLifetime.fadeIn = 0.25f;
    ps->Emit(1);
    // A drag of 1 over one second leaves 2 / e, about 0.74, of the starting speed. Spread over ten
    // steps it must still match the exact exponential closely, so the result can't depend much on
    // the step length.
    for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);
    EXPECT_NEAR(ps->particles()[0].velocity.y, 2 * std::exp(-1.0f), 1e-3f) << "loses its speed by e in a second";
    EXPECT_LT(ps->particles()[0].position.y, 2 * 1.0f);

    // Makes a fresh particle, ages it in one step and reads the alpha of its first corner. If no
    // quad was built it returns -1, which can't be taken for a transparent particle.
    auto alphaAt = [&](float age) {
        ps->Clear();
        ps->Emit(1);
        ps->Simulate(age);
        std::vector<detail::ImmediateVertex> quad;
        ps->BuildQuads({0, 0, -10}, Vector3::right, Vector3::up, quad);
        return quad.empty() ? -1.0f : quad[0].color.a;
    };
    EXPECT_NEAR(alphaAt(0.01f), 0.01f, 0.01f) << "born transparent";
    // The fade takes a quarter of the 4 second lifetime, which is one second, so after 0.5 seconds
    // the alpha is 0.5, and after 1.5 it has reached 1 and stays there.
    EXPECT_NEAR(alphaAt(0.5f), 0.5f, 0.01f) << "half way in";
    EXPECT_NEAR(alphaAt(1.5f), 1.0f, 0.01f) << "in full after a quarter of its life";
}

TEST(LineRenderer, StripFacesTheViewerAndBlendsWidthAndColourAlongIt) {
    TestWorld w;
    auto* line = w.Create("Rope")->AddComponent<LineRenderer>();
    line->positions = {{0, 0, 0}, {10, 0, 0}};
    line->startWidth = 2;
    line->endWidth = 0;
    line->startColor = Color::red;
    line->endColor = Color::blue;
    std::vector<detail::ImmediateVertex> v;
    line->BuildStrip({5, 0, -10}, v);  // looking along +Z at it
    // Two points make one segment, drawn as two triangles. Vertices 0 and 5 are the two corners at
    // the start of the line, and 1 and 2 those at its end.
    ASSERT_EQ(v.size(), 6u);
    // The line runs along X and is seen along Z, so its width lies along Y: the start corners are
    // 2 apart, and at the end, where the width is 0, they meet.
    float ys[2] = {v[0].position.y, v[5].position.y};
    EXPECT_NEAR(std::fabs(ys[0] - ys[1]), 2, 1e-4f) << "full width at the start, across the view";
    for (auto& x : v) EXPECT_NEAR(x.position.z, 0, 1e-4f) << "the strip lies in the plane facing the viewer";
    EXPECT_EQ(v[0].color, Color::red);
    EXPECT_EQ(v[1].color, Color::blue);
    EXPECT_NEAR(v[1].position.y, v[2].position.y, 1e-5f) << "no width at the end";

    // The positions are now relative to the transform, so raising it by 5 must raise the bounds as
    // well.
    line->useWorldSpace = false;
    line->transform()->setPosition({0, 5, 0});
    EXPECT_NEAR(line->bounds().center.y, 5, 1e-4f);
}

TEST(TextMesh, AnchorPlacesTheBlockAndTheTextFacesWhereItsTransformFaces) {
    // A font with made-up, equal glyphs, so that the layout can be worked out without a real font.
    // It has no glyph for '?', which the last check needs.
    struct Font : detail::FontAtlas {
        detail::Glyph g{0, 0, 8, 10, 0, 0, 1, 1, 10};  // every glyph a 8 x 10 box, 10 wide
        const detail::Glyph* Find(unsigned c, bool) const override { return c == '?' ? nullptr : &g; }
        float pixelSize() const override { return 10; }
    } font;
    TestWorld w;
    auto* text = w.Create("Sign")->AddComponent<TextMesh>();
    text->text = "AB\nC";
    text->characterSize = 1;  // a line is one unit
    text->anchor = TextAnchor::MiddleCenter;
    std::vector<detail::ImmediateVertex> v;
    ASSERT_TRUE(text->Build(font, v));
    // Three letters at six vertices each; the line break adds none.
    ASSERT_EQ(v.size(), 18u);
    // Starts at a real vertex, not at the origin, which would otherwise always count as part of
    // the block.
    Bounds b(v[0].position, Vector3::zero);
    for (auto& x : v) b.Encapsulate(x.position);
    // Ten pixels make one unit, so "AB" advances 2 units and starts at -1 when centred. B begins
    // at 0 and its box is 8 pixels wide, so the right edge is 0.8 and not 1.
    EXPECT_NEAR(b.min().x, -1, 1e-4f);  // two glyphs of 1 unit advance, centred
    EXPECT_NEAR(b.max().x, 0.8f, 1e-4f);
    EXPECT_NEAR(b.max().y, 1, 1e-4f);  // two lines, centred
    EXPECT_NEAR(b.min().y, -1, 1e-4f);

    // Turned round, the first letter is on the other side.
    float firstX = v[0].position.x;
    text->transform()->setEulerAngles({0, 180, 0});
    // Emptied so that v[0] is the first corner of the text built after the turn, not the one
    // before it.
    v.clear();
    text->Build(font, v);
    EXPECT_NEAR(v[0].position.x, -firstX, 1e-4f);
    text->text = "?";
    v.clear();
    EXPECT_FALSE(text->Build(font, v)) << "nothing drawable";
}

TEST(BuiltinModels, LoadByNameWithLighterDistantTrees) {
    for (const char* name : {"tree:pine", "tree:spruce", "tree:birch", "tree:bush"}) {
        // The second argument of BuiltinModel asks for the distant version; without it the same
        // full model comes back that Mesh::Load gives.
        auto near = Mesh::Load(name), far = BuiltinModel(name, true);
        ASSERT_TRUE(near && far) << name;
        EXPECT_EQ(near, BuiltinModel(name)) << "one shared copy";
        // Multiplying the smaller count avoids a division that would round down.
        EXPECT_LE(far->triangles.size() * 2, near->triangles.size()) << name << ": at most half the triangles";
        // A distant tree may differ in height by at most a fifth of the near one, so that it does
        // not visibly jump when the models are swapped.
        EXPECT_NEAR(far->bounds().max().y, near->bounds().max().y, near->bounds().max().y * 0.2f) << name << " keeps its height";
        EXPECT_EQ(near->colors.size(), near->vertexCount()) << name << " is coloured";
    }
    EXPECT_TRUE(Mesh::Load("tree:stump"));
    EXPECT_TRUE(Mesh::Load("rock:boulder"));
    // A known prefix is not enough: an unknown kind of tree gives no mesh at all.
    EXPECT_FALSE(Mesh::Load("tree:oak"));
    EXPECT_FALSE(BuiltinModel("rock:boulder", true)) << "only trees have a distant model";
}

TEST(Headless, RenderComponentsArePureDataWithoutAGpu) {
    TestWorld w;
    // The rest of the test means nothing if a backend exists, so it stops here in that case.
    ASSERT_EQ(detail::renderBackend(), nullptr);
    w.LoadScene(std::string("demo"));
    w.Step(3);
    ASSERT_TRUE(Camera::main());
    Camera::main()->Render();  // nothing to draw into: no effect
    auto t = std::make_shared<Texture2D>(2, 2);
    // Reading pixels and blitting would need a GPU. Without one they must return without doing
    // harm and without creating a GPU copy of the texture, which is checked next.
    t->ReadPixels(Rect(0, 0, 2, 2), 0, 0);
    Graphics::Blit(t.get(), nullptr);
    EXPECT_FALSE(t->gpu()) << "no GPU copy was ever made";
    EXPECT_EQ(RenderSystem::current(), nullptr);
    EXPECT_EQ(Terrain::enabledTerrains().size(), 1u);
    // The terrain's trees are there as data even though nothing draws them.
    EXPECT_EQ(Terrain::activeTerrain()->terrainData->treeInstanceCount(), 5000);
}

TEST(DynamicResolution, SlowFramesLowerTheScaleToHalfAndFastOnesRaiseItBackToThePresets) {
    // Thirty frames a second, about 33.3 ms for a frame.
    const double target = 1000.0 / 30;
    // Feeds each result back in as the next scale, as if every frame took the same time. The
    // argument top is the highest scale allowed.
    auto run = [&](float scale, float top, double ms, int steps) {
        for (int i = 0; i < steps; ++i) scale = NextRenderScale(scale, top, ms, target);
        return scale;
    };
    float s = run(1, 1, 50, 3);
    EXPECT_LT(s, 0.9f) << "a frame half as long again as the target: down fast";
    // Exact equality is intended: after 40 steps the scale must rest on the limit itself, not just
    // close to it or swinging around it.
    EXPECT_EQ(run(s, 1, 50, 40), 0.5f) << "but never below half";
    // 33 ms is just under the target of 33.3, too little to spare to raise the scale. Without such
    // a margin it would keep going up and down.
    EXPECT_EQ(run(0.75f, 1, 33, 40), 0.75f) << "on target: left alone";
    EXPECT_EQ(run(0.5f, 1, 20, 40), 1.0f) << "time to spare: back up";
    EXPECT_EQ(run(0.5f, 0.7f, 20, 40), 0.7f) << "to the preset's scale, not above";
}
