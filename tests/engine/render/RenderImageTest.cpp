// What a player would see in small scenes drawn offscreen.
#include "support/RenderFixture.hpp"

using namespace th;
using th::test::RenderTest;

namespace {

// A box on a green field under a sun from the left.
struct Field {
    Camera* cam;
    Light* sun;
    GameObject* box;
    GameObject* ground;
};
class ImageTest : public RenderTest {
protected:
    // The box is 2 high and centred at y 1, so it stands on the ground with its top at y 2. Turned
    // by 45 degrees it shows the camera two faces, with normals near (-0.71, 0, -0.71) and (0.71,
    // 0, -0.71). The points sampled in the first test depend on these numbers.
    Field BuildField() {
        Field f;
        f.cam = AddCamera({0, 1.6f, -6}, {6, 0, 0});
        f.sun = AddLight(LightType::Directional, {}, {40, 70, 0});
        f.sun->shadows = LightShadows::Soft;
        f.ground = AddMesh(Primitives::Plane(), Make("Standard", {0.3f, 0.6f, 0.25f, 1}), {0, 0, 10}, {5, 1, 5});
        f.box = AddMesh(Primitives::Box({2, 2, 2}), Make("Standard", {0.8f, 0.8f, 0.8f, 1}), {0, 1, 0}, Vector3::one, {0, 45, 0});
        return f;
    }
};

}  // namespace

TEST_F(ImageTest, SkyAboveGroundBelowSunlitSideBrighterThanShadedSideAndAShadowOnTheGround) {
    Field f = BuildField();
    Frame();
    Color sky = Pixel(kWidth / 2, 1), ground = Pixel(kWidth / 2, kHeight - 2);
    EXPECT_GT(sky.b, sky.r) << "the sky is blue";
    EXPECT_GT(Luma(sky), 0.45f);
    EXPECT_GT(ground.g, ground.r) << "the field is green";
    EXPECT_GT(ground.g, ground.b);

    // Of the two faces turned to the camera, the one facing the sun is the brighter.
    Color lit = At(*f.cam, {-0.71f, 1, -0.71f}), shaded = At(*f.cam, {0.71f, 1, -0.71f});
    // Pitch 40 and yaw 70 send the light along about (0.72, -0.64, 0.26). The left face meets it
    // at a cosine of about 0.69; the right one is turned away (-0.32) and gets no direct sun.
    EXPECT_GT(Luma(lit), Luma(shaded) * 1.4f) << "lit " << Luma(lit) << " shaded " << Luma(shaded);

    // The box's top throws its shadow down the light onto the ground to its right.
    Vector3 down = f.sun->transform()->forward();
    // Follows the light from the middle of the box's top, 2 up, until y reaches 0: 2 / 0.64 is
    // about 3.1 lengths, which lands near (2.24, 0, 0.81). The sun must point downwards, or
    // -down.y would not be above zero.
    Vector3 shadowSpot = Vector3(0, 2, 0) + down * (2 / -down.y);
    // Mirrored across x = 0, where the camera stands, so both spots are equally far from it and
    // the shadow is what sets them apart.
    Vector3 sunSpot(-shadowSpot.x, 0, shadowSpot.z);
    EXPECT_LT(Luma(At(*f.cam, shadowSpot)), Luma(At(*f.cam, sunSpot)) * 0.75f);

    // A copy of the ground far past the shadows' end draws in one call with it (and without
    // shadows on its own); the near one keeps its shadow.
    GameObject* far = AddMesh(Primitives::Plane(), f.ground->GetComponent<MeshRenderer>()->sharedMaterial(), {0, 0, 400}, {5, 1, 5});
    far->GetComponent<MeshFilter>()->sharedMesh = f.ground->GetComponent<MeshFilter>()->sharedMesh;
    Frame();
    EXPECT_LT(Luma(At(*f.cam, shadowSpot)), Luma(At(*f.cam, sunSpot)) * 0.75f);
    far->SetActive(false);

    // A ground that takes no shadows, or a sun that casts none: the patch is as bright as any other.
    f.ground->GetComponent<MeshRenderer>()->receiveShadows = false;
    Frame();
    EXPECT_NEAR(Luma(At(*f.cam, shadowSpot)), Luma(At(*f.cam, sunSpot)), 0.05f);
    // Shadows are received again before the sun stops casting them, so each switch is tested by
    // itself.
    f.ground->GetComponent<MeshRenderer>()->receiveShadows = true;
    f.sun->shadows = LightShadows::None;
    Frame();
    EXPECT_NEAR(Luma(At(*f.cam, shadowSpot)), Luma(At(*f.cam, sunSpot)), 0.05f);
}

