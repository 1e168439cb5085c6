// The physics guards on plain bodies and on a real vehicle prefab: the jump
// damper's thresholds and rhythm, the yaw limit, the trailer hold, a blocked
// towed car, the stripping of vehicles that are not the player's, a towed
// logging truck's collider and a towed car's logs.
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "core/SceneLinks.hpp"
#include "engine/physics/ConfigurableJoint.hpp"
#include "engine/vehicle/TowedTrailer.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "logging/Modifications.hpp"
#include "logging/Stabilisers.hpp"
#include "support/PhysicsFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// Stands in for the towed car until the tow coupling lands.
class StubTowedCar : public MonoBehaviour, public ITowedCar {
    TH_COMPONENT(StubTowedCar, MonoBehaviour)
    bool coupled = false, blocked = false;
    bool IsCoupled() const override { return coupled; }
    bool IsBlocked() const override { return blocked; }
};
TH_DESCRIBE(StubTowedCar)

class StubCoupling : public MonoBehaviour, public ITowCoupling {
    TH_COMPONENT(StubCoupling, MonoBehaviour)
    Event<std::string> coupled;
    Event<> decoupled;
    // Both accessors hand out the stub's own event by reference, so a handler added through the
    // interface is the one that fires when a test invokes the field directly.
    Event<std::string>& CarCoupledEvent() override { return coupled; }
    Event<>& CarDecoupledEvent() override { return decoupled; }
};
TH_DESCRIBE(StubCoupling)

// A body floating free: no gravity, no drag, so only the guard changes its velocity.
Rigidbody* Floating(TestWorld& w, const std::string& name, Vector3 at) {
    Rigidbody* b = Box(w, name, at, {1, 1, 1}, 500);
    b->useGravity = false;
    b->angularDrag = 0;
    return b;
}

template <class T>
T* Guard(Rigidbody* b) {
    // The body is assigned after AddComponent returns, so the damper can rely on SelfRigidbody
    // from the next physics step on, not while it is being added. The pointer is returned so that
    // a test can set limits before stepping.
    auto* d = b->gameObject()->AddComponent<T>();
    d->SelfRigidbody = b;
    return d;
}

// A game manager that only names the player's vehicle.
struct PlayerIs {
    // Deactivating the object has to come before AddComponent, and the static instance is then set
    // by hand. Declare this after the TestWorld: locals are destroyed in reverse order, so the
    // instance is cleared while the world still exists.
    explicit PlayerIs(TestWorld& w, Transform* player) {
        GameObject* g = w.Create("GameManager");
        g->SetActive(false);  // never started: only the hub's field is wanted
        auto* gm = g->AddComponent<GameManager>();
        gm->playerTransform = player;
        GameManager::instance = gm;
    }
    // The instance is static and outlives the test. Left set, it would point into a destroyed
    // world when the next test runs.
    ~PlayerIs() { GameManager::instance = nullptr; }
};

// Steps until the loop's next step is a sample step, so a change made then is seen.
void ToSample(TestWorld& w, const JumpDamper* d) {
    // With steps that alternate between sampling and correcting, one pass is enough. The bound of
    // three keeps a damper that never alternates from hanging the test.
    for (int i = 0; i < 3 && d->correctsNext(); ++i) Steps(w, 1);
}
}  // namespace

TEST(JumpDamper, AJumpOfMoreThanTheLimitIsUndoneToTheEarlierVelocityScaledDown) {
    // The jump is measured from 0.25. Going to 0.75 is a jump of exactly 0.5 and stays; 0.76 is
    // over it and gives 0.25 * 0.9 = 0.225; 1.25 is a jump of 1.0, twice the limit, and gives 0.25
    // * 0.81 = 0.2025. The values 0.25, 0.75 and 1.25 are exact in binary, so the two boundary
    // rows don't depend on rounding.
    struct Case {
        float to;        // m/s, from 0.25
        float expected;  // after the correction step
    } cases[] = {
        {0.75f, 0.75f},          // exactly the limit: left
        {0.76f, 0.25f * 0.9f},   // over it
        {1.2f, 0.25f * 0.9f},    // under twice it
        {1.25f, 0.25f * 0.81f},  // exactly twice it: the squared factor
        {-3.0f, 0.25f * 0.81f},  // a reversal
    };
    // Each row gets its own world, so no remembered velocity or correction count carries over from
    // the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        TestWorld w;
        Rigidbody* b = Floating(w, "Log", {0, 5, 0});
        b->setVelocity({0.25f, 0, 0});
        auto* d = Guard<JumpDamper>(b);
        // The damper remembers zero at first, and 0.25 is within 0.5 of that, so these steps
        // correct nothing and let 0.25 become the remembered velocity.
        Steps(w, 6);
        ASSERT_NEAR(b->velocity().x, 0.25f, 1e-6f) << "a steady slow body is left alone";
        ToSample(w, d);
        b->setVelocity({c.to, 0, 0});
        // The first step samples the change and the second corrects it, which is why ToSample has
        // to come before the velocity is set.
        Steps(w, 2);
        EXPECT_NEAR(b->velocity().x, c.expected, 1e-5f);
        EXPECT_EQ(d->corrections, c.expected == c.to ? 0 : 1);
    }
}

