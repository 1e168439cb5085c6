// What the driver's controls and the game's switches do to a vehicle: the
// engine key, gears, the steering input sources, control being taken away,
// and the frame work that runs every second frame.
#include "support/VehicleFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// Each test gets a fresh truck from SetUp. The ground is laid before the spawn so that the
// settling time has something to settle the truck on, and a test then starts from a truck at rest
// with its engine running.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        d.Ground();
        d.Spawn("logging_truck");
        d.Settle();
    }
    // Wheel 0 is a steered front wheel and stands for the pair; wheel 2 sits on a rear axle.
    // Steering input of 1 gives a positive angle in degrees.
    float frontSteer() const { return d.car->wheels()[0]->collider()->steerAngle; }
    EngineSound& sound() const { return *d.vehicle->GetComponent<EngineSound>(); }
    Drive d;
};
}  // namespace

TEST_F(Controls, EngineToggleStopsTheEngineAndStartsItAgainAfterItsStartUp) {
    ASSERT_TRUE(d.car->engineRunning);
    EXPECT_TRUE(sound().loopsPlaying());

    d.car->KillOrStartEngine();
    EXPECT_FALSE(d.car->engineRunning);
    d.Throttle(1);
    // The same two seconds of full throttle come again after the restart, where the speed has to
    // pass 5, so a limit of 0.5 tells a dead engine from a live one.
    Seconds(d.w, 2);
    EXPECT_LT(d.car->speed, 0.5f) << "a dead engine drives nothing";
    EXPECT_FALSE(sound().loopsPlaying());

    d.car->KillOrStartEngine();
    EXPECT_TRUE(d.car->engineStarting());
    EXPECT_FALSE(d.car->engineRunning);
    EXPECT_TRUE(sound().oneShotPlaying()) << "the starter is heard";
    // The waits are shares of startTime: 0.5, then 0.4, then 0.2. At 0.9 the engine must still be
    // cranking and at 1.1 it must run. Had the press at 0.5 begun the start-up afresh, only 0.6 of
    // it would be over at the last check and engineRunning would still be false; had it cancelled
    // the start-up, engineStarting would be false at once.
    Seconds(d.w, d.car->engine.startTime * 0.5);
    d.car->KillOrStartEngine();  // pressed again while it cranks: ignored
    EXPECT_TRUE(d.car->engineStarting());
    Seconds(d.w, d.car->engine.startTime * 0.4);
    EXPECT_FALSE(d.car->engineRunning) << "still cranking";

    Seconds(d.w, d.car->engine.startTime * 0.2);
    EXPECT_TRUE(d.car->engineRunning);
    EXPECT_FALSE(d.car->engineStarting());
    // The throttle is still at 1 from the dead-engine part, so the truck pulls away as soon as the
    // engine catches.
    Seconds(d.w, 2);
    EXPECT_GT(d.car->speed, 5) << "and it drives";
    EXPECT_TRUE(sound().loopsPlaying());

    d.car->KillOrStartEngine();
    EXPECT_FALSE(d.car->engineRunning) << "the next press stops it";
}

TEST_F(Controls, EngineSoundRisesWithTheRevs) {
    Seconds(d.w, 0.2);
    // Both values are read before the pedal goes down. The checks compare against them, so they do
    // not depend on the pitch or volume a vehicle has at idle.
    float idle = sound().pitch, idleLoad = sound().highVolume;
    d.Throttle(1);
    Seconds(d.w, 4);
    EXPECT_GT(sound().pitch, idle + 0.2f);
    EXPECT_GT(sound().highVolume, idleLoad + 0.2f) << "the loaded sound comes in";
}

TEST_F(Controls, ExhaustSmokesHarderWithTheThrottleAndStopsWithTheEngine) {
    // Entry 0 of exhaustParticles is the exhaust itself. The entries after it are the mud emitters
    // at the wheels, which do not follow the throttle test below.
    ParticleSystem& smoke = *d.car->exhaustParticles[0];
    ASSERT_TRUE(smoke.isEmitting());
    float idle = smoke.emission.rateOverTime;
    d.Throttle(1);
    Seconds(d.w, 2);
    EXPECT_GT(smoke.emission.rateOverTime, idle * 3);
    EXPECT_GT(smoke.particleCount(), 10);
    d.car->KillOrStartEngine();
    // One step is enough because the exhaust is handled on each physics step and not in the frame
    // work that skips every second frame.
    Steps(d.w, 1);
    EXPECT_FALSE(smoke.isEmitting());
}

