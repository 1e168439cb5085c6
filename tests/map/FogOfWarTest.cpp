// The fog-of-war grid: the mapping, the unfog circle and its soft edge, line
// of sight against obstacles, the timed upload and the units.
#include <gtest/gtest.h>

#include "core/PlayerData.hpp"
#include "engine/physics/Physics.hpp"
#include "map/FogOfWar.hpp"
#include "map/FogOfWarUnit.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {

class Fog : public ::testing::Test {
protected:
    TestWorld w;
    FogOfWar* fog = nullptr;

    void SetUp() override {
        // The test framework builds a new fixture and world for each test, but class state is
        // static and would carry over, so it is reset before the fog is created.
        PlayerData::ResetClassState();
        fog = w.Add<FogOfWar>("Fog");
    }
    void Init() { fog->Init(); }
    // Valid once Init has run, which each test calls itself. It refers to the fog's own grid, so
    // writes through cell() change the real values.
    std::vector<uint8_t>& grid() { return *fog->GetFogValues(); }
    // Rows follow one another: cell (x, y) is at y * mapResolution + x. There is no bounds check
    // here, so x and y must lie within the grid.
    uint8_t& cell(int x, int y) { return grid()[static_cast<size_t>(y) * fog->mapResolution + x]; }
    // World point at the middle of cell (x, y) with the defaults.
    static Vector3 At(int x, int y) { return {static_cast<float>(x - 64), 1, static_cast<float>(y - 64)}; }
    // Counts cells at any level below full fog, so the soft edge and explored ground are included,
    // not just cells at 0.
    int Cleared() {
        int n = 0;
        for (uint8_t v : grid()) n += v < 255;
        return n;
    }
};

}  // namespace

TEST(Vector2i, ArithmeticRoundingAndText) {
    Vector2i a(3, -4), b(1, 2);
    EXPECT_EQ(a + b, Vector2i(4, -2));
    EXPECT_EQ(a - b, Vector2i(2, -6));
    EXPECT_EQ(a * 2, Vector2i(6, -8));
    EXPECT_EQ(a * 0.5f, Vector2(1.5f, -2));
    EXPECT_EQ(a + Vector2(0.5f, 0.5f), Vector2(3.5f, -3.5f));
    EXPECT_EQ(a.perp(), Vector2i(-4, 3));
    EXPECT_EQ(a.sqrMagnitude(), 25);
    EXPECT_FLOAT_EQ(a.magnitude(), 5);
    EXPECT_EQ(a.manhattanMagnitude(), 7);
    EXPECT_EQ(a[0], 3);
    EXPECT_EQ(a[1], -4);
    EXPECT_EQ(a[7], -4) << "any index but 0 is y";
    EXPECT_EQ(Vector2i(Vector2(2.5f, -1.5f)), Vector2i(2, -2)) << "halves to even";
    EXPECT_EQ(a.ToString(), "(3, -4)");
    // 3 ^ -4 has all bits set, that is -1. Going through uint32_t makes it 4294967295 before it is
    // widened; widening the signed value directly would fill the upper half of a 64-bit size_t
    // too.
    EXPECT_EQ(std::hash<Vector2i>()(a), static_cast<size_t>(static_cast<uint32_t>(3 ^ -4)));
}

TEST_F(Fog, WorldPointsMapToCellsAndANewGameStartsUnexplored) {
    Init();
    EXPECT_EQ(FogOfWar::current.get(), fog);
    ASSERT_EQ(grid().size(), 128u * 128u);
    EXPECT_EQ(Cleared(), 0);
    // The default map spans 128 units centred on the origin with 128 cells, so a cell is one unit
    // and world 0 lands on 0 + 64 = 64. The height of 7 has no effect in 3D mode.
    EXPECT_EQ(fog->WorldPositionToFogPosition({0, 7, 0}), Vector2i(64, 64));
    EXPECT_EQ(fog->WorldPositionToFogPosition({-64, 7, -64}), Vector2i(0, 0));
    // Normalised positions run from 0 at the low edge: (32 + 64) / 128 = 0.75 and (-64 + 64) / 128
    // = 0.
    EXPECT_EQ(fog->WorldPositionToFogPositionNormalized({32, 0, -64}), Vector2(0.75f, 0));
    EXPECT_FLOAT_EQ(fog->pixelSize(), 1);
    EXPECT_TRUE(fog->IsInCompleteFog({0, 0, 0}));

    fog->mode = FogOfWarMode::Mode2D;  // the map plane is x and y
    EXPECT_EQ(fog->WorldPositionToFogPosition({10, -20, 99}), Vector2i(74, 44));
    fog->mode = FogOfWarMode::Mode3D;
    // The mapping follows these fields without another Init. A cell is now two units: x gives (100
    // - 100 + 128) / 2 = 64 and z gives (128 + 128) / 2 = 128. That is one past the last cell, so
    // the mapping does not clamp and callers must check the range.
    fog->mapSize = 256;
    fog->mapOffset = {100, 0};
    EXPECT_EQ(fog->WorldPositionToFogPosition({100, 0, 128}), Vector2i(64, 128));
}