TEST(JumpDamper, OnlyEverySecondStepCorrectsAndABodyAlreadyFastWhenItStartsIsStopped) {
    TestWorld w;
    Rigidbody* b = Floating(w, "Log", {0, 5, 0});
    b->setVelocity({0, 0, 4});
    auto* d = Guard<JumpDamper>(b);
    // Three steps hold a sample step followed by its correction whichever kind comes first. The
    // jump from 0 to 4 is over twice the limit, and zero scaled by 0.81 is still zero.
    Steps(w, 3);
    EXPECT_NEAR(b->velocity().z, 0, 1e-6f) << "the remembered velocity starts at zero";
    ToSample(w, d);
    // This uses up the sample step while the body is at rest, so the 5 set below arrives too late
    // for the coming correction.
    Steps(w, 1);
    ASSERT_TRUE(d->correctsNext());
    b->setVelocity({0, 0, 5});  // between a sample and its correction
    Steps(w, 2);
    EXPECT_NEAR(b->velocity().z, 5, 1e-6f) << "not seen";
    EXPECT_EQ(d->corrections, 1);
    // Switched off, it stops; switched on, it starts again from what it remembers.
    d->setEnabled(false);
    b->setVelocity({0, 0, 9});
    Steps(w, 4);
    EXPECT_NEAR(b->velocity().z, 9, 1e-6f);
    d->setEnabled(true);
    Steps(w, 3);
    // The 5 that slipped through has become the remembered velocity. The change to 9 is 4, over
    // twice the limit, so the result is 5 * 0.81 = 4.05; the 9 set while the damper was off was
    // not taken up.
    EXPECT_NEAR(b->velocity().z, 5 * 0.81f, 1e-5f);

    // A guard put on a body already under way starts from the body's own velocity.
    Rigidbody* moving = Floating(w, "Towed", {10, 5, 0});
    moving->setVelocity({0, 0, 4});
    GameObject* g = moving->gameObject();
    // The object is inactive while the damper is added, so startFromBody is already set when the
    // damper begins to work.
    g->SetActive(false);
    auto* late = g->AddComponent<JumpDamper>();
    late->startFromBody = true;
    g->SetActive(true);
    Steps(w, 3);
    // Measured from zero, 4 m/s would count as a jump and the body would be stopped like the first
    // one. Starting from its own velocity there is no change to correct.
    EXPECT_NEAR(moving->velocity().z, 4, 0.05f);
    EXPECT_EQ(late->corrections, 0);
}

TEST(VehicleJumpDamper, TheYawRateIsHeldToItsLimitAtEveryCorrectionStep) {
    TestWorld w;
    Rigidbody* b = Floating(w, "Truck", {0, 5, 0});
    // The truck has to be the player's vehicle, or the damper would strip it after a second
    // instead of limiting its yaw.
    PlayerIs player(w, b->transform());
    auto* d = Guard<VehicleJumpDamper>(b);
    d->angularChange = 0.5f;
    // This gets past the damper's first second, after which it decides whether the vehicle is the
    // player's and begins to run.
    Seconds(w, 1.1);
    ASSERT_TRUE(d->running());
    for (float yaw : {3.0f, -2.0f}) {
        b->setAngularVelocity({0.3f, yaw, -0.2f});
        // Two steps contain one correction whichever kind comes first, so this loop needs no
        // ToSample. The limit applies to the size of the yaw and keeps its sign: 3 becomes 0.5 and
        // -2 becomes -0.5.
        Steps(w, 2);
        Vector3 spin = b->angularVelocity();
        EXPECT_NEAR(spin.y, std::copysign(0.5f, yaw), 1e-4f);
        EXPECT_NEAR(spin.x, 0.3f, 0.02f) << "pitch and roll kept";
        EXPECT_NEAR(spin.z, -0.2f, 0.02f);
    }
}