TEST_F(Controls, ChangeGearTakesTheShiftTimeWithoutDrive) {
    // With the automatic box left on, it would pick gears itself and could undo the ones asked for
    // here.
    d.car->automaticGear = false;
    d.Throttle(1);
    Seconds(d.w, 2);
    float before = d.car->speed;
    d.car->ChangeGear(2);
    EXPECT_TRUE(d.car->changingGear);
    // 0.8 of the shift time leaves the change under way, and 0.4 more makes 1.2, which is past its
    // end. Until then currentGear keeps the old index, 0. The throttle stays at 1 throughout, so a
    // speed that hardly rises shows that the drive is cut during the change.
    Seconds(d.w, d.car->gearbox.shiftTime * 0.8);
    EXPECT_TRUE(d.car->changingGear);
    EXPECT_EQ(d.car->currentGear, 0);
    EXPECT_LT(d.car->speed, before + 0.5f) << "no drive while the gear changes";
    Seconds(d.w, d.car->gearbox.shiftTime * 0.4);
    EXPECT_FALSE(d.car->changingGear);
    EXPECT_EQ(d.car->currentGear, 2);

    d.car->ChangeGear(9);  // past the top: the top gear
    Seconds(d.w, d.car->gearbox.shiftTime * 1.2);
    // Gears are counted from zero, so the top one is gearCount() - 1. A request past it is clamped
    // instead of being refused.
    EXPECT_EQ(d.car->currentGear, d.car->gearbox.gearCount() - 1);

    d.Throttle(0);
    d.car->handbrakeInput = true;
    Seconds(d.w, 6);
    // Gear -1 asks for reverse, and reversing() reports it once the shift time has passed. The
    // truck has had its gas off for six seconds by then, so it is not asked to reverse at speed.
    d.car->ChangeGear(-1);
    Seconds(d.w, d.car->gearbox.shiftTime * 1.2);
    EXPECT_TRUE(d.car->reversing());
    d.Throttle(1);  // with the manual box the gas pedal drives whichever way the gear goes
    Seconds(d.w, 3);
    EXPECT_LT(d.car->forwardSpeed(), -1);
}

TEST_F(Controls, SteeringComesFromTheChosenSource) {
    // In each case the sources that are not chosen pull another way than the expected result. With
    // the on-screen wheel chosen at -1, for instance, keys give 1 and tilt 0.5, so steering taken
    // from either would come out with the wrong sign. The last case puts keys and wheel at full
    // lock and tilt at 0.02, which has to count as level.
    struct Case {
        const char* name;
        bool wheel, tilt;
        float keys, steeringWheel, tilted;  // the three sources at once
        float expected;                     // sign of the front wheels' angle
    } cases[] = {
        {"keys or joystick", false, false, 1, -1, -0.5f, 1},
        {"on-screen wheel", true, false, 1, -1, 0.5f, -1},
        {"tilt", false, true, -1, -1, 0.5f, 1},
        {"tilt held level", false, true, 1, 1, 0.02f, 0},
    };
    for (const Case& c : cases) {
        d.car->useSteeringWheel = c.wheel;
        d.car->useAccelerometerForSteering = c.tilt;
        Input::SetVirtualAxis("Horizontal", c.keys);
        Input::SetVirtualAxis("SteeringWheel", c.steeringWheel);
        Input::SetVirtualAxis("Tilt", c.tilted);
        // The truck is not spawned again between cases, so its wheels start from the angle the
        // last case left. The wait lets them swing across to the other side.
        Seconds(d.w, 1.5);
        float angle = frontSteer();
        // Multiplying by the expected sign lets one limit serve both directions: an angle of -30
        // with an expected -1 gives 30, which is past 20.
        if (c.expected == 0) EXPECT_NEAR(angle, 0, 0.1f) << c.name;
        else EXPECT_GT(angle * c.expected, 20) << c.name << ": " << angle;
        EXPECT_EQ(d.car->wheels()[2]->collider()->steerAngle, 0) << "the rear axles do not steer";
    }
}

