// The logging truck (14 t, 1700 N m, six driven wheels) driven from its
// pedals and wheel, on flat ground, slopes, mud and bumps.
#include <cmath>

#include "support/VehicleFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
class LoggingTruck : public ::testing::Test {
protected:
    void SetUp() override {
        d.Ground();
        d.Spawn("logging_truck");
        d.Settle();
    }
    Drive d;
    // Kept in the base fixture so that the MAZ goes through the very same manoeuvre with its own
    // vehicle in d.
    void FullLockAtThirty();
};

// This angle jumps at the full circle, so two headings must be compared with DeltaAngle and not by
// plain subtraction.
float heading(const Drive& d) { return d.vehicle->transform()->eulerAngles().y; }

// The load on the wheels ahead of the centre of mass, as a share of all.
float frontLoad(const VehicleController& car) {
    float front = 0, all = 0;
    for (VehicleWheel* w : car.wheels()) {
        WheelHit hit;
        // A wheel in the air carries no load and has no hit to read.
        if (!w->collider()->GetGroundHit(hit)) continue;
        all += hit.force;
        if (w->transform()->localPosition().z > 0) front += hit.force;
    }
    // With no wheel on the ground there is nothing to divide by, and the share counts as 0.
    return all > 0 ? front / all : 0;
}
}  // namespace

TEST_F(LoggingTruck, ReachesFortyWithinFifteenSecondsAtFullThrottle) {
    d.Throttle(1);
    double took = 0;
    ASSERT_TRUE(d.RunUntilSpeed(40, 15, &took)) << "only " << d.car->speed << " km/h after 15 s";
    EXPECT_GT(took, 4.0) << "a loaded truck, not a sports car";
    EXPECT_GE(d.car->currentGear, 1) << "the automatic box changes up on the way";
    EXPECT_GT(d.upright(), 0.98f);
    EXPECT_LT(std::fabs(d.position().x), 0.5f) << "it runs straight";
}

TEST_F(LoggingTruck, StopsFromFortyInAShortDistanceLeaningOnItsFrontWheels) {
    float restingFront = frontLoad(*d.car);
    d.Throttle(1);
    ASSERT_TRUE(d.RunUntilSpeed(40, 15));
    float from = d.position().z, brakingFront = 0;
    bool lampsLit = false;
    d.Throttle(-1);
    int steps = 0;
    // The loop has to end as the truck comes to rest, because a brake pedal still held would then
    // start to back it up and spoil the distance. The step limit ends the test if it never stops.
    while (d.car->forwardSpeed() > 0.05f && steps < 500) {
        Steps(d.w, 1);
        ++steps;
        // An average over steps 26 to 50, 25 samples of one twenty-fifth each. The first 25 are
        // left out, while the nose is still going down.
        if (steps > 25 && steps <= 50) brakingFront += frontLoad(*d.car) / 25;
        if (steps == 40) lampsLit = d.vehicle->GetComponent<VehicleLights>()->braking;
    }
    float distance = d.position().z - from;
    EXPECT_GT(distance, 8) << "a 14 t truck does not stop dead";
    EXPECT_LT(distance, 25);
    EXPECT_GT(brakingFront, restingFront + 0.05f) << "weight moves forward under braking";
    EXPECT_TRUE(lampsLit);
    EXPECT_GT(d.upright(), 0.98f);
}

TEST_F(LoggingTruck, HoldingTheBrakeAtAStandstillBacksUpAndGasGoesForwardAgain) {
    d.Throttle(-1);
    Seconds(d.w, 5);
    EXPECT_EQ(d.car->direction, -1);
    EXPECT_LT(d.position().z, -5) << "it backs up";
    EXPECT_LT(d.car->forwardSpeed(), -1);
    // gasInput is what drives the truck, not the pedal itself: with the direction at -1 a pedal at
    // -1 arrives here as nearly full gas.
    EXPECT_GT(d.car->gasInput, 0.9f) << "in reverse the brake pedal drives";
    EXPECT_TRUE(d.vehicle->GetComponent<VehicleLights>()->reversing);

    d.Throttle(1);
    // The truck is still rolling backwards, so these six seconds cover stopping it, changing
    // direction and pulling away.
    Seconds(d.w, 6);
    EXPECT_EQ(d.car->direction, 1);
    EXPECT_GT(d.car->forwardSpeed(), 3);
    EXPECT_FALSE(d.vehicle->GetComponent<VehicleLights>()->reversing);
}

