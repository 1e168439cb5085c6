// Levels of detail as a player sees them, drawn offscreen: ground without
// cracks where its detail changes, distant trees as cards that look and are
// lit like their models, and nothing drawn past the end of the fog.
#include "support/RenderFixture.hpp"

using namespace th;
using th::test::RenderTest;

namespace {

class LevelsTest : public RenderTest {
protected:
    static std::shared_ptr<TerrainData> Hills(int resolution, Vector3 size) {
        auto d = std::make_shared<TerrainData>();
        d->Allocate(resolution, size);
        for (int z = 0; z < resolution; ++z)
            for (int x = 0; x < resolution; ++x)
                d->heights[static_cast<size_t>(z) * resolution + x] =
                    0.5f + 0.3f * std::sin(x * 0.13f) * std::cos(z * 0.09f) + 0.15f * std::sin((x - z) * 0.37f);
        return d;
    }
    Terrain* AddTerrain(std::shared_ptr<TerrainData> d, Vector3 position) {
        GameObject* g = world.Create("Terrain");
        g->transform()->setPosition(position);
        auto* t = g->AddComponent<Terrain>();
        t->terrainData = std::move(d);
        return t;
    }
    // Pixels of the clear colour (pure magenta) in the frame.
    int Background() const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                Color c = Pixel(x, y);
                if (c.r > 0.97f && c.g < 0.03f && c.b > 0.97f) ++n;
            }
        return n;
    }
    struct Look {
        int pixels = 0;
        float luma = 0;
        Color mean;
    };
    // The pixels that are not the clear colour: how many and how bright.
    Look Tree() const {
        Look l;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                Color c = Pixel(x, y);
                if (c.r > 0.97f && c.g < 0.03f && c.b > 0.97f) continue;
                ++l.pixels;
                l.mean = {l.mean.r + c.r, l.mean.g + c.g, l.mean.b + c.b, 1};
            }
        if (l.pixels) {
            l.mean = {l.mean.r / l.pixels, l.mean.g / l.pixels, l.mean.b / l.pixels, 1};
            l.luma = l.mean.grayscale();
        }
        return l;
    }
};

Camera* onMagenta(Camera* cam) {
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {1, 0, 1, 1};
    return cam;
}

}  // namespace

TEST_F(LevelsTest, HillyGroundShowsNoCracksWhereItsDetailChanges) {
    // Looking down across a kilometre of hills from above them: every pixel is
    // ground, from the full detail under the camera out through coarser levels.
    auto hills = Hills(513, {1024, 60, 1024});
    AddTerrain(hills, {-512, 0, -512});
    AddLight(LightType::Directional, {}, {50, 30, 0});
    QualitySettings::setTerrainDetailDistance(1);  // levels change as near as the hills allow
    for (float yaw : {0.0f, 37.0f, 151.0f, 260.0f})
        for (float pitch : {45.0f, 60.0f}) {
            Camera* cam = onMagenta(AddCamera({13, 75, 1}, {pitch, yaw, 0}));
            cam->fieldOfView = 60;
            Frame();
            EXPECT_EQ(Background(), 0) << "cracks at yaw " << yaw << " pitch " << pitch;
            // A little later, with the morphing moved on as the eye moves.
            cam->transform()->setPosition(cam->transform()->position() + Vector3(3.3f, 0.4f, 2.1f));
            Frame();
            EXPECT_EQ(Background(), 0) << "cracks after moving, yaw " << yaw << " pitch " << pitch;
            DestroyImmediate(cam->gameObject());
        }
    EXPECT_LE(renderer->lastDrawCalls(), 3) << "the ground in one draw";
}

TEST_F(LevelsTest, ADistantTreeIsACardThatLooksAndIsLitLikeItsModel) {
    auto flat = std::make_shared<TerrainData>();
    flat->Allocate(33, {400, 10, 400});
    flat->treePrototypes = {{"tree:spruce"}};
    TreeInstance t;
    t.position = {0.5f, 0, 0.5f};
    flat->SetTreeInstances({t});
    Terrain* terrain = AddTerrain(flat, {-200, -1, -200});
    terrain->treeDistance = 1000;
    // Only the tree is seen: a narrow view from 150 m, from just above the ground looking up a little.
    Camera* cam = onMagenta(AddCamera({0, -0.5f, -150}, {-3, 0, 0}));
    cam->fieldOfView = 6;
    Light* sun = AddLight(LightType::Directional, {}, {35, 20, 0});

    auto look = [&](float cardsFrom) {
        QualitySettings::setTreeImpostorDistance(cardsFrom);
        world.Step(40);  // past the fade between levels
        Frame();
        EXPECT_EQ(renderer->lastTreesDrawn(), 1);
        return Tree();
    };
    for (float sunYaw : {20.0f, 200.0f}) {
        sun->transform()->setEulerAngles({35, sunYaw, 0});
        Look model = look(400), card = look(100);
        SCOPED_TRACE(Str("sun at ", sunYaw, ": model ", model.pixels, " px luma ", model.luma, ", card ", card.pixels,
                         " px luma ", card.luma));
        EXPECT_GT(model.pixels, 600) << "the tree fills much of the view";
        EXPECT_NEAR(card.pixels, model.pixels, model.pixels * 0.25f) << "the card has the model's outline";
        EXPECT_NEAR(card.luma, model.luma, 0.06f) << "and its light";
        EXPECT_GT(card.mean.g, card.mean.r) << "and its green";
    }
    // Lit, not painted with its light: from behind the tree it is darker on both levels.
    sun->transform()->setEulerAngles({35, 20, 0});
    float front = look(100).luma;
    sun->transform()->setEulerAngles({35, 200, 0});
    EXPECT_LT(look(100).luma, front - 0.04f);
}

TEST_F(LevelsTest, NothingIsDrawnPastTheDrawDistanceAndTheFogIsFullThere) {
    Camera* cam = AddCamera({0, 0, 0});
    cam->farClipPlane = 2000;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 1};
    RenderSettings::setFog(true);
    RenderSettings::setFogMode(FogMode::Exponential);
    RenderSettings::setFogDensity(0.0005f);  // thin: by itself it would hide nothing for 11 km
    RenderSettings::setFogColor({0.2f, 0.4f, 0.9f, 1});
    QualitySettings::setDrawDistance(600);
    auto white = Make("Unlit", Color::white);
    GameObject* box = AddMesh(Primitives::Box(), white, {0, 0, 300}, {60, 60, 1});
    Frame();
    Color mid = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(mid.r, 0.6f) << "at half the distance the box shows through the fog";
    int drawn = renderer->lastDrawCalls();

    box->transform()->setPosition({0, 0, 595});
    box->transform()->setLocalScale({120, 120, 1});
    Frame();
    mid = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(mid.r, 0.2f, 0.04f) << "at the draw distance all fog";
    EXPECT_NEAR(mid.b, 0.9f, 0.04f);

    // A small thing there is not drawn at all (the big one above still is).
    GameObject* post = AddMesh(Primitives::Box(), white, {0, 0, 597}, {2, 6, 2});
    Frame();
    EXPECT_EQ(renderer->lastDrawCalls(), drawn);
    post->transform()->setPosition({0, 0, 300});
    Frame();
    EXPECT_GT(renderer->lastDrawCalls(), drawn) << "nearer, it shows through the fog";
    post->SetActive(false);

    box->transform()->setPosition({0, 0, 700});
    Frame();
    EXPECT_LT(renderer->lastDrawCalls(), drawn) << "past it, not drawn at all";
    EXPECT_LT(Pixel(kWidth / 2, kHeight / 2).b, 0.05f) << "the clear colour";
}