TEST_F(Fog, AUnitClearsItsCircleWithASoftEdgeAndNoMore) {
    Init();
    fog->Unfog(At(64, 64), 5);  // 5 cells, inner radius 4
    for (int dx = 0; dx <= 4; ++dx) EXPECT_EQ(cell(64 + dx, 64), 0) << dx;
    // Between radius 4 and 5 the fog rises in a straight line. Cell (68, 65) is sqrt(17) = 4.123
    // away, so 0.123 * 255 gives 31; cell (68, 66) is sqrt(20) = 4.472 away and gives 120.
    EXPECT_LE(cell(68, 65), 31);
    EXPECT_LE(cell(68, 66), 120);
    EXPECT_GT(cell(68, 66), 31);
    EXPECT_EQ(cell(67, 68), 255) << "d2 = 25 is the circle's rim";
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (cell(x, y) < 255) ASSERT_LE((Vector2i(x, y) - Vector2i(64, 64)).sqrMagnitude(), 25) << x << "," << y;
    EXPECT_TRUE(fog->IsInPartialFog(At(68, 66)));
    EXPECT_FALSE(fog->IsInPartialFog(At(64, 64)));

    fog->SetAll(255);
    fog->Unfog(At(64, 64), 0.9f);
    EXPECT_EQ(Cleared(), 0) << "a radius under one cell clears nothing";
}

TEST_F(Fog, TheOutermostRowsAndColumnsAreNeverCleared) {
    Init();
    // The circles are centred on the corner cells and hang over the grid, so this also exercises
    // clipping on all four sides.
    for (Vector2i c : {Vector2i(0, 0), Vector2i(127, 127), Vector2i(0, 127), Vector2i(127, 0)}) fog->Unfog(At(c.x, c.y), 6);
    // Without this the border checks would pass even if nothing had been cleared at all.
    ASSERT_GT(Cleared(), 0);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(cell(i, 0), 255);
        EXPECT_EQ(cell(0, i), 255);
        EXPECT_EQ(cell(i, 127), 255);
        EXPECT_EQ(cell(127, i), 255);
    }
}

TEST_F(Fog, TheUploadShowsCellsInViewAsClearThenLeavesThemExploredAtThePartialLevel) {
    Init();
    fog->Unfog(At(64, 64), 5);
    fog->UpdateTexture();
    const auto& tex = fog->texture()->rawData();
    ASSERT_EQ(tex.size(), 128u * 128u);
    // The upload copies the grid first and raises it afterwards. In the other order the texture
    // would show 127 here and ground in view would look merely explored.
    EXPECT_EQ(tex[64 * 128 + 64], 0);
    EXPECT_EQ(cell(64, 64), 127) << "held at the partial level until a unit clears it again";
    EXPECT_LE(tex[65 * 128 + 68], 31);
    EXPECT_EQ(cell(68, 65), 127) << "the soft edge is raised too";
    EXPECT_EQ(tex[10 * 128 + 10], 255);
    EXPECT_EQ(cell(10, 10), 255) << "never raised above its value";

    fog->partialFogAmount = 0.3f;
    // The cell has to be cleared again first: raising never lowers a value, so the earlier 127
    // would stay. From 0 it rises to 0.3 * 255 = 76.5, cut to 76.
    fog->Unfog(At(64, 64), 5);
    fog->UpdateTexture();
    EXPECT_EQ(cell(64, 64), 76);
}