TEST_F(Controls, SteeringLocksLessAtSpeed) {
    d.Steer(1);
    Seconds(d.w, 1.5);
    float standing = frontSteer();
    // Full lock at a standstill is the reference. The wheels are put straight again before the run
    // so that the truck gathers its speed in a line.
    d.Steer(0);
    d.Throttle(1);
    ASSERT_TRUE(d.RunUntilSpeed(45, 15));
    d.Steer(1);
    Seconds(d.w, 0.6);
    EXPECT_NEAR(standing, d.car->steering.maxSteerAngle, 0.5f);
    // The lock shrinks as the speed grows but levels off at highSpeedSteerAngle, so the angle must
    // lie below half the standing lock and not far under that floor.
    EXPECT_LT(frontSteer(), standing * 0.5f);
    EXPECT_GT(frontSteer(), d.car->steering.highSpeedSteerAngle * 0.9f);
}

TEST_F(Controls, WithoutControlThePlayersInputIsIgnoredAndTheVehicleHolds) {
    d.car->canControl = false;
    d.Throttle(1);
    d.Steer(1);
    Seconds(d.w, 3);
    EXPECT_LT(d.car->speed, 0.3f);
    EXPECT_NEAR(frontSteer(), 0, 0.01f);
    // Gas and steering are still held from before, so giving control back is the sole change
    // between the part that holds still and the part that drives.
    d.car->canControl = true;
    Seconds(d.w, 3);
    EXPECT_GT(d.car->speed, 5);
}

TEST_F(Controls, DisabledControllerParksTheVehicleOnItsBrakes) {
    d.Throttle(1);
    ASSERT_TRUE(d.RunUntilSpeed(20, 10));
    // The gas is still down and the truck is moving when the controller goes off, so it has to be
    // stopped by what disabling it leaves behind.
    d.car->setEnabled(false);
    Seconds(d.w, 5);
    // Read from the rigid body, so that the check does not rest on a speed field of the controller
    // that was just switched off.
    EXPECT_LT(d.car->body()->velocity().magnitude(), 0.1f);
    EXPECT_FALSE(sound().loopsPlaying()) << "a parked vehicle is quiet";
    // A torque left over from the held gas pedal would go on working against the brakes.
    for (VehicleWheel* w : d.car->wheels()) EXPECT_EQ(w->collider()->motorTorque, 0);
}

// The frame work (input, gears, lights, the righting check, wheel meshes,
// sound) runs on every second frame, counted in k; the physics step on each.
TEST_F(Controls, FrameWorkRunsEverySecondFrame) {
    int checks = 0, steps = 0;
    // The hook is given one step's time although it is called on every second step, so the times
    // it adds up come to half of what has passed: 20 steps bring 10 calls.
    VehicleHooks::resetCheck = [&](VehicleController& c, float dt) {
        EXPECT_EQ(&c, d.car);
        EXPECT_FLOAT_EQ(dt, static_cast<float>(kStep)) << "one frame's time";
        ++checks;
    };
    VehicleHooks::afterExhaust = [&](VehicleController&) { ++steps; };
    // An even number of steps holds the same number of working and idle frames whichever comes
    // first, so the count of 10 does not depend on the value of k at the start. k is back at its
    // old value after 20 steps and differs after one more.
    int k0 = d.car->k;
    Steps(d.w, 20);
    EXPECT_EQ(checks, 10);
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(d.car->k, k0);
    Steps(d.w, 1);
    EXPECT_NE(d.car->k, k0);
}