TEST_F(ImageTest, ImageEffectsRunInComponentOrderAndSkipDisabledOnes) {
    Camera* cam = AddCamera({0, 1, 0}, {-30, 0, 0});  // only sky in view
    Frame();
    Color sky = Pixel(kWidth / 2, kHeight / 2);
    ASSERT_GT(sky.b, 0.3f);

    auto keepRed = test::EffectMaterial("Test/KeepRed", "th_Target = vec4(c.r, 0.0, 0.0, 1.0);");
    auto invert = test::EffectMaterial("Test/Invert", "th_Target = vec4(1.0 - c.rgb, 1.0);");
    // The components are expected to run in the order they are added, `second` working on the
    // result of `first`. Keeping red and then inverting turns a sky of (r, g, b) into (1 - r, 1,
    // 1).
    auto* first = cam->gameObject()->AddComponent<test::BlitEffect>();
    auto* second = cam->gameObject()->AddComponent<test::BlitEffect>();
    first->material = keepRed;
    second->material = invert;
    Frame();
    Color c = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(c.r, 1 - sky.r, 0.02f);
    EXPECT_GT(c.g, 0.98f);  // inverted after the red was kept
    EXPECT_GT(c.b, 0.98f);

    // The materials change places while the components stay. Inverting first gives (1 - r, 1 - g,
    // 1 - b), of which (1 - r, 0, 0) is kept. Red is the same in either order, so green tells them
    // apart.
    first->material = invert;
    second->material = keepRed;
    Frame();
    c = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(c.r, 1 - sky.r, 0.02f);
    EXPECT_LT(c.g, 0.02f);

    second->setEnabled(false);
    Frame();
    c = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(c.b, 1 - sky.b, 0.02f);  // only the inversion is left
}

namespace {
// A full-screen pass drawn by hand with the immediate-mode calls, each corner
// carrying its index in z, reading the camera's depth: what a fog-of-war
// effect does to find the world position under each pixel.
class DepthProbe : public Behaviour {
    TH_COMPONENT(DepthProbe, Behaviour)
    std::shared_ptr<Material> material;
    bool HasImageEffect() const override { return true; }
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override {
        // The destination must be the target before the quad is drawn. Nothing copies the source
        // over, so the quad itself has to cover every pixel.
        RenderTexture::setActive(&destination);
        material->SetTexture("_MainTex", source);
        material->SetPass(0);
        GL::PushMatrix();
        GL::LoadOrtho();
        GL::Begin(GL::QUADS);
        // A vertex takes the texture coordinate current when it is issued, so each coordinate
        // comes first. Counter-clockwise from the lower left, z runs 3, 2, 1, 0.
        GL::MultiTexCoord2(0, 0, 0);
        GL::Vertex3(0, 0, 3);
        GL::MultiTexCoord2(0, 1, 0);
        GL::Vertex3(1, 0, 2);
        GL::MultiTexCoord2(0, 1, 1);
        GL::Vertex3(1, 1, 1);
        GL::MultiTexCoord2(0, 0, 1);
        GL::Vertex3(0, 1, 0);
        GL::End();
        GL::PopMatrix();
    }
};
TH_DESCRIBE(DepthProbe)
}  // namespace

