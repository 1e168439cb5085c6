/*
 * Runs a whole scene, loaded from JSON text, to check that the simulation repeats exactly, that
 * the statistics match the scene, and that the teleport console command picks and moves the right
 * body. Driver is the scripted part: the scene text puts it on the truck, and it feeds the wheels
 * during the run. runScene builds a world, simulates it and boils the end state down to plain
 * values, which can be compared after the world is gone.
 */
#include <cstring>

#include "engine/loop/Console.hpp"
#include "support/PhysicsFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// Drives the wheels below it with a torque and a steer that change over time.
class Driver : public MonoBehaviour {
    TH_COMPONENT(Driver, MonoBehaviour)
    float torque = 3000;
    // The base class's fields go first. The scene text gives the truck's Driver no torque, so the
    // default of 3000 stands.
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("torque", torque);
    }
    // Steering depends on the fixed time alone, so two runs that start at the same time steer
    // alike. All child wheels get the same angle, which swings between -20 and 20 degrees and
    // reaches 20 after about 1.57 s.
    void FixedUpdate() override {
        float t = Time::fixedTime();
        for (WheelCollider* w : GetComponentsInChildren<WheelCollider>()) {
            w->motorTorque = torque;
            w->steerAngle = 20 * std::sin(t);
        }
    }
};
TH_REGISTER(Driver)

const char* kScene = R"({"name": "drive", "objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "layer": "Terrain",
   "components": [{"component": "BoxCollider", "size": [200, 1, 200]}]},
  {"name": "Zone", "position": [0, 1, 12],
   "components": [{"component": "BoxCollider", "size": [6, 2, 2], "isTrigger": true}]},
  {"name": "Log1", "position": [1, 2, 20], "rotation": [0, 30, 90], "tag": "Tree",
   "components": [{"component": "CapsuleCollider", "radius": 0.3, "height": 5},
                  {"component": "Rigidbody", "mass": 300, "drag": 1.76, "interpolation": "Interpolate"}]},
  {"name": "Log2", "position": [0, 3, 20], "rotation": [0, -20, 90], "tag": "Tree",
   "components": [{"component": "CapsuleCollider", "radius": 0.3, "height": 5},
                  {"component": "Rigidbody", "mass": 300, "collisionDetectionMode": "ContinuousDynamic"}]},
  {"name": "Crate", "position": [-2, 4, 15],
   "components": [{"component": "BoxCollider"}, {"component": "Rigidbody", "mass": 50}]},
  {"name": "Truck", "tag": "Player", "position": [0, 1.2, 0],
   "components": [{"component": "BoxCollider", "size": [2.4, 1, 7]},
                  {"component": "Rigidbody", "mass": 10000, "centerOfMass": [0, -0.4, 0]},
                  {"component": "Driver"}],
   "children": [
     {"name": "FL", "position": [-1.2, -0.5, 2.8], "components": [{"component": "WheelCollider", "radius": 0.5,
       "suspensionDistance": 0.4, "mass": 100, "suspensionSpring": {"spring": 300000, "damper": 30000, "targetPosition": 0.5}}]},
     {"name": "FR", "position": [1.2, -0.5, 2.8], "components": [{"component": "WheelCollider", "radius": 0.5,
       "suspensionDistance": 0.4, "mass": 100, "suspensionSpring": {"spring": 300000, "damper": 30000, "targetPosition": 0.5}}]},
     {"name": "RL", "position": [-1.2, -0.5, -2.8], "components": [{"component": "WheelCollider", "radius": 0.5,
       "suspensionDistance": 0.4, "mass": 100, "suspensionSpring": {"spring": 300000, "damper": 30000, "targetPosition": 0.5}}]},
     {"name": "RR", "position": [1.2, -0.5, -2.8], "components": [{"component": "WheelCollider", "radius": 0.5,
       "suspensionDistance": 0.4, "mass": 100, "suspensionSpring": {"spring": 300000, "damper": 30000, "targetPosition": 0.5}}]}]}
]})";

// Folds each object's position and rotation into one number, byte by byte. It works on the bits of
// the floats, so the smallest difference changes the result, and so would visiting the objects in
// another order.
uint64_t hashTransforms(World& w) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        uint32_t bits;
        // Copying the bytes is the defined way to read a float's bits; a pointer cast would break
        // the aliasing rules.
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
    };
    w.activeScene().ForEachObject(
        [&](GameObject* g) {
            Vector3 p = g->transform()->position();
            Quaternion q = g->transform()->rotation();
            for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
        },
        true);
    return h;
}

// Holds values only and no pointers, since the world it describes ends with runScene.
struct SceneRun {
    uint64_t hash;
    Vector3 truck;
    int zoneEvents;
};

SceneRun runScene() {
    TestWorld w;
    w.LoadScene(Value::Parse(kScene), "drive");
    // The log is added before the first step, so it misses none of the zone's contacts.
    auto* zone = GameObject::Find("Zone")->AddComponent<ContactLog>();
    Seconds(w, 8);
    return {hashTransforms(w.world()), GameObject::Find("Truck")->transform()->position(),
            static_cast<int>(zone->events.size())};
}
}  // namespace

TEST(Scene, AScriptedSceneRunTwiceEndsInTheSameState) {
    SceneRun a = runScene();
    SceneRun b = runScene();
    EXPECT_EQ(a.hash, b.hash);
    // Two runs in which nothing moved would match as well. The truck starts 1.2 m from the origin,
    // so more than 10 m means real travel.
    EXPECT_GT(a.truck.magnitude(), 10);  // it really drove (through the zone and into the logs)
    EXPECT_GT(a.zoneEvents, 0);
}

TEST(Scene, StatsCountTheBodies) {
    TestWorld w;
    w.LoadScene(Value::Parse(kScene), "drive");
    Steps(w, 1);
    w->CollectSystemStats();
    // The two logs, the crate and the truck.
    EXPECT_EQ(w->stats.counters["bodies"], 4);
    // Six besides the wheels (ground, zone, two logs, crate and the truck's box), plus four wheel
    // colliders.
    EXPECT_EQ(w->stats.counters["colliders"], 10);
}

TEST(Scene, TeleportCommandMovesThePlayerAndStopsIt) {
    TestWorld w;
    Ground(w);
    // Created before Player, so picking by order and picking by tag give different bodies.
    Rigidbody* first = Box(w, "First", {0, 0.5f, 0});
    Rigidbody* player = Box(w, "Player", {20, 0.5f, 0});
    player->setVelocity({5, 0, 0});
    // One number too few here and a word in place of a number below; both must be refused.
    EXPECT_FALSE(Console::Execute("teleport 1 2").ok);
    EXPECT_FALSE(Console::Execute("teleport 1 two 3").ok);

    ConsoleResult r = Console::Execute("teleport 10 3 -5");  // no "Player" tag yet: the first root with a body
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(first->transform()->position(), Vector3(10, 3, -5));

    player->gameObject()->setTag("Player");
    // The optional fourth number is the heading in degrees, checked below as the y angle.
    r = Console::Execute("teleport 30 1 4 90");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(player->velocity(), Vector3::zero);
    // Had the old 5 m/s survived, this step would carry x beyond the tolerance. The height is not
    // checked, as the body is in the air and begins to fall.
    Steps(w, 1);
    EXPECT_NEAR(player->transform()->position().x, 30, 1e-3f);
    EXPECT_NEAR(player->transform()->position().z, 4, 1e-3f);
    EXPECT_NEAR(player->transform()->eulerAngles().y, 90, 0.01f);
}
