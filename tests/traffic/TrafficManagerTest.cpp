// The pool of traffic cars round the player.
#include <gtest/gtest.h>

#include "TrafficKit.hpp"
#include "support/game/DrivingKit.hpp"
#include "traffic/TrafficManager.hpp"

using namespace th;
using namespace th::test;

namespace {

// Builds a player, a manager with a 150 m trigger range and a pool of inactive cars for the tests
// of spawning, hiding and removal. The cars wait 100 m below the ground with a city speed of 6 and
// a highway speed of 15, so a test can tell which one was applied. SpawnPoint makes nodes that
// lead on to a common far end, which becomes a spawned car's target. Tests either call the manager
// directly or step the world and let its timers run; most step once first so that the components
// have started.
struct Traffic {
    explicit Traffic(int cars = 3) {
        player = w.Create("Player")->transform();
        GameObject* g = w.Create("Traffic");
        range = g->AddComponent<SphereCollider>();
        range->isTrigger = true;
        range->radius = 150;
        m = g->AddComponent<TrafficManager>();
        m->trafficCollider = range;
        m->player = player;
        end = MakeNode(w, "End", {0, 0, 5000});
        Link(end, {});
        for (int i = 0; i < cars; ++i) {
            CarAI* c = MakeCar(w, "Car " + std::to_string(i), {0, -100, 0}, 0, 8);
            c->citySpeed = 6;
            c->highWaySpeed = 15;
            c->gameObject()->SetActive(false);
            m->carPool.push_back(c->gameObject());
        }
    }
    // A spawn point: a node whose slot 0 leads on.
    Transform* SpawnPoint(Vector3 at) {
        Waypoint* n = MakeNode(w, "SP " + std::to_string(points++), at);
        Link(n, {end});
        return n->transform();
    }
    CarAI* car(int i) { return m->carPool[i]->GetComponent<CarAI>(); }

    TestWorld w;
    Transform* player = nullptr;
    SphereCollider* range = nullptr;
    TrafficManager* m = nullptr;
    Waypoint* end = nullptr;
    int points = 0;
};

}  // namespace

TEST(TrafficManager, NoCarComesNearerThan120MetresAndTheListKeepsNine) {
    Traffic t;
    t.w.Step(1);
    // With the timer already run out, distance alone decides whether a car is spawned.
    t.m->_spawnTimer = -1;
    Transform* close = t.SpawnPoint({0, 0, 119});
    t.m->AddCar(close);
    EXPECT_EQ(t.m->lastSP.size(), 1u);
    EXPECT_EQ(t.m->CountActive(), 0) << "119 m: recorded, nothing spawned";
    Transform* far = t.SpawnPoint({0, 0, 121});
    t.m->AddCar(far);
    ASSERT_EQ(t.m->CountActive(), 1);
    CarAI* c = t.car(0);
    EXPECT_NEAR(c->transform()->position().y, 2, 1e-4) << "placed 2 m over the spawn point";
    EXPECT_EQ(c->curNode.get(), t.end->gameObject());
    EXPECT_FLOAT_EQ(t.m->_spawnTimer, t.m->spawnTime);
    // At 300 m these points are far enough away, so only the timer, just reset by the spawn, can
    // refuse them. With the two before, 14 points are offered and nine stay in the list.
    for (int i = 0; i < 12; ++i) t.m->AddCar(t.SpawnPoint({float(i), 0, -300}));
    EXPECT_EQ(t.m->lastSP.size(), 9u);
    EXPECT_EQ(t.m->CountActive(), 1) << "the timer holds the next spawn off";
}

TEST(TrafficManager, ANewCarIsHiddenForItsFirstSecondAndAHalf) {
    Traffic t;
    // MakeCar parents the sensor before the body, so child 0 is the sensor object and the renderer
    // goes there.
    auto* shell = t.car(0)->transform()->GetChild(0)->gameObject()->AddComponent<MeshRenderer>();
    t.w.Step(1);
    t.m->lastSP.push_back(t.SpawnPoint({0, 0, 150}));
    // With the step above, 118 steps have run, just short of the 120 that make 2 s; the four that
    // follow bring it to 122.
    t.w.Step(60 * 2 - 3);
    EXPECT_EQ(t.m->CountActive(), 0) << "nothing in the first 2 s";
    t.w.Step(4);
    ASSERT_EQ(t.m->CountActive(), 1);
    EXPECT_FALSE(shell->enabled());
    // The car appeared within the last four steps, so after 80 more it is at most 84 steps old,
    // under the 90 that make 1.5 s. The 15 after that take it to at least 95.
    t.w.Step(80);
    EXPECT_FALSE(shell->enabled());
    t.w.Step(15);
    EXPECT_TRUE(shell->enabled());
}

