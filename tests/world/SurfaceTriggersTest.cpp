// Mud and snow volumes and the terrain's tree thinning.
#include <gtest/gtest.h>

#include "engine/scene/Terrain.hpp"
#include "support/game/DrivingKit.hpp"
#include "world/SurfaceTriggers.hpp"

using namespace th;
using namespace th::test;

TEST(SurfaceTriggers, ThePlayersVehicleInMudOrSnowSetsInDirtAndLeavingClearsIt) {
    for (bool snow : {false, true}) {
        SCOPED_TRACE(snow ? "snow" : "mud");
        DrivingKit k;
        k.Start();
        Vector3 patch = k.position() + Vector3(0, 0, 40);
        if (snow) k.Volume<SnowTrigger>("Snow", patch, {20, 6, 20});
        else k.Volume<DirtTrigger>("Mud", patch, {20, 6, 20});
        k.Steps(2);
        EXPECT_FALSE(k.gm->inDirt);
        k.vehicle->transform()->setPosition(patch);
        k.Steps(2);
        EXPECT_TRUE(k.gm->inDirt);
        k.gm->inDirt = false;
        k.Steps(1);
        EXPECT_TRUE(k.gm->inDirt) << "set again while it stays";
        k.vehicle->transform()->setPosition(patch + Vector3(0, 0, 60));
        k.Steps(2);
        EXPECT_FALSE(k.gm->inDirt);
    }
}

TEST(SurfaceTriggers, TrafficThroughTheMudLeavesTheFlagAlone) {
    DrivingKit k;
    k.Start();
    Vector3 patch = k.position() + Vector3(0, 0, 40);
    k.Volume<DirtTrigger>("Mud", patch, {20, 6, 20});
    GameObject* traffic = k.w.Create("TrafficCar");
    traffic->setTag("TrafficCar");
    traffic->transform()->setPosition(patch + Vector3(0, 1, -30));
    auto* body = traffic->AddComponent<Rigidbody>();
    body->useGravity = false;
    traffic->AddComponent<BoxCollider>()->size = {2, 1.5f, 4};
    body->setVelocity({0, 0, 15});  // through the patch and out
    for (int i = 0; i < 200; ++i) {
        k.Steps(1);
        ASSERT_FALSE(k.gm->inDirt) << "step " << i;
    }
    ASSERT_GT(traffic->transform()->position().z, patch.z + 10);

    k.vehicle->transform()->setPosition(patch);
    body->setVelocity({0, 0, -15});  // back through while the player stands in it
    for (int i = 0; i < 200; ++i) {
        k.Steps(1);
        if (i > 2) {
            ASSERT_TRUE(k.gm->inDirt) << "step " << i;
        }
    }
}

namespace {
struct ThinnedTerrain {
    explicit ThinnedTerrain(TestWorld& w) {
        data = std::make_shared<TerrainData>();
        data->treePrototypes = {{"tree:pine"}, {"tree:birch"}};
        std::vector<TreeInstance> trees;
        for (int i = 0; i < 9; ++i) {
            TreeInstance t;
            t.position = {i / 10.0f, 0, 0};
            t.prototypeIndex = i < 6 ? 0 : 1;  // six pines, then three birches
            trees.push_back(t);
        }
        data->SetTreeInstances(trees);
        GameObject* g = w.Create("Terrain");
        g->AddComponent<TerrainCollider>()->terrainData = data;
        change = g->AddComponent<TerrainChange>();
    }
    // The trees left, by their place along x (tenths).
    std::vector<int> left() const {
        std::vector<int> out;
        for (const TreeInstance& t : data->treeInstances()) out.push_back(static_cast<int>(t.position.x * 10 + 0.5f));
        return out;
    }
    std::shared_ptr<TerrainData> data;
    TerrainChange* change = nullptr;
};
}  // namespace

TEST(TerrainChange, ThinsTheTreesOfTheTerrainOrOfOnePrototype) {
    struct Case {
        int id;  // -2: RemoveTree
        std::vector<int> left;
    } cases[] = {
        {-2, {8, 7, 5, 4, 2, 1}},        // every third from index 0 gone, the rest reversed
        {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},  // no prototype: nothing
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8}},   // past the prototypes: nothing
        {0, {8, 7, 6, 3, 0}},            // of the pines, every third from the end stays
        {1, {6, 5, 4, 3, 2, 1, 0}},      // of the birches only the third from the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TestWorld w;
        ThinnedTerrain t(w);
        if (c.id == -2) {
            t.change->RemoveTree();
        } else {
            t.change->id = c.id;
            t.change->RemoveTreeById();
        }
        EXPECT_EQ(t.left(), c.left);
    }
}
