// Checkpoints, finish zones and target markers in missions, driven through
// with real contacts (the lose zone and the free-ride finish are in FreeRideTest).
#include <gtest/gtest.h>

#include "engine/render/Renderer.hpp"
#include "support/game/FreeRideKit.hpp"

using namespace th;
using namespace th::test;

namespace {
// Mission 3 of the kit, with the highest unlocked mission 3.
struct Mission3 {
    explicit Mission3(TestWorld& w) : kit(w) {
        PlayerData::missionLevel = 3;
        PlayerData::highestLevel = 3;
        kit.SaveState();
    }
    GameObject* Place(const char* prefab, Vector3 at) {
        GameObject* g = InstantiatePrefab(prefab);
        g->transform()->setPosition(at);
        return g;
    }
    GameSceneKit kit;
};

float yawTowards(Vector3 from, Vector3 to) {
    float y = std::atan2(to.x - from.x, to.z - from.z) * Mathf::Rad2Deg;
    return y < 0 ? y + 360 : y;
}
}  // namespace

TEST(Checkpoints, LeadTheGoalZoneAndItsArrowAlongAChainAndTheLastPutsTheArrowOut) {
    TestWorld w;
    Mission3 m(w);
    Vector3 at[] = {{-30, 0, 100}, {-30, 0, 150}, {-30, 0, 200}};
    Checkpoint* chain[3];
    for (int i = 0; i < 3; ++i) chain[i] = m.Place("tasks/checkpoint", at[i])->GetComponent<Checkpoint>();
    chain[0]->newTarget = chain[1]->transform();
    chain[1]->newTarget = chain[2]->transform();
    chain[1]->gameObject()->SetActive(false);
    chain[2]->gameObject()->SetActive(false);
    Task& task = m.kit.tasks->tasks[3];
    task.position = chain[0]->transform();
    task.radius = 2;
    m.kit.arrow->transform()->setPosition({0, 3, 0});
    m.kit.Start();
    w.Step();
    Transform* zone = m.kit.tasks->transform();
    Transform* arrow = m.kit.arrow->transform();
    EXPECT_EQ(zone->position(), at[0]);

    Driver truck(w);
    truck.DriveThrough({-30, 0, 80}, at[0]);
    EXPECT_EQ(zone->position(), at[1]);
    EXPECT_TRUE(chain[1]->gameObject()->activeSelf());
    EXPECT_FALSE(chain[0]->gameObject()->activeSelf());
    w.Step(2);
    EXPECT_TRUE(m.kit.arrow->activeSelf());
    EXPECT_NEAR(arrow->eulerAngles().y, yawTowards(arrow->position(), at[1]), 0.01f);

    truck.DriveTo(at[1]);
    EXPECT_EQ(zone->position(), at[2]);
    EXPECT_TRUE(chain[2]->gameObject()->activeSelf());
    truck.DriveTo(at[2]);  // the last one: the truck has arrived
    EXPECT_FALSE(m.kit.arrow->activeSelf());
    EXPECT_TRUE(chain[2]->gameObject()->activeSelf());
    EXPECT_EQ(zone->position(), at[2]);

    // A reached checkpoint switched on again by the level fires no more.
    chain[0]->gameObject()->SetActive(true);
    truck.DriveThrough({-30, 0, 80}, {-30, 0, 120});
    EXPECT_EQ(zone->position(), at[2]);
}

TEST(FinishZone, CompletesTheMissionOnceForAVehicleOfSeveralColliders) {
    TestWorld w;
    Mission3 m(w);
    m.Place("tasks/finish", {-30, 0, 100});
    int completed = 0;
    m.kit.tasks->MissionCompleted.Add([&] { ++completed; });
    m.kit.Start();
    w.Step();
    int gold = PlayerData::Gold();

    Driver deer(w, "Untagged");
    deer.DriveThrough({-30, 0, 80}, {-30, 0, 120});
    EXPECT_EQ(completed, 0);

    Driver truck(w);
    truck.DriveThrough({-30, 0, 80}, {-30, 0, 120});
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(PlayerData::Gold(), gold + 300);
    EXPECT_EQ(PlayerData::highestLevel, 4);
    EXPECT_TRUE(m.kit.winMenu->gameObject()->activeSelf());
}

TEST(PlayerCloseToTarget, HidesItsMeshFromTheFirstColliderInToTheLastOut) {
    TestWorld w;
    GameObject* target = w.Create("Target");
    target->transform()->setPosition({-30, 0, 100});
    target->AddComponent<MeshFilter>()->sharedMesh = Mesh::Load("primitive:cylinder");
    auto* mesh = target->AddComponent<MeshRenderer>();
    auto* volume = target->AddComponent<SphereCollider>();
    volume->isTrigger = true;
    volume->radius = 1.5f;
    volume->center = {0, 1, 0};
    target->AddComponent<PlayerCloseToTarget>();
    Driver truck(w);
    // The truck's colliders are 3 m apart: at z 102.5 only the back one is still in.
    struct Step {
        float z;
        bool shown;
    } path[] = {{94, true}, {100, false}, {102.5f, false}, {106, true}, {100, false}};
    for (const Step& s : path) {
        truck.Park({-30, 0, s.z});
        w.Step();
        EXPECT_EQ(mesh->enabled(), s.shown) << "truck at z " << s.z;
    }
    target->SetActive(false);  // it loses sight of the truck: it shows again when back
    target->SetActive(true);
    EXPECT_TRUE(mesh->enabled());
}
