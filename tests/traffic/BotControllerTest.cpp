// The pedestrian spawner: its ring, its ground sets, its pool and its failures.
#include <gtest/gtest.h>

#include "TrafficKit.hpp"
#include "core/ObjectPool.hpp"
#include "traffic/BotController.hpp"

using namespace th;
using namespace th::test;

namespace {

// Two grounds (yard and grass) as trigger plates of their own layers, a pool
// with a walker group for each, a few footpath nodes, and the spawner.
struct Bots {
    Bots() {
        player = w.Create("Player")->transform();
        yard = LayerMask::NameToLayer("Cargo");  // any two spare layers serve here
        grass = LayerMask::NameToLayer("Props");
        // Each plate is 200 wide, so the yard covers x from -200 to 0 and the grass from 0 to 200.
        // They meet under the player, and the sign of x tells which ground a walker stands on.
        Plate("Yard", yard, {-100, 0, 0});
        Plate("Grass", grass, {100, 0, 0});
        GameObject* poolObj = w.Create("Pool");
        for (const char* key : {"Worker", "Hiker"}) {
            GameObject* group = w.Create(key);
            group->transform()->SetParent(poolObj->transform(), false);
            GameObject* tmpl = w.Create(key);
            tmpl->transform()->SetParent(group->transform(), false);
            // The template is switched off so that it doesn't walk about as a pedestrian itself.
            tmpl->SetActive(false);
            auto* box = w.Create("Body");
            box->transform()->SetParent(tmpl->transform(), false);
            box->AddComponent<BoxCollider>();
            tmpl->AddComponent<CarAI>()->citySpeed = 1.2f;
        }
        pool = poolObj->AddComponent<ObjectPool>();
        // Runs once the groups and their templates are in place under the pool object.
        pool->Init();
        for (int i = 0; i < 4; ++i) MakeNode(w, "Path " + std::to_string(i), {-100.f + i * 60, 0, 50});
        bots = w.Add<BotController>("Bots");
        bots->pull = pool;
        bots->max_spawn_radius = 90;
        bots->min_spawn_radius = 40;
        // NameToLayer gives a layer's index, while the mask needs one bit for each layer.
        bots->layer_mask = (1 << yard) | (1 << grass);
        BotSet ys, gs;
        // A set names its ground through the layer of an object, so an empty one is made just to
        // carry it.
        ys.objectWithAllowedLayer = w.Create("yard kind");
        ys.objectWithAllowedLayer->setLayer(yard);
        ys.keys = {"Worker"};
        gs.objectWithAllowedLayer = w.Create("grass kind");
        gs.objectWithAllowedLayer->setLayer(grass);
        gs.keys = {"Hiker"};
        bots->setOfBot = {ys, gs};
    }
    void Plate(const std::string& name, int layer, Vector3 at) {
        GameObject* g = w.Create(name);
        g->setLayer(layer);
        g->transform()->setPosition(at);
        auto* box = g->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {200, 0.2f, 400};
    }
    // Kept out of the constructor so that a test can change limits, sets and callbacks before the
    // spawner is initialised.
    void Start() {
        bots->Init();
        bots->player = player;
    }

    TestWorld w{3};
    Transform* player = nullptr;
    int yard = 0, grass = 0;
    ObjectPool* pool = nullptr;
    BotController* bots = nullptr;
};

}  // namespace

TEST(BotController, BotsAppearInTheRingOnGroundOfTheirSetOneEachInterval) {
    Bots b;
    b.bots->max_objects = 12;
    b.bots->respawn_cd = 0.5f;
    b.Start();
    EXPECT_EQ(b.bots->nodes.size(), 4u);
    // At 60 steps a second, 28 steps are about 0.47 s, just short of the first interval.
    b.w.Step(28);
    EXPECT_TRUE(b.bots->objects_spawned.empty()) << "the first one after respawn_cd, not at once";
    // Twelve intervals of 0.5 s fill these six seconds, and the 28 steps already run leave some
    // slack.
    b.w.Step(60 * 6);
    ASSERT_EQ(b.bots->objects_spawned.size(), 12u) << "one an interval, up to max_objects";
    for (auto& n : b.bots->objects_spawned) {
        Vector3 p = n.obj->transform()->position();
        // The player stands at the origin, so the distance from it is simply the length of (x, z).
        float r = Vector2(p.x, p.z).magnitude();
        EXPECT_GT(r, 40);
        EXPECT_LE(r, 90.1f);
        // Each walker on the ground of its own set.
        EXPECT_EQ(n.pull_key, p.x < 0 ? "Worker" : "Hiker") << p.x;
        EXPECT_TRUE(n.npc->curNode) << "it starts at the nearest node";
    }
}

