// Mesh renderers sharing a mesh and a material are drawn together: fewer
// draw calls, the same picture, and culling still per renderer.
#include <functional>

#include "support/RenderFixture.hpp"

using namespace th;
using th::test::RenderTest;

namespace {

// Adds two measurements to the render fixture: the pixels of a fresh frame, and the draw calls of
// the scene as it stands, split into colour and shadow. The tests build a scene, measure it,
// change one thing and measure again, so what counts is the difference between two measurements.
class InstancingTest : public RenderTest {
protected:
    // Renders a new frame before reading, so a change made just before the call is in the picture.
    // A failed read is recorded as a test failure, but the caller carries on with whatever is in
    // the buffer.
    std::vector<uint8_t> Screen() {
        Frame();
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(renderer->ReadScreen(px, w, h));
        return px;
    }
    // Draw calls of one frame, with the sun's shadows and without them.
    struct Calls {
        int colour, shadow;
    };
    // Draws the scene twice, first with the sun's shadows off and then in the mode it came with;
    // the extra calls of the second frame are the shadow calls. The sun must arrive with shadows
    // on, or the shadow count is 0. Its mode is restored on return, so a later Screen() still
    // shows shadows.
    Calls Count(Light* sun) {
        LightShadows kept = sun->shadows;
        sun->shadows = LightShadows::None;
        Frame();
        int colour = renderer->lastDrawCalls();
        sun->shadows = kept;
        Frame();
        return {colour, renderer->lastDrawCalls() - colour};
    }
};

// The largest difference of any channel between two screens, in 0..255.
int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int most = 0;
    // Every fourth byte is alpha and is skipped. The loop ends with the shorter buffer, so an
    // empty one gives 0.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3) most = std::max(most, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    return most;
}

}  // namespace

TEST_F(InstancingTest, RepeatedBoxesLookTheSameInstancedAndOneByOneInFewerCalls) {
    Camera* cam = AddCamera({0, 6, -9}, {32, 0, 0});
    Light* sun = AddLight(LightType::Directional, {}, {50, 60, 0});
    sun->shadows = LightShadows::Soft;
    AddMesh(Primitives::Plane(), Make("Standard", {0.3f, 0.6f, 0.25f, 1}), {0, 0, 0}, {2, 1, 2});
    // Turned, stretched and one mirrored: the normals and the winding must
    // follow each box; squashed balls show a normal matrix that is not the model's.
    auto paint = Make("Standard", {0.85f, 0.5f, 0.2f, 1});
    auto box = Primitives::Box(), ball = Primitives::Sphere();
    const int kBoxes = 12, kBalls = 4;
    for (int i = 0; i < kBoxes; ++i) {
        // Four columns and three rows: box 5 is in column 1, row 1, at x = -5 + 3.3 = -1.7 and z =
        // -1.5 + 3 = 1.5. The balls stand at z = 7.5, behind the last row at z = 4.5.
        Vector3 at(-5.0f + (i % 4) * 3.3f, 0.6f, -1.5f + (i / 4) * 3.0f);
        Vector3 scale(0.8f + 0.1f * (i % 3), 1.2f, i == 5 ? -1.0f : 1.0f);
        AddMesh(box, paint, at, scale, {0, 25.0f * i, i == 7 ? 20.0f : 0.0f});
    }
    for (int i = 0; i < kBalls; ++i) AddMesh(ball, paint, {-5.0f + i * 3.3f, 0.5f, 7.5f}, {1.8f, 0.7f, 1.1f}, {0, 40.0f * i, 0});
    Calls instanced = Count(sun);
    auto together = Screen();
    // The boxes and balls share this material, so one flag takes them all out of instancing. The
    // ground has a material of its own and adds the same to both counts, which cancels in the
    // subtraction.
    paint->enableInstancing = false;
    Calls alone = Count(sun);
    auto oneByOne = Screen();

    EXPECT_LE(largestDifference(together, oneByOne), 2);
    // Per pass three calls (boxes, the mirrored box that winds the other way, balls) instead of sixteen.
    EXPECT_EQ(alone.colour - instanced.colour, kBoxes + kBalls - 3);
    EXPECT_EQ(alone.shadow - instanced.shadow, kBoxes + kBalls - 3);

    // Not two empty pictures: a box is there, and its shadow.
    Vector3 first(-5, 0.6f, -1.5f);
    Color onBox = At(*cam, first + Vector3(0, 0.6f, 0));
    EXPECT_GT(onBox.r, onBox.g + 0.1f) << "orange paint";
    Vector3 down = sun->transform()->forward();
    // Follows the light from the middle of the box's top, 1.2 above the ground, until y is 0. At a
    // pitch of 50 degrees down.y is about -0.77, so the way is about 1.57 units long. The light
    // must point downwards for this to work.
    Vector3 shadow = first + Vector3(0, 0.6f, 0) + down * (1.2f / -down.y);
    Vector3 lit(shadow.x, 0, shadow.z - 1.2f);
    EXPECT_LT(Luma(At(*cam, shadow)), Luma(At(*cam, lit)) * 0.8f);
}