TEST_F(Fog, TheTextureIsUploadedOnlyEveryUpdateInterval) {
    Init();
    // The times of the uploads over some frames of `dt`.
    auto uploadTimes = [&](int frames, double dt) {
        std::vector<double> times;
        // The texture's version changes with each upload, so comparing it after each frame tells
        // which frames uploaded. Times count from the start of the call, not from Init.
        uint64_t v = fog->texture()->version();
        for (int i = 1; i <= frames; ++i) {
            w.Step(1, dt);
            if (fog->texture()->version() != v) times.push_back(i * dt);
            v = fog->texture()->version();
        }
        return times;
    };
    // 90 frames are 1.5 s: half a second of waiting, then about ten intervals of 0.1 s, fewer when
    // each one ends up to a frame late.
    std::vector<double> t = uploadTimes(90, 1.0 / 60);
    ASSERT_GE(t.size(), 6u);
    EXPECT_NEAR(t[0], 0.5, 1.0 / 60 + 1e-6) << "the first comes half a second in";
    for (size_t i = 1; i < t.size(); ++i) {
        EXPECT_GE(t[i] - t[i - 1], 0.1 - 1e-6);
        EXPECT_LE(t[i] - t[i - 1], 0.1 + 1.0 / 60 + 1e-6) << "a frame late at most";
    }
    fog->updateFrequency = 0.5f;
    for (double dt : {1.0 / 30, 1.0 / 240}) {
        t = uploadTimes(static_cast<int>(2 / dt), dt);
        ASSERT_GE(t.size(), 3u);
        // Only gaps between uploads are checked, since the first upload may still be timed by the
        // interval before the change.
        for (size_t i = 1; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], 0.5, dt + 1e-6);
    }
}

TEST_F(Fog, UnitsClearWhereTheyAreAndTheirTrackStaysExplored) {
    Init();
    auto* unit = w.Add<FogOfWarUnit>("Truck");
    unit->radius = 6;
    unit->transform()->setPosition(At(40, 40));
    // 0.2 s is before the first upload at 0.5 s, so the cell is still 0 and not yet raised to the
    // partial level.
    w.Step(12, 1.0 / 60);  // 0.2 s: a unit fires within one interval
    EXPECT_EQ(cell(40, 40), 0);
    EXPECT_LE(unit->_nextUpdate, fog->updateFrequency);

    unit->transform()->setPosition(At(90, 90));
    w.Step(60, 1.0 / 60);
    // The texture is read instead of the grid because an upload raises the grid cell to 127 until
    // the unit clears it again.
    EXPECT_EQ(fog->texture()->rawData()[90 * 128 + 90], 0) << "in view";
    EXPECT_EQ(cell(40, 40), 127) << "explored, no longer in view";
    EXPECT_EQ(fog->texture()->rawData()[40 * 128 + 40], 127);

    fog->SetAll(255);
    // From here on fog points to a destroyed component, so nothing below may use it.
    DestroyImmediate(fog->gameObject());
    w.Step(30, 1.0 / 60);  // a unit with no fog does nothing
}

TEST_F(Fog, ColliderRectanglesExtendToTheCircleAndNestedOnesArePruned) {
    Init();
    ColliderFogRect r({10, 10}, {4, 2});
    EXPECT_EQ(r.xMax(), 14);
    r.setXMin(8);
    EXPECT_EQ(r.xMax(), 14) << "moving the lower edge keeps the upper";
    EXPECT_EQ(r.size, Vector2i(6, 2));
    r.setYMax(20);
    EXPECT_EQ(r.size.y, 10);

    ColliderFogRectList list(*fog);
    list.Add(ColliderFogRect({0, 0}, {10, 10}));
    list.Add(ColliderFogRect({2, 2}, {3, 3}));    // inside the first
    list.Add(ColliderFogRect({0, 0}, {10, 5}));   // inside, edges touching
    list.Add(ColliderFogRect({20, 0}, {4, 4}));   // apart
    // Two equal rectangles contain each other, so pruning must not let each remove the other.
    list.Add(ColliderFogRect({20, 0}, {4, 4}));   // the same again: one stays
    list.Add(ColliderFogRect({5, 5}, {10, 10}));  // overlapping, not inside
    list.Prune();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.rects[0], ColliderFogRect({0, 0}, {10, 10}));
    EXPECT_EQ(list.rects[1], ColliderFogRect({20, 0}, {4, 4}));
    EXPECT_EQ(list.rects[2], ColliderFogRect({5, 5}, {10, 10}));

    // A rectangle east of the centre reaches out to the circle's east edge.
    ColliderFogRectList one(*fog);
    one.Add(ColliderFogRect({70, 62}, {2, 4}));
    one.ExtendToCircle({64, 64}, 20);
    // The circle's box runs from 44 to 84 on both axes. The near edge stays at x = 70 and the far
    // one moves to 84, giving a width of 14; in y the rectangle spans the centre and grows to the
    // full 40.
    EXPECT_EQ(one.rects[0], ColliderFogRect({70, 44}, {14, 40}));
}