TEST_F(ImageTest, AnEffectDrawsItsOwnQuadAndReadsTheCameraDepth) {
    Camera* cam = AddCamera({0, 0, 0});
    cam->farClipPlane = 100;
    cam->depthTextureMode |= DepthTextureMode::Depth;
    AddMesh(Primitives::Quad(), Make("Unlit", Color::gray), {0, 0, 10}, {60, 60, 1});
    std::string error;
    // The vertex stage hands z on as vCorner and puts a constant 0.1 in its place, so the corner
    // numbers do not move the quad in depth. Red is the eye depth over 20, so the wall at 10 gives
    // 0.5; green is the corner over 3, so corner 3 gives 1 and corner 0 gives 0.
    auto shader = Shader::FromSource("Test/DepthProbe", R"(#vertex
out vec2 vUV;
out float vCorner;
void main() {
    vUV = th_UV;
    vCorner = th_Position.z;
    gl_Position = th_MatrixVP * vec4(th_Position.xy, 0.1, 1.0);
}
#fragment
in vec2 vUV;
in float vCorner;
void main() { th_Target = vec4(LinearEyeDepth(texture(_CameraDepthTexture, vUV).r) / 20.0, vCorner / 3.0, 0.0, 1.0); }
)", &error);
    ASSERT_TRUE(shader) << error;
    auto* probe = cam->gameObject()->AddComponent<DepthProbe>();
    probe->material = std::make_shared<Material>(shader);
    Frame();
    EXPECT_NEAR(Pixel(kWidth / 2, kHeight / 2).r, 0.5f, 0.02f) << "the wall is 10 m along the view";
    EXPECT_GT(Pixel(0, kHeight - 1).g, 0.95f) << "bottom left carries corner 3";
    EXPECT_LT(Pixel(0, 0).g, 0.05f) << "top left carries corner 0";
}

TEST_F(ImageTest, CullingMaskAndPerLayerDistancesHideObjects) {
    Camera* cam = AddCamera({0, 1, 0});
    GameObject* box = AddMesh(Primitives::Box(), Make("Unlit", Color::red), {0, 1, 10});
    box->setLayer(9);
    struct Case {
        const char* what;
        int mask;
        int distanceLayer;
        // 0 sets no limit, as the first case expects. The box is 10 ahead, so a limit of 5 on its
        // layer hides it and one of 20 does not.
        float distance;
        bool visible;
    };
    const Case cases[] = {
        {"everything", -1, 9, 0, true},
        {"a mask without its layer", ~(1 << 9), 9, 0, false},
        {"its layer's distance short of it", -1, 9, 5, false},
        {"its layer's distance past it", -1, 9, 20, true},
        {"another layer's distance short of it", -1, 8, 5, true},
    };
    for (const Case& k : cases) {
        cam->cullingMask = k.mask;
        // Every layer is reset for each case; otherwise layer 9 would still have its 20 when the
        // last case sets layer 8.
        cam->layerCullDistances.assign(32, 0);
        cam->layerCullDistances[k.distanceLayer] = k.distance;
        Frame();
        Color c = Pixel(kWidth / 2, kHeight / 2);
        EXPECT_EQ(c.r > 0.9f && c.g < 0.1f, k.visible) << k.what;
    }
}