TEST_F(InstancingTest, GroupsSplitWhereMaterialsPassStateOrWindingDiffer) {
    AddCamera({0, 3, -10}, {10, 0, 0});
    Light* sun = AddLight(LightType::Directional, {}, {50, 30, 0});
    sun->shadows = LightShadows::Hard;
    // What a frame costs without boxes; it is taken off each case's counts below.
    Calls empty = Count(sun);
    auto box = Primitives::Box();
    struct Case {
        const char* what;
        std::function<void(std::vector<MeshRenderer*>&)> change;
        Calls expected;  // of the six boxes
    };
    // The two numbers move apart because the passes group by different things. Receiving shadows
    // matters to the colour pass alone, so that case is {2, 1}; two-sided casting matters to the
    // shadow pass alone, so it is {1, 2}. Mirroring turns the winding in both. Transparent boxes
    // keep their sorted order in colour, six calls, yet still share one shadow call.
    const Case cases[] = {
        {"one shared material", [](auto&) {}, {1, 1}},
        {"a renderer's own copy of the material", [](auto& r) { r[2]->material(); }, {2, 1}},
        {"a material that opts out", [](auto& r) { r[0]->sharedMaterial()->enableInstancing = false; }, {6, 6}},
        {"one box takes no shadows", [](auto& r) { r[4]->receiveShadows = false; }, {2, 1}},
        {"one box casts two-sided shadows", [](auto& r) { r[1]->shadowCastingMode = ShadowCastingMode::TwoSided; }, {1, 2}},
        {"one box mirrored", [](auto& r) { r[3]->transform()->setLocalScale({-1, 1, 1}); }, {2, 2}},
        {"a transparent material, back to front", [](auto& r) { r[0]->sharedMaterial()->setRenderQueue(3000); }, {6, 1}},
    };
    for (const Case& c : cases) {
        std::vector<MeshRenderer*> row;
        // A new material for each case, because some changes edit the shared one: a flag switched
        // off or a queue of 3000 would otherwise carry over into the next case.
        auto paint = Make("Standard", Color::white);
        for (int i = 0; i < 6; ++i) row.push_back(AddMesh(box, paint, {-5.0f + 2 * i, 1, 0})->GetComponent<MeshRenderer>());
        c.change(row);
        Calls got = Count(sun);
        EXPECT_EQ(got.colour - empty.colour, c.expected.colour) << c.what;
        EXPECT_EQ(got.shadow - empty.shadow, c.expected.shadow) << c.what;
        // The row must be gone before the next case, or its calls would be counted on top of the
        // empty baseline.
        for (MeshRenderer* r : row) DestroyImmediate(r->gameObject());
    }
}

TEST_F(InstancingTest, CullingHidesSingleMembersOfAGroup) {
    Camera* cam = AddCamera({0, 1, -8});
    // The box on layer 10 at (1, 1, 0) is about 8.1 from the camera at (0, 1, -8), so a limit of 6
    // hides it, while boxes on layer 0 at a similar distance stay visible.
    cam->layerCullDistances[10] = 6;
    cam->cullingMask = ~(1 << 9);
    auto red = Make("Unlit", Color::red);
    struct Case {
        const char* what;
        Vector3 position;
        int layer;
        bool enabled, shown;
    };
    const Case cases[] = {
        {"in view", {-3, 1, 0}, 0, true, true},
        {"on a layer the camera leaves out", {-1, 1, 0}, 9, true, false},
        {"past its layer's cull distance", {1, 1, 0}, 10, true, false},
        {"switched off", {3, 1, 0}, 0, false, false},
        {"in view too", {5, 1, 0}, 0, true, true},
        {"behind the camera", {0, 1, -12}, 0, true, false},
    };
    std::vector<MeshRenderer*> renderers;
    for (const Case& c : cases) {
        GameObject* g = AddMesh(Primitives::Box(), red, c.position);
        g->setLayer(c.layer);
        renderers.push_back(g->GetComponent<MeshRenderer>());
        renderers.back()->setEnabled(c.enabled);
    }
    Frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(renderers[i]->isVisible(), c.shown) << c.what;
        // A point behind the camera has no place on the screen, so the box at z = -12 is checked
        // through isVisible() alone. For the others the pixel at the box's centre must agree with
        // the flag.
        if (c.position.z > cam->transform()->position().z) {
            Color px = At(*cam, c.position);
            EXPECT_EQ(px.r > 0.9f && px.g < 0.1f, c.shown) << c.what;
        }
    }
}

TEST_F(InstancingTest, StandingTreesOfTheTerrainTreeMaterialShowAndCastShadows) {
    Camera* cam = AddCamera({0, 5, -14}, {12, 0, 0});
    // Yaw 90 sends the light along +X, and at 45 degrees a point lands as far to the right as it
    // is high. The ground at x = -1.5 is therefore shaded by the part of the left tree about 2.5
    // up, while the same x at z = -6 is out of its shadow.
    Light* sun = AddLight(LightType::Directional, {}, {45, 90, 0});
    sun->shadows = LightShadows::Hard;
    AddMesh(Primitives::Plane(), Make("Standard", {0.8f, 0.8f, 0.8f, 1}), {0, 0, 0}, {3, 1, 3});
    auto trees = Material::Load("materials/Tree.json");
    ASSERT_TRUE(trees);
    for (float x : {-4.0f, 4.0f}) AddMesh(Mesh::Load("tree:pine"), trees, {x, 0, 0});
    Frame();
    Color crown = At(*cam, {-4, 4, 0});
    EXPECT_GT(crown.g, 1.5f * std::max(crown.r, crown.b)) << "a green crown";
    // The sun from the left throws each tree's shadow to its right.
    EXPECT_LT(Luma(At(*cam, {-1.5f, 0, 0})), Luma(At(*cam, {-1.5f, 0, -6})) * 0.8f);
}