namespace {
// A wall across the +x side of cell (64, 64): its near face 3.5 m out.
GameObject* Wall(TestWorld& w, const std::string& name = "Wall") {
    GameObject* g = w.Create(name);
    g->setLayer(LayerMask::NameToLayer("Props"));
    g->transform()->setPosition({5.5f, 1, 0});  // 3.5 to 7.5 m east of the centre, 20 m across
    g->AddComponent<BoxCollider>()->size = {4, 4, 20};
    return g;
}
}  // namespace

TEST_F(Fog, AnObstacleBlocksSightBeyondThePenetrationDepth) {
    Init();
    Wall(w);
    // A trigger volume on the open side is no wall.
    GameObject* zone = w.Create("Zone");
    zone->setLayer(LayerMask::NameToLayer("Props"));
    zone->transform()->setPosition({-6, 1, 0});
    auto* box = zone->AddComponent<BoxCollider>();
    box->size = {4, 4, 20};
    box->isTrigger = true;
    w.Step(1);
    int props = LayerMask::GetMask({"Props"});
    for (float penetration : {0.0f, 1.0f}) {
        SCOPED_TRACE(penetration);
        fog->SetAll(255);
        fog->fieldOfViewPenetration = penetration;
        fog->Unfog(At(64, 64), 12, props);
        EXPECT_EQ(cell(62, 64), 0) << "the open side";
        EXPECT_EQ(cell(55, 64), 0) << "through the trigger volume";
        EXPECT_EQ(cell(66, 64), 0) << "in front of the wall";
        EXPECT_EQ(cell(73, 64), 255) << "behind it";
        EXPECT_EQ(cell(64, 72), 0) << "beside it, out of the wall's shadow";
        // Cell 68 is 4 m out and the wall's face is at 3.5 m, so it lies 0.5 m deep: hidden at
        // penetration 0, seen at 1. Cell 69 is 1.5 m deep and hidden in both runs.
        if (penetration == 0) EXPECT_EQ(cell(68, 64), 255);
        else EXPECT_EQ(cell(68, 64), 0) << "half a unit into the wall";
        EXPECT_EQ(cell(69, 64), 255) << "past the penetration depth";
    }

    fog->SetAll(255);
    fog->Unfog(At(64, 64), 12, 0);
    EXPECT_EQ(cell(73, 64), 0) << "with no sight mask everything in the circle clears";

    // If pruning dropped both of the equal rectangles, sight through the wall would be open and
    // the cell behind it would clear.
    Wall(w, "SameWall");  // two identical colliders still block
    w.Step(1);
    fog->SetAll(255);
    fog->fieldOfViewPenetration = 0;
    fog->Unfog(At(64, 64), 12, props);
    EXPECT_EQ(cell(73, 64), 255);
}

TEST_F(Fog, ClearingARectangleOfTheMapPlane) {
    Init();
    // The upper edges are excluded: x covers cells 54 to 57 and y covers 54 and 55, which makes 4
    // * 2 = 8 cells.
    fog->Unfog(Rect(-10, -10, 4, 2));  // cells (54, 54) up to (58, 56)
    EXPECT_EQ(cell(54, 54), 0);
    EXPECT_EQ(cell(57, 55), 0);
    EXPECT_EQ(cell(58, 55), 255);
    EXPECT_EQ(cell(57, 56), 255);
    EXPECT_EQ(Cleared(), 8);
}