TEST(DrivetrainParts, TorqueCurveAndSteeringAngleBetweenTheirPoints) {
    Engine e;
    // Between two points the share is interpolated: 1250 lies halfway from 1000 to 1500, so it
    // gets (0.6 + 1.0) / 2 = 0.8. Below the first point the first share holds, and above maxRpm
    // the engine gives nothing.
    e.torqueCurve = {{1000, 0.6f}, {1500, 1.0f}, {2000, 0.8f}};
    e.maxRpm = 2000;
    struct Case {
        float rpm, share;
    } torque[] = {{500, 0.6f}, {1000, 0.6f}, {1250, 0.8f}, {1500, 1}, {1750, 0.9f}, {2000, 0.8f}, {2100, 0}};
    for (const Case& c : torque) EXPECT_NEAR(e.TorqueShare(c.rpm), c.share, 1e-4f) << c.rpm << " rpm";

    Steering s;
    s.maxSteerAngle = 30;
    s.highSpeedSteerAngle = 10;
    s.highSpeed = 60;
    // The angle falls in a straight line from 30 at rest to 10 at highSpeed and stays there. At 30
    // of 60 it is 30 - 20 * 0.5 = 20. The size of the speed counts, not its sign.
    EXPECT_FLOAT_EQ(s.AngleAt(0), 30);
    EXPECT_FLOAT_EQ(s.AngleAt(30), 20);
    EXPECT_FLOAT_EQ(s.AngleAt(-30), 20) << "backwards as forwards";
    EXPECT_FLOAT_EQ(s.AngleAt(200), 10);

    Gearbox g;
    g.ratios = {3, 1};
    g.finalDrive = 4;
    g.reverseRatio = 3.5f;
    // A gear's ratio is multiplied by the final drive: 3 * 4 = 12. Gear 5 is clamped to the last
    // entry, 1 * 4 = 4. Reverse disregards the gear index and is negative, -(3.5 * 4) = -14, which
    // is what turns the wheels backwards.
    EXPECT_FLOAT_EQ(g.Ratio(0, false), 12);
    EXPECT_FLOAT_EQ(g.Ratio(5, false), 4) << "past the top: the top gear";
    EXPECT_FLOAT_EQ(g.Ratio(1, true), -14);
}

// A truck knocked into a 25 degree slide on ice: the helper (the steering
// upgrade) straightens it out quickly, the bare tyres slowly.
TEST(SteerHelper, TakesASlideOutMuchFasterThanTheTyresAlone) {
    // Gives the degrees left between the direction of travel and the nose, 0.4 s after the knock.
    // Each run has its own Drive, so the two differ in the helper's strength alone.
    auto slideAfter = [](float strength) {
        Drive d;
        d.Ground(0.1f);
        d.Spawn("logging_truck");
        d.Settle();
        d.car->steerHelperStrength = strength;
        d.Throttle(1);
        // EXPECT and not ASSERT, because a gtest ASSERT needs a function that returns void and
        // this one returns the angle.
        EXPECT_TRUE(d.RunUntilSpeed(30, 30));
        d.Throttle(0);
        Rigidbody& body = *d.car->body();
        // The velocity is turned and the body is not: the truck keeps its speed and its heading
        // but now travels 25 degrees off its nose.
        body.setVelocity(Quaternion::AngleAxis(25, Vector3::up) * body.velocity());
        Seconds(d.w, 0.4);
        // Drops the vertical part, so that bobbing on the springs does not count as slide.
        Vector3 v = Vector3::ProjectOnPlane(body.velocity(), Vector3::up);
        return Vector3::Angle(v, d.vehicle->transform()->forward());
    };
    float bare = slideAfter(0), helped = slideAfter(1);
    EXPECT_GT(bare, 12) << "ice gives the tyres little to straighten it with";
    EXPECT_LT(helped, bare * 0.5f) << bare << " deg of slide left without the helper, " << helped << " with";
}

// One side on ice, the other on gravel.
TEST(Differential, ALockedDifferentialPullsOffWithOneSideOnIce) {
    // The ground is built by hand here because Ground() takes one friction for the whole field.
    auto pull = [](bool locked) {
        Drive d;
        for (float side : {-1.0f, 1.0f}) {  // ice under the left wheels, grip under the right
            GameObject* g = d.w.Create(side < 0 ? "Ice" : "Gravel");
            // Each slab is centred 250 m out and is 10 * 50 = 500 m wide, so the two meet at x =
            // 0, under the middle of the truck.
            g->transform()->setPosition({side * 250, 0, 0});
            g->transform()->setLocalScale({50, 1, 200});
            auto* m = g->AddComponent<MeshCollider>();
            m->sharedMesh = Primitives::Plane(10);
            m->material.dynamicFriction = side < 0 ? 0.03f : 0.6f;
        }
        d.Spawn("logging_truck");
        d.Settle();
        d.car->differential.locked = locked;
        d.Throttle(1);
        Seconds(d.w, 4);
        return d.car->forwardSpeed();
    };
    float open = pull(false), locked = pull(true);
    EXPECT_LT(open, 3) << "the open one spins its wheels on the ice";
    EXPECT_GT(locked, open * 2) << "the locked one drives through the wheels that grip";
}