TEST(BotController, GroundWithoutASetCostsADrawAndFailedSearchesAreReportedOnceAndTheRoutineGoesOn) {
    Bots b;
    b.bots->max_objects = 3;
    b.bots->respawn_cd = 1;
    b.bots->setOfBot.pop_back();  // grass has no set: only the yard serves
    // The outer radius is 90, so an inner one of 95 leaves no ring to draw from.
    b.bots->min_spawn_radius = 95;  // every draw fails
    int inits = 0, spawns = 0;
    b.bots->OnInit.Add([&](CarAI*) { ++inits; });
    b.bots->OnSpawn.Add([&](CarAI*) { ++spawns; });
    b.Start();
    // 195 steps are 3.25 s, time for about three searches at one a second.
    b.w.Step(65 * 3);  // several failed searches, one report
    const std::string report = "no walkable ground near the player";
    EXPECT_EQ(TestWorld::LogCount(report), 1);
    EXPECT_TRUE(b.bots->objects_spawned.empty());
    b.bots->min_spawn_radius = 40;
    b.w.Step(60 * 4);
    EXPECT_EQ(b.bots->objects_spawned.size(), 3u);
    for (auto& n : b.bots->objects_spawned) EXPECT_LT(n.obj->transform()->position().x, 0) << "yard only";

    // Far ones go back to the pool in one pass, and a popped object keeps its record.
    b.player->setPosition({0, 0, 2000});
    // The limit is compared squared. The player is now at least 1900 m from each walker, far
    // beyond 500.
    b.bots->destroy_radius_sqr = 500 * 500;
    b.bots->min_spawn_radius = 95;
    // Just over one interval: all three must go in the same pass, and the inner radius of 95 keeps
    // new ones from replacing them.
    b.w.Step(61);
    EXPECT_TRUE(b.bots->objects_spawned.empty());
    EXPECT_EQ(TestWorld::LogCount(report), 2) << "said again after searches had worked";
    b.player->setPosition({0, 0, 0});
    b.bots->min_spawn_radius = 40;
    b.w.Step(60 * 4);
    EXPECT_EQ(b.bots->objects_spawned.size(), 3u);
    // The second three are the first three taken from the pool again, so OnInit stays at 3 while
    // OnSpawn reaches 6.
    EXPECT_EQ(inits, 3) << "OnInit once per object";
    EXPECT_EQ(spawns, 6) << "OnSpawn once per spawn";
    EXPECT_EQ(b.bots->all_inited_npc.size(), 3u);
}

TEST(BotController, ABotThatMustStayIsKeptHoweverFarThePlayerGoes) {
    Bots b;
    b.bots->max_objects = 1;
    b.bots->respawn_cd = 0.5f;
    b.Start();
    b.w.Step(40);
    ASSERT_EQ(b.bots->objects_spawned.size(), 1u);
    b.bots->objects_spawned[0].npc->dontDestroy = true;
    b.player->setPosition({0, 0, 3000});
    b.w.Step(120);
    EXPECT_EQ(b.bots->objects_spawned.size(), 1u);
    // Set before Clear, or the spawner would fill the gap during the next 120 steps. Clear removes
    // even the walker marked to stay.
    b.bots->max_objects = 0;
    b.bots->Clear();
    b.w.Step(120);
    EXPECT_TRUE(b.bots->objects_spawned.empty()) << "max_objects 0 spawns nothing";
}