TEST_F(ImageTest, ACameraDrawsIntoItsRenderTextureAndRenderDrawsOnDemand) {
    GameObject* mapCam = world.Create("MapCamera");
    mapCam->transform()->setPosition({0, 20, 0});
    mapCam->transform()->setEulerAngles({90, 0, 0});
    auto* cam = mapCam->AddComponent<Camera>();
    cam->orthographic = true;
    // This is half the height of the view: 8 units over 32 pixels make 4 pixels a unit, so the
    // box, 2 wide, covers about pixels 12 to 19 each way. Pixel (16, 16) falls on it and (1, 1) on
    // the background.
    cam->orthographicSize = 4;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black;
    auto target = std::make_shared<RenderTexture>(32, 32, 24);
    cam->targetTexture = target;
    auto paint = Make("Unlit", Color::green);
    AddMesh(Primitives::Box({2, 1, 2}), paint, {0, 0, 0});

    Frame();
    Texture2D read(32, 32, TextureFormat::RGBA32, false);
    // ReadPixels reads from the active target, so the texture is made active for the read and
    // released afterwards.
    RenderTexture::setActive(target.get());
    read.ReadPixels(Rect(0, 0, 32, 32), 0, 0);
    RenderTexture::setActive(nullptr);
    EXPECT_GT(read.GetPixel(16, 16).g, 0.9f) << "the box seen from above";
    EXPECT_LT(read.GetPixel(1, 1).g, 0.1f) << "the cleared background";

    paint->SetColor("_Color", Color::blue);
    // Draws this camera at once, with no Frame in between, so the read that follows must already
    // find the new colour.
    cam->Render();
    RenderTexture::setActive(target.get());
    read.ReadPixels(Rect(0, 0, 32, 32), 0, 0);
    RenderTexture::setActive(nullptr);
    EXPECT_GT(read.GetPixel(16, 16).b, 0.9f);
}

TEST_F(ImageTest, Alpha8TextureTakesRawBytesAndItsFilterMode) {
    auto fog = std::make_shared<Texture2D>(4, 1, TextureFormat::Alpha8, false);
    fog->wrapMode = TextureWrapMode::Clamp;
    ASSERT_TRUE(fog->LoadRawTextureData(std::vector<uint8_t>{0, 255, 0, 255}));
    fog->filterMode = FilterMode::Point;
    fog->Apply();
    std::string src = "#vertex\nout vec2 vUV;\nvoid main() { vUV = th_UV; gl_Position = th_MatrixVP * vec4(th_Position, 1.0); }\n"
                      "#fragment\nin vec2 vUV;\nuniform sampler2D _FogTex;\n"
                      "void main() { th_Target = vec4(texture(_FogTex, vUV).a, 0.0, 0.0, 1.0); }\n";
    auto show = std::make_shared<Material>(Shader::FromSource("Test/ShowAlpha", src));
    show->SetTexture("_FogTex", fog);
    RenderTexture out(8, 1, 0);
    Texture2D read(8, 1, TextureFormat::RGBA32, false);
    // Draws the fog across 8 pixels and returns the red of each as a byte, rounded to the nearest
    // by the added 0.5. The blit needs no source, since the shader samples _FogTex. Two pixels
    // fall on each texel, hence the pairs under point filtering.
    auto readBack = [&] {
        Graphics::Blit(nullptr, &out, show.get());
        RenderTexture::setActive(&out);
        read.ReadPixels(Rect(0, 0, 8, 1), 0, 0);
        RenderTexture::setActive(nullptr);
        std::vector<int> v;
        for (int x = 0; x < 8; ++x) v.push_back(static_cast<int>(read.GetPixel(x, 0).r * 255 + 0.5f));
        return v;
    };
    EXPECT_EQ(readBack(), (std::vector<int>{0, 0, 255, 255, 0, 0, 255, 255}));

    // No Apply follows, so the new filter has to show without the texels being loaded again.
    fog->filterMode = FilterMode::Bilinear;
    auto smooth = readBack();
    // The centre of pixel 1 lies at 1.5 / 8 of the width, a quarter of the way from the first
    // texel's centre to the second's, so about 64 is expected.
    EXPECT_GT(smooth[1], 32);  // between a 0 texel and a 255 one
    EXPECT_LT(smooth[1], 224);

    ASSERT_TRUE(fog->LoadRawTextureData(std::vector<uint8_t>{255, 255, 255, 255}));
    fog->Apply();
    EXPECT_EQ(readBack(), std::vector<int>(8, 255));
}

