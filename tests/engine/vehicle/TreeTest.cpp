// Trees painted on a terrain stand in a vehicle's way: it runs into a
// pine's trunk and stops there, and drives through a bush.
#include "engine/scene/Terrain.hpp"
#include "support/VehicleFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// Writes down what the vehicle hits.
class Hits : public MonoBehaviour {
    TH_COMPONENT(Hits, MonoBehaviour)
    std::vector<std::string> names;
    void OnCollisionEnter(const Collision& c) override { names.push_back(c.collider->gameObject()->name()); }
};
TH_REGISTER(Hits)

constexpr float kSize = 200;  // the terrain's corner sits at (-100, 0, -100)

// A flat terrain with a pine and a bush 25 m ahead of x = 0 and x = 10, and the trunk colliders.
std::shared_ptr<TerrainData> Forest(TestWorld& w) {
    auto data = std::make_shared<TerrainData>();
    data->Allocate(65, {kSize, 10, kSize});
    data->treePrototypes = {{"tree:pine"}, {"tree:bush"}};
    auto at = [](float x, float z, int kind) {
        TreeInstance t;
        t.position = {(x + kSize / 2) / kSize, 0, (z + kSize / 2) / kSize};
        t.prototypeIndex = kind;
        return t;
    };
    data->SetTreeInstances({at(0, 25, 0), at(10, 25, 1)});
    GameObject* terrain = w.Create("Terrain");
    terrain->transform()->setPosition({-kSize / 2, 0, -kSize / 2});
    terrain->AddComponent<Terrain>()->terrainData = data;
    terrain->AddComponent<TerrainCollider>();
    GameObject* trunks = w.Create("Tree Trunks");
    trunks->transform()->SetParent(terrain->transform(), false);
    trunks->AddComponent<TreeColliders>()->trunks = {{"tree:pine", 0.3f, 8}};
    return data;
}
}  // namespace

TEST(Trees, AVehicleStopsAtAPinesTrunkAndDrivesThroughABush) {
    struct Case {
        float x;
        bool blocked;
    } cases[] = {{0, true}, {10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked ? "pine" : "bush");
        Drive d;
        Forest(d.w);
        d.Spawn("uaz", {c.x, 0.3f, 0});
        auto* hits = d.vehicle->AddComponent<Hits>();
        d.Settle();
        d.Throttle(1);
        Seconds(d.w, 8);
        d.Throttle(0);
        float front = d.position().z + 2.1f;  // the bumper
        bool hitTree = std::find(hits->names.begin(), hits->names.end(), "Tree Trunks") != hits->names.end();
        EXPECT_EQ(hitTree, c.blocked);
        if (c.blocked) {
            EXPECT_LT(front, 25.2f) << "stopped at the trunk, not through it";
            EXPECT_LT(d.car->speed, 5);
        } else {
            EXPECT_GT(d.position().z, 45) << "straight on past the bush";
        }
    }
}

TEST(Trees, RaysAndSpheresMeetTheTrunksAndTheTrunksFollowTheTrees) {
    TestWorld w;
    auto data = Forest(w);
    w.Step(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, Vector3::forward, hit, 50));
    EXPECT_NEAR(hit.point.z, 25 - 0.3f, 0.05f);
    EXPECT_EQ(hit.transform->gameObject()->name(), "Tree Trunks");
    EXPECT_FALSE(Physics::Raycast({10, 1, 0}, Vector3::forward, 50)) << "a bush has no trunk";
    EXPECT_FALSE(Physics::Raycast({0, 9, 0}, Vector3::forward, 50)) << "above the trunk";
    EXPECT_TRUE(Physics::SphereCast({0.5f, 4, 0}, 0.4f, Vector3::forward, hit, 50));

    // The trees are painted again elsewhere: the trunks go with them.
    TreeInstance moved = data->treeInstances()[0];
    moved.position.x += 20 / kSize;
    data->SetTreeInstances({moved});
    w.Step(1);
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, Vector3::forward, 50));
    EXPECT_TRUE(Physics::Raycast({20, 1, 0}, Vector3::forward, 50));
}