TEST_F(LoggingTruck, EngineBrakesWhenTheThrottleIsReleased) {
    // Returns the km/h lost in four seconds without gas. Each run makes its own truck instead of
    // using the fixture's, so that both begin from the same state.
    auto slowdown = [](bool engineOn) {
        Drive t;
        t.Ground();
        t.Spawn("logging_truck");
        t.Settle();
        t.Throttle(1);
        EXPECT_TRUE(t.RunUntilSpeed(40, 15));
        // A stopped engine cannot brake the wheels, which leaves air and tyres as the reference
        // for the run in gear.
        if (!engineOn) t.car->KillOrStartEngine();
        t.Throttle(0);
        float before = t.car->speed;
        Seconds(t.w, 4);
        return before - t.car->speed;
    };
    float coasting = slowdown(false), engineBraking = slowdown(true);
    EXPECT_GT(coasting, 0.5f) << "air and tyres slow it a little";
    EXPECT_GT(engineBraking, 2 * coasting) << "coasting " << coasting << " km/h, in gear " << engineBraking;
}

// The MAZ carries its weight higher (it rolls in a hard swerve at sixty): a
// steady full-lock turn at thirty still only leans it.
class MAZ : public LoggingTruck {
    // The base SetUp is not called, as it would put a logging truck into the same world.
    void SetUp() override {
        d.Ground();
        d.Spawn("maz_logging_truck");
        d.Settle();
    }
};

TEST_F(LoggingTruck, StaysUprightThroughAFullLockTurnAtThirty) { FullLockAtThirty(); }
TEST_F(MAZ, StaysUprightThroughAFullLockTurnAtThirty) { FullLockAtThirty(); }

void LoggingTruck::FullLockAtThirty() {
    d.Throttle(1);
    ASSERT_TRUE(d.RunUntilSpeed(30, 15));
    float start = heading(d), turned = 0, last = start, lowest = 1, slowest = 100;
    int liftedSteps = 0;
    d.Steer(1);
    for (int i = 0; i < 400; ++i) {
        // Full lock costs speed, so the gas is switched on below thirty and off above it to hold
        // the truck near that speed.
        d.Throttle(d.car->speed < 30 ? 1.0f : 0.0f);
        Steps(d.w, 1);
        // The turn is added up from small steps because the heading wraps: from 359 to 1 counts as
        // 2 degrees, not -358. The sum may therefore pass a full circle.
        turned += Mathf::DeltaAngle(last, heading(d));
        last = heading(d);
        lowest = std::min(lowest, d.upright());
        // The first hundred steps, while the truck goes into the turn, are left out of the lowest
        // speed.
        if (i > 100) slowest = std::min(slowest, d.car->speed);
        // Counts each wheel in each step: six wheels over 400 steps make 2400, of which fewer than
        // 40 may be off the ground.
        for (VehicleWheel* w : d.car->wheels()) liftedSteps += !w->collider()->isGrounded();
    }
    EXPECT_GT(lowest, 0.9f) << "it leans, it does not tip";
    EXPECT_GT(turned, 180) << "and it does turn";
    EXPECT_GT(slowest, 22) << "at about thirty";
    EXPECT_LT(liftedSteps, 40) << "no wheel lifts for long";
}