TEST(TrafficManager, CarsFarAboveOrBelowThePlayerOrOutOfRangeAreTakenAway) {
    // The height limit lies between 9.5 and 10.5 m in both directions; the car stays close to the
    // player on the ground, so height alone decides.
    for (float dy : {10.5f, -10.5f, 9.5f}) {
        SCOPED_TRACE(dy);
        Traffic t;
        t.w.Step(1);
        CarAI* c = t.car(0);
        c->transform()->setPosition({5, dy, 5});
        c->curNode = t.end->gameObject();
        c->gameObject()->SetActive(true);
        t.w.Step(1);
        EXPECT_EQ(c->gameObject()->activeSelf(), dy == 9.5f);
    }
    Traffic t;
    t.w.Step(1);
    // False selects the highway: the range grows from 150 to 250 and the cars take their higher
    // speed.
    t.m->UpdateSpeeds(false);
    EXPECT_FLOAT_EQ(t.range->radius, 250);
    EXPECT_FLOAT_EQ(t.car(2)->speed, 15) << "inactive cars take the highway speed too";
    // Cars are kept up to 1.2 times the radius, here 300 m, so one is placed 10 m inside and the
    // other 10 m outside.
    for (float z : {290.f, 310.f}) {
        CarAI* c = t.car(z < 300 ? 0 : 1);
        c->transform()->setPosition({0, 0, z});
        c->curNode = t.end->gameObject();
        c->gameObject()->SetActive(true);
    }
    t.w.Step(1);
    EXPECT_TRUE(t.car(0)->gameObject()->activeSelf()) << "inside 1.2 x 250";
    EXPECT_FALSE(t.car(1)->gameObject()->activeSelf());
    EXPECT_EQ(t.m->activeCount, 1);
    t.m->ClearTraffic();
    EXPECT_EQ(t.m->CountActive(), 0);
}

TEST(TrafficManager, TheClosestSpawnPointSkipsTheOneReturnedLast) {
    Traffic t;
    t.w.Step(1);
    t.m->_spawnTimer = 100;  // recording only
    // At 30 m this point is closer than the others but is passed over as too near.
    Transform* tooNear = t.SpawnPoint({0, 0, 30});
    Transform* a = t.SpawnPoint({0, 0, 50});
    Transform* b = t.SpawnPoint({0, 0, 80});
    for (Transform* p : {tooNear, a, b}) t.m->AddCar(p);
    EXPECT_EQ(t.m->FindClosestSP(), a);
    // The first call returned a, so this one has to skip it and take b; the next skips b and comes
    // back to a.
    EXPECT_EQ(t.m->FindClosestSP(), b);
    EXPECT_EQ(t.m->FindClosestSP(), a);
    t.m->lastSP = {tooNear};
    EXPECT_EQ(t.m->FindClosestSP(), t.m->transform()) << "none: the manager's own place";
}

TEST(TrafficManager, AZoneHandsItsSpawnPointsOverWhenThePlayersVehicleComesIn) {
    DrivingKit k;
    GameObject* g = k.w.Create("Traffic");
    auto* range = g->AddComponent<SphereCollider>();
    range->isTrigger = true;
    auto* m = g->AddComponent<TrafficManager>();
    m->trafficCollider = range;
    std::vector<Ref<Transform>> points;
    for (float z : {300.f, -300.f}) points.push_back(MakeNode(k.w, "SP", {0, 0, z})->transform());
    GameObject* zone = k.w.Create("Highway zone");
    zone->transform()->setPosition({0, 0, 80});
    auto* box = zone->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {20, 10, 20};
    auto* z = zone->AddComponent<TrafficZone>();
    z->inCity = false;
    z->spawnPoints = points;
    // Started only after the manager and the zone exist. The test never sets m->player, so the
    // check below shows that the manager found the vehicle itself.
    k.Start();
    EXPECT_TRUE(m->lastSP.empty());
    EXPECT_EQ(m->player.get(), k.vehicle->transform());
    // The zone's box reaches from z = 70 to z = 90, so this puts the vehicle in its middle; the
    // steps after it let the trigger be noticed.
    k.vehicle->transform()->setPosition({0, 0.3f, 80});
    k.Steps(3);
    EXPECT_EQ(m->lastSP.size(), 2u);
    EXPECT_FALSE(m->inCity);
    EXPECT_FLOAT_EQ(range->radius, 250);
}