TEST(VehicleJumpDamper, ATrailerCannotTurnWhileItsTowingVehicleStands) {
    TestWorld w;
    Rigidbody* tractor = Floating(w, "Tractor", {0, 5, 0});
    PlayerIs player(w, tractor->transform());
    Rigidbody* trailer = Floating(w, "Trailer", {0, 5, -6});
    trailer->gameObject()->AddComponent<TowedTrailer>();
    auto* d = Guard<VehicleJumpDamper>(trailer);
    d->isTrailer = true;
    d->carRigidbody = tractor;
    // Set well above the 0.3 yaw used below, so the yaw limit leaves the spin alone and a stop can
    // be put down to the hold.
    d->angularChange = 5;
    Rigidbody* trailer2 = Floating(w, "Trailer2", {0, 5, -12});
    // The second trailer runs the same cases through TrailerJumpDamper, without a TowedTrailer
    // component beside it.
    auto* d2 = Guard<TrailerJumpDamper>(trailer2);
    d2->isTrailer = true;
    d2->carRigidbody = tractor;
    Seconds(w, 1.1);
    struct Case {
        Vector3 towing;
        bool held;
    } cases[] = {{{0, 0, 0.004f}, true}, {{1, 0, 0}, false}, {{0, 0, 0}, true}, {{0, 0, -0.2f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.towing.x + c.towing.z);
        for (Rigidbody* t : {trailer, trailer2}) t->setAngularVelocity({0, 0.3f, 0.2f});
        for (int i = 0; i < 2; ++i) {
            // Set before both steps, so the sample and the correction see the same towing speed.
            tractor->setVelocity(c.towing);
            Steps(w, 1);
        }
        for (Rigidbody* t : {trailer, trailer2}) {
            // FreezeRotation covers all three axes, so the whole mask is compared; a plain
            // non-zero test would also pass with a single axis frozen.
            bool frozen = (static_cast<int>(t->constraints) & static_cast<int>(RigidbodyConstraints::FreezeRotation)) ==
                          static_cast<int>(RigidbodyConstraints::FreezeRotation);
            EXPECT_EQ(frozen, c.held) << t->gameObject()->name();
            if (c.held) {
                EXPECT_LT(t->angularVelocity().magnitude(), 1e-4f);
            }
        }
    }
}

TEST(VehicleJumpDamper, ABlockedTowedCarIsHeldNearItsEarlierSpeedOnEveryAxisThatChanges) {
    TestWorld w;
    Rigidbody* car = Floating(w, "Car", {0, 5, 0});
    PlayerIs player(w, car->transform());
    auto* towed = car->gameObject()->AddComponent<StubTowedCar>();
    auto* d = Guard<VehicleJumpDamper>(car);
    Seconds(w, 1.1);
    ToSample(w, d);
    towed->blocked = true;
    // Neither change reaches the 0.5 jump limit, so what happens to x comes from the blocked rule.
    // The change of 0.3 is over 0.01 and ends at 0.0015 m/s; the 0.005 on z is under it and stays.
    car->setVelocity({0.3f, 0, 0.005f});
    Steps(w, 2);
    EXPECT_NEAR(car->velocity().x, 0.3f * 0.005f, 1e-5f) << "a change over 0.01 m/s is pulled back";
    EXPECT_NEAR(car->velocity().z, 0.005f, 1e-6f) << "a steady axis is left";
    // Not blocked: only the jump rule applies.
    towed->blocked = false;
    ToSample(w, d);
    // The same 0.3 on x as before, still under the jump limit, now passes untouched because the
    // car is no longer blocked.
    car->setVelocity({0.3f, 0, 0});
    Steps(w, 2);
    EXPECT_NEAR(car->velocity().x, 0.3f, 1e-6f);
}

TEST(VehicleJumpDamper, AVehicleThatIsNotThePlayersIsStrippedToAFrozenPropOneSecondAfterItStarts) {
    TestWorld w;
    Ground(w, {200, 1, 200});
    GameObject* mine = InstantiatePrefab("vehicles/kirovets", nullptr);
    GameObject* parked = InstantiatePrefab("vehicles/kirovets", nullptr);
    mine->transform()->setPosition({0, 1, 0});
    parked->transform()->setPosition({12, 1, 0});
    PlayerIs player(w, mine->transform());
    // Every body of both vehicles gets a damper, three to a vehicle, so the strip is also met by
    // several dampers on one parked vehicle.
    std::vector<VehicleJumpDamper*> dampers;
    for (GameObject* v : {mine, parked})
        for (Rigidbody* b : v->GetComponentsInChildren<Rigidbody>()) dampers.push_back(Guard<VehicleJumpDamper>(b));
    // 0.9 s and then 1.1 s in all lie on either side of the one-second wait.
    Seconds(w, 0.9);
    EXPECT_EQ(parked->GetComponentsInChildren<Rigidbody>().size(), 3u) << "untouched in its first second";
    Seconds(w, 0.2);
    EXPECT_TRUE(parked->GetComponentsInChildren<Rigidbody>().empty());
    EXPECT_TRUE(parked->GetComponentsInChildren<ConfigurableJoint>().empty());
    EXPECT_FALSE(parked->GetComponent<VehicleController>());
    for (TowedTrailer* t : parked->GetComponentsInChildren<TowedTrailer>()) EXPECT_FALSE(t->enabled());
    // The player's tractor and both its trailers run their dampers.
    EXPECT_EQ(mine->GetComponentsInChildren<Rigidbody>().size(), 3u);
    EXPECT_TRUE(mine->GetComponent<VehicleController>());
    for (VehicleJumpDamper* d : mine->GetComponentsInChildren<VehicleJumpDamper>()) EXPECT_TRUE(d->running());
    // Taken after the strip. A body left behind would let gravity or the ground contact move the
    // vehicle during the next two seconds.
    Vector3 at = parked->transform()->position();
    Seconds(w, 2);
    EXPECT_LT(Vector3::Distance(parked->transform()->position(), at), 1e-4f) << "scenery now";

    // The game's tow truck: its upgrade component is of two of the kinds the strip removes.
    GameObject* tow = InstantiatePrefab("game/vehicles/tow_truck", nullptr);
    tow->transform()->setPosition({-12, 1, 0});
    Seconds(w, 1.2);
    EXPECT_TRUE(tow->GetComponents<Modifications>().empty());
    EXPECT_TRUE(tow->GetComponentsInChildren<Rigidbody>().empty());
}

TEST(TowedLoadBodies, ATowedCarsLogsGetBodiesOnlyThreeSecondsAfterCouplingAndLoseThemWhenLetGo) {
    TestWorld w;
    Rigidbody* car = Floating(w, "Car", {0, 5, 0});
    // Kinematic, so contact with the logs' new bodies can't push the car.
    car->isKinematic = true;
    auto* towed = car->gameObject()->AddComponent<StubTowedCar>();
    auto* load = car->gameObject()->AddComponent<TowedLoadBodies>();
    std::vector<GameObject*> logs;
    for (int i = 0; i < 2; ++i) {
        GameObject* log = w.Create("Log " + std::to_string(i));
        log->transform()->SetParent(car->transform(), false);
        log->transform()->setLocalPosition({i * 0.6f, 1, 0});
        log->AddComponent<CapsuleCollider>();
        load->logGameobjects.push_back(log);
        logs.push_back(log);
    }
    auto bodies = [&] {
        int n = 0;
        // The comparison adds 0 or 1, so the result is how many of the two logs have a body at
        // that moment.
        for (GameObject* l : logs) n += l->GetComponent<Rigidbody>() != nullptr;
        return n;
    };
    Steps(w, 1);
    // Coupled, then let go after 2 s: never.
    towed->coupled = true;
    Seconds(w, 2);
    towed->coupled = false;
    // If the wait ran on after the release, it would end one second into this stretch and the logs
    // would get bodies.
    Seconds(w, 3);
    EXPECT_EQ(bodies(), 0);
    // Coupled again: the wait starts over.
    towed->coupled = true;
    // 2.9 s and then 3.1 s in all bracket the three-second wait. Had the earlier two seconds been
    // kept, the bodies would already be there at the first check.
    Seconds(w, 2.9);
    EXPECT_EQ(bodies(), 0);
    Seconds(w, 0.2);
    ASSERT_EQ(bodies(), 2);
    Rigidbody* b = logs[0]->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(b->mass, 300);
    EXPECT_FLOAT_EQ(b->drag, 1.76f);
    EXPECT_EQ(b->collisionDetectionMode, CollisionDetectionMode::ContinuousDynamic);
    towed->coupled = false;
    // Losing the bodies has no wait of its own: a single step after the release is enough.
    Steps(w, 1);
    EXPECT_EQ(bodies(), 0);
    EXPECT_FALSE(load->logsWithRigidbody);
}

TEST(TowedTruckColliderFlicker, ATowedTrucksColliderFlickersOffAfterCouplingAndComesBackWhenLetGo) {
    TestWorld w;
    GameObject* tow = w.Create("TowTruck");
    PlayerIs player(w, tow->transform());
    auto* coupling = tow->AddComponent<StubCoupling>();
    GameObject* truck = w.Create("LoggingTruck");
    auto* box = truck->AddComponent<BoxCollider>();
    truck->AddComponent<TowedTruckColliderFlicker>();
    // The component needs a step to start before the event fires, or nobody would be listening to
    // it yet.
    Steps(w, 1);
    // The event carries a name, and the truck's object above is called the same. Keep the two
    // strings equal when changing either.
    coupling->coupled.Invoke("LoggingTruck");
    std::vector<bool> seen;
    for (double t : {0.4, 0.2, 0.5, 0.5, 2.0}) {  // 0.4, 0.6, 1.1, 1.6, 3.6 s
        Seconds(w, t);
        seen.push_back(box->enabled());
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false, false}));
    // No step follows before the check, so the collider has to be switched back on inside the
    // event handler itself.
    coupling->decoupled.Invoke();
    EXPECT_TRUE(box->enabled());
}