// Humps across the track, 15 cm high every 7 m: the wheels ride over them and
// the body, on its springs, moves much less.
TEST_F(LoggingTruck, SuspensionSoaksUpHumpsAcrossTheTrack) {
    for (int i = 0; i < 12; ++i) {
        GameObject* log = d.w.Create("Bump");
        // The capsule is turned to lie across the track. With its centre at -0.25 and a radius of
        // 0.4 its top stands 0.15 m out of the ground. The twelve reach from z = 15 to z = 92, so
        // there are humps right up to where the run ends.
        log->transform()->SetPositionAndRotation({0, -0.25f, 15.0f + 7 * i}, Quaternion::Euler(0, 0, 90));
        auto* c = log->AddComponent<CapsuleCollider>();
        c->radius = 0.4f;
        c->height = 8;
    }
    d.Throttle(0.6f);
    float bodyLow = 1e9f, bodyHigh = -1e9f, wheelLow = 1e9f, wheelHigh = -1e9f, lowest = 1;
    VehicleWheel* front = d.car->wheels()[0];
    // The time limit ends the loop when the truck gets stuck, and the check after it then fails on
    // the distance.
    while (d.position().z < 80 && Time::time() < 60) {
        Steps(d.w, 1);
        // The flat run-up is left out, so that the heights compared are those met among the humps.
        if (d.position().z < 18) continue;
        float y = d.position().y;
        bodyLow = std::min(bodyLow, y);
        bodyHigh = std::max(bodyHigh, y);
        Vector3 p;
        Quaternion q;
        front->collider()->GetWorldPose(p, q);
        // Taking the body's height away leaves the movement of the spring, whatever the body
        // itself is doing.
        float travel = p.y - y;  // the wheel against the body
        wheelLow = std::min(wheelLow, travel);
        wheelHigh = std::max(wheelHigh, travel);
        lowest = std::min(lowest, d.upright());
    }
    ASSERT_GE(d.position().z, 80) << "it gets over them";
    EXPECT_GT(wheelHigh - wheelLow, 0.1f) << "the wheels move on their springs";
    EXPECT_LT(bodyHigh - bodyLow, 0.15f) << "the body less than the humps are high";
    EXPECT_GT(lowest, 0.97f);
}

TEST(Climbing, TwentyDegreesOnlyInLowGearWithTheTorqueDoubled) {
    struct Case {
        bool lowGear;
        bool climbs;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        Drive d;
        d.Ground();
        d.Ramp(20);
        float a = 20 * Mathf::Deg2Rad;
        // Stands the truck 25 m along the slope, at a height of 25 * sin 20 = 8.6 m and z = 23.5,
        // pitched by the ramp's angle so that its wheels meet the surface together.
        d.Spawn("logging_truck", {0, 25 * std::sin(a), 25 * std::cos(a)}, Quaternion::Euler(-20, 0, 0));
        d.Settle(2);
        float start = d.position().y;
        EXPECT_NEAR(d.car->speed, 0, 0.5f) << "it stands on the slope on its brakes";
        if (c.lowGear) {  // what the cab's low gear does
            d.car->engineTorque *= 2;
            d.car->maxspeed *= 0.5f;
            d.car->currentGear = 0;
        }
        d.Throttle(1);
        Seconds(d.w, 10);
        // Height, not distance: 8 m gained means about 23 m driven along a 20 degree slope.
        float gained = d.position().y - start;
        if (c.climbs) EXPECT_GT(gained, 8) << "low gear climbs";
        else EXPECT_LT(gained, 0.5f) << "normal gears cannot lift 14 t up 20 degrees";
        EXPECT_GT(d.upright(), 0.9f);
    }
}

TEST(Mud, SlipperyGroundSpinsTheWheelsAndHoldsTheTruckBack) {
    // Both speeds are in metres per second, so they can be compared directly; equal values mean a
    // wheel that rolls without slip.
    struct Run {
        float speed, rimSpeed;
        int gear;
    };
    auto run = [](float friction) {
        Drive d;
        d.Ground(friction);
        d.Spawn("logging_truck");
        d.Settle();
        d.Throttle(1);
        Seconds(d.w, 4);
        VehicleWheel* w = d.car->wheels()[2];
        // Revolutions per minute become the speed of the tread: at 60 rpm a wheel of 0.5 m radius
        // moves at 2 * pi * 0.5 = 3.14 m/s.
        float rim = w->collider()->rpm() * 2 * Mathf::PI / 60 * w->collider()->radius;
        return Run{d.car->forwardSpeed(), rim, d.car->currentGear};
    };
    Run firm = run(0.6f), mud = run(0.1f);
    EXPECT_LT(firm.rimSpeed, firm.speed * 1.15f) << "on firm ground the tyres roll";
    EXPECT_GT(mud.rimSpeed, mud.speed * 1.5f) << "in mud they spin";
    EXPECT_LT(mud.speed, firm.speed * 0.6f);
    EXPECT_GT(mud.speed, 0.5f) << "but the truck still creeps on";
    // On ice the wheels race: the box goes by the road speed and keeps first gear.
    Run ice = run(0.02f);
    EXPECT_GT(ice.rimSpeed, ice.speed * 5);
    EXPECT_EQ(ice.gear, 0);
}