TEST_F(ImageTest, ChangedMeshVerticesAndColoursShowInTheNextFrame) {
    AddCamera({0, 0, -3});
    // A copy, so that the edits below do not reach the mesh that Primitives::Quad() returned.
    auto mesh = std::make_shared<Mesh>(*Primitives::Quad());
    mesh->colors.assign(mesh->vertexCount(), Color::red);
    // The arrays are written directly, so the mesh has to be told of it; each edit below is
    // likewise marked before the next frame.
    mesh->MarkChanged();
    AddMesh(mesh, Make("Unlit", Color::white), {0, 0, 0}, {2, 2, 2});
    Frame();
    EXPECT_GT(Pixel(kWidth / 2, kHeight / 2).r, 0.9f);

    mesh->colors.assign(mesh->vertexCount(), Color::blue);
    mesh->MarkChanged();
    Frame();
    Color c = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(c.b, 0.9f);
    EXPECT_LT(c.r, 0.1f);

    for (auto& v : mesh->vertices) v.x += 5;  // out of view
    mesh->MarkChanged();
    Frame();
    EXPECT_LT(Pixel(kWidth / 2, kHeight / 2).b, 0.95f) << "sky, not the quad";
}

TEST_F(ImageTest, FiveThousandTreesTakeAHandfulOfDrawCalls) {
    AddCamera({100, 12, -5}, {12, 0, 0});
    AddLight(LightType::Directional, {}, {45, 30, 0})->shadows = LightShadows::Hard;
    auto data = std::make_shared<TerrainData>();
    data->Allocate(65, {200, 20, 200});
    data->treePrototypes = {{"tree:pine"}, {"tree:spruce"}, {"tree:birch"}};
    std::vector<TreeInstance> trees;
    Rng rng(7);
    for (int i = 0; i < 5000; ++i) {
        TreeInstance t;
        // Positions are fractions of the terrain's size: z from 0.1 to 1 means 20 to 200, so the
        // nearest trees are about 25 ahead of the camera at z -5.
        t.position = {rng.Range(0.0f, 1.0f), 0, rng.Range(0.1f, 1.0f)};
        t.prototypeIndex = i % 3;
        trees.push_back(t);
    }
    data->SetTreeInstances(trees);
    GameObject* g = world.Create("Terrain");
    g->AddComponent<Terrain>()->terrainData = data;
    Frame();
    // The limits on draw calls mean something because a large part of the forest is drawn. Three
    // kinds at four draws each, plus one for the cards, make 13.
    EXPECT_GT(renderer->lastTreesDrawn(), 1500);
    EXPECT_LE(renderer->lastTreeDrawCalls(), 13)
        << "per kind of tree: near, distant within and past the shadows, and shadow; one of cards for all";
    EXPECT_LT(renderer->lastDrawCalls(), 30);
    EXPECT_GT(Pixel(kWidth / 2, kHeight / 2).g, Pixel(kWidth / 2, kHeight / 2).b) << "a forest in the middle of the view";
}

TEST_F(ImageTest, LinesAndTextAppearAndLinesHideWhenDisabled) {
    AddCamera({0, 0, -5});
    GameObject* rope = world.Create("Rope");
    auto* line = rope->AddComponent<LineRenderer>();
    line->positions = {{-3, -1, 0}, {3, -1, 0}};
    line->startWidth = line->endWidth = 0.4f;
    line->startColor = line->endColor = Color::red;
    auto lineMat = std::make_shared<Material>(Shader::Find("Lines"));
    lineMat->SetFloat("_Lit", 0);
    line->materials = {lineMat};

    GameObject* label = world.Create("Label");
    label->transform()->setPosition({0, 1, 0});
    auto* text = label->AddComponent<TextMesh>();
    text->text = "HHHH";
    text->color = Color::green;
    text->characterSize = 1.2f;
    text->anchor = TextAnchor::MiddleCenter;
    Frame();
    Camera* cam = Camera::main();
    Color onLine = At(*cam, {0, -1, 0});
    EXPECT_GT(onLine.r, 0.9f);
    EXPECT_LT(onLine.g, 0.1f);
    int green = 0;
    // Searches the upper half of the image: the camera is level at y 0, so the label at y 1 lies
    // above the middle and the rope at y -1 below it.
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Color c = Pixel(x, y);
            green += c.g > 0.8f && c.r < 0.3f && c.b < 0.3f;
        }
    EXPECT_GT(green, 60) << "the letters' strokes";

    line->setEnabled(false);
    Frame();
    EXPECT_LT(At(*cam, {0, -1, 0}).r, 0.8f);
}

TEST_F(ImageTest, SkyTintFogAndAmbientFollowRenderSettingsAtRunTime) {
    Camera* cam = AddCamera({0, 1.5f, 0}, {0, 0, 0});
    AddMesh(Primitives::Plane(), Make("Standard", {0.5f, 0.5f, 0.5f, 1}), {0, 0, 40}, {8, 1, 8});
    Frame();
    Color sky = Pixel(kWidth / 2, 2);

    RenderSettings::skybox()->SetColor("_Tint", {0.1f, 0.1f, 0.1f, 1});
    RenderSettings::setFog(true);
    RenderSettings::setFogColor(Color::red);
    // Even in plain exponential fog, 60 m at this density leaves exp(-12) of the ground's own
    // colour, so the fog's red is all that should be seen.
    RenderSettings::setFogDensity(0.2f);
    Frame();
    EXPECT_LT(Luma(Pixel(kWidth / 2, 2)), Luma(sky) * 0.4f) << "a darker tint darkens the sky";
    Color fogged = At(*cam, {0, 0, 60});
    EXPECT_GT(fogged.r, 0.9f);
    EXPECT_LT(fogged.g, 0.1f) << "far ground lost in red fog";

    RenderSettings::setFog(false);
    Frame();
    float before = Luma(At(*cam, {0, 0, 5}));
    RenderSettings::setAmbientLight({1.2f, 1.2f, 1.2f, 1});
    Frame();
    EXPECT_GT(Luma(At(*cam, {0, 0, 5})), before + 0.1f) << "more ambient light, brighter ground";
}

TEST_F(ImageTest, HeadlightsLightTheGroundInTheirCone) {
    Camera* cam = AddCamera({0, 4, -6}, {35, 0, 0});
    RenderSettings::setAmbientLight({0.1f, 0.1f, 0.1f, 1});
    AddMesh(Primitives::Plane(), Make("Standard", {0.8f, 0.8f, 0.8f, 1}), {0, 0, 0}, {3, 1, 3});
    // From 1.5 up and tilted down by 30 degrees, the lamp's axis meets the ground 1.5 / tan 30,
    // about 2.6, ahead of z -2: at z 0.6, which is inCone. The cone opens 20 degrees to each side,
    // and `beside` lies about 53 degrees off the axis.
    Light* lamp = AddLight(LightType::Spot, {0, 1.5f, -2}, {30, 0, 0}, 3);
    lamp->range = 20;
    lamp->spotAngle = 40;
    Frame();
    Vector3 inCone(0, 0, 0.6f), beside(4, 0, 0.6f);
    EXPECT_GT(Luma(At(*cam, inCone)), Luma(At(*cam, beside)) + 0.2f);
    // A lamp on an interpolated body shines from where the body is drawn.
    Matrix4x4 drawnAside = Matrix4x4::Translate({4, 0, 0});
    // Shifts the light by 4 along x, which puts its axis on `beside`, while the transform's own
    // position is not set. The matrix is passed by address and stays in scope until nullptr clears
    // it.
    lamp->transform()->SetRenderCorrection(&drawnAside);
    Frame();
    EXPECT_GT(Luma(At(*cam, beside)), Luma(At(*cam, inCone)) + 0.2f);
    lamp->transform()->SetRenderCorrection(nullptr);
    lamp->setEnabled(false);
    Frame();
    EXPECT_NEAR(Luma(At(*cam, inCone)), Luma(At(*cam, beside)), 0.05f);
}
