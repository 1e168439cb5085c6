/*
 * Drives a four-wheeled truck on level and sloping ground and checks suspension, motor, brakes and
 * tyre grip. Each test puts a Truck into a new world, sets torque or stiffness on all wheels
 * through Each, lets time pass and then compares body speed, wheel speed or distance moved.
 * Torques stay set until they are changed, so the motor has to be switched off before braking. The
 * grip tests run the same manoeuvre at two stiffness values and compare the outcomes.
 */
#include "support/PhysicsFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// A 10-tonne box on four wheels: 0.5 m radius, 0.4 m of travel sitting at
// half travel, so at rest its centre is 1.2 m above the ground.
struct Truck {
    Rigidbody* body = nullptr;
    // The order matters: tests read index 0 as a front wheel and index 2 as a rear one.
    std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right
    // The wheels are mounted 0.5 m below the centre, hang 0.2 m lower at half travel and have a
    // radius of 0.5 m, which adds up to 1.2.
    static constexpr float kRestHeight = 1.2f;

    // Only raw pointers to objects in the world are kept, so a Truck must not be used after its
    // TestWorld has gone. The wheels are placed in the truck's local space and so follow its
    // rotation.
    Truck(TestWorld& w, Vector3 at, Quaternion rotation = Quaternion::identity) {
        GameObject* g = w.Create("Truck");
        g->transform()->SetPositionAndRotation(at, rotation);
        g->AddComponent<BoxCollider>()->size = {2.4f, 1, 7};
        body = g->AddComponent<Rigidbody>();
        body->mass = 10000;
        for (Vector3 p : {Vector3(-1.2f, -0.5f, 2.8f), Vector3(1.2f, -0.5f, 2.8f), Vector3(-1.2f, -0.5f, -2.8f),
                          Vector3(1.2f, -0.5f, -2.8f)}) {
            GameObject* wg = w.Create("Wheel");
            wg->transform()->SetParent(g->transform(), false);
            wg->transform()->setLocalPosition(p);
            auto* wc = wg->AddComponent<WheelCollider>();
            wc->radius = 0.5f;
            wc->suspensionDistance = 0.4f;
            wc->suspensionSpring = {300000, 30000, 0.5f};
            wc->mass = 100;
            wheels.push_back(wc);
        }
    }
    void Each(const std::function<void(WheelCollider&)>& f) {
        for (WheelCollider* wc : wheels) f(*wc);
    }
    // Signed speed along the truck's nose: negative when it rolls back, and sideways sliding does
    // not count.
    float speed() const { return Vector3::Dot(body->velocity(), body->transform()->forward()); }
};
}  // namespace

TEST(Wheels, TenTonneTruckSettlesAtItsSuspensionsRestHeightWithoutShaking) {
    TestWorld w;
    Ground(w);
    // Starts 0.2 m above rest height, so the suspension has a real drop to damp.
    Truck t(w, {0, 1.4f, 0});
    Seconds(w, 3);
    EXPECT_NEAR(t.body->transform()->position().y, Truck::kRestHeight, 0.01f);
    for (WheelCollider* wc : t.wheels) {
        EXPECT_TRUE(wc->isGrounded());
        // A quarter of the 10000 kg.
        EXPECT_NEAR(wc->sprungMass(), 2500, 1);
        Vector3 p;
        Quaternion q;
        wc->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.5f, 0.01f);  // the wheel's centre one radius above the ground
    }
    // The range over 50 steps shows up a shake that one speed reading could miss at its turning
    // point.
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 50; ++i) {
        Steps(w, 1);
        float y = t.body->transform()->position().y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    EXPECT_LT(highest - lowest, 0.002f);
    EXPECT_LT(t.body->velocity().magnitude(), 0.01f);
}

TEST(Wheels, MotorTorqueDrivesTheTruckAndShiftsItsWeightBack) {
    TestWorld w;
    Ground(w);
    Truck t(w, {0, Truck::kRestHeight, 0});
    Seconds(w, 1);
    t.Each([](WheelCollider& wc) { wc.motorTorque = 4000; });
    Seconds(w, 2);
    // 4 x 4000 N m at 0.5 m pushes 32 kN: about 3.1 m/s^2 with the wheels to spin up.
    EXPECT_NEAR(t.speed(), 6.2f, 0.5f);
    EXPECT_NEAR(t.body->transform()->position().x, 0, 0.01f);  // straight ahead
    // Turns per minute to rim speed in m/s: 120 rpm is 2 turns a second, and 2 * 2 * pi * 0.5 is
    // about 6.28.
    float rim = t.wheels[0]->rpm() / 60 * 2 * Mathf::PI * 0.5f;
    EXPECT_NEAR(rim, t.speed(), 0.1f);  // rolling, not spinning
    WheelHit front, rear;
    ASSERT_TRUE(t.wheels[0]->GetGroundHit(front));
    ASSERT_TRUE(t.wheels[2]->GetGroundHit(rear));
    // A push of 31 kN at ground level, 1.2 m below the centre and with 5.6 m between the axles,
    // would load a rear wheel about 6600 N more than a front one, so 2000 is a loose bound.
    EXPECT_GT(rear.force, front.force + 2000);
    EXPECT_NEAR(front.forwardDir.z, 1, 1e-3f);
}

TEST(Wheels, BrakeTorqueStopsTheTruckAndHoldsIt) {
    TestWorld w;
    Ground(w);
    Truck t(w, {0, Truck::kRestHeight, 0});
    t.Each([](WheelCollider& wc) { wc.motorTorque = 6000; });
    Seconds(w, 2);
    // Without real speed first, the braking checks below would prove nothing.
    ASSERT_GT(t.speed(), 5);
    t.Each([](WheelCollider& wc) {
        wc.motorTorque = 0;
        wc.brakeTorque = 20000;
    });
    Seconds(w, 2.5);
    EXPECT_LT(std::fabs(t.speed()), 0.05f);
    EXPECT_NEAR(t.wheels[0]->rpm(), 0, 0.5f);
    float z = t.body->transform()->position().z;
    Seconds(w, 1);
    EXPECT_NEAR(t.body->transform()->position().z, z, 0.005f);
}

TEST(Wheels, LowSidewaysStiffnessSlidesFurther) {
    // Returns how far the truck slides sideways, along x, after a 5 m/s shove. It faces +z, so the
    // wheels do not roll that way.
    auto slide = [](float stiffness) {
        TestWorld w;
        Ground(w);
        Truck t(w, {0, Truck::kRestHeight, 0});
        Seconds(w, 1);
        // Set every step, as a game does for mud; it must take effect at once.
        t.body->gameObject()->AddComponent<FixedHook>()->fn = [&t, stiffness] {
            t.Each([stiffness](WheelCollider& wc) { wc.sidewaysFriction.stiffness = stiffness; });
        };
        t.body->setVelocity({5, 0, 0});
        Seconds(w, 2);
        return t.body->transform()->position().x;
    };
    float grippy = slide(1), muddy = slide(0.2f);
    EXPECT_GT(grippy, 0.5f);
    EXPECT_LT(grippy, 3);
    // Stopping distance is v * v / (2 * a), so a fifth of the grip could give up to five times the
    // distance; twice is enough to show the effect.
    EXPECT_GT(muddy, 2 * grippy);
}

TEST(Wheels, LowForwardStiffnessSpinsTheWheelsInPlace) {
    // Returns how much faster the rim of the first wheel moves than the truck, in m/s, together
    // with that wheel's forward slip.
    auto spinToSpeed = [](float stiffness) {
        TestWorld w;
        Ground(w);
        Truck t(w, {0, Truck::kRestHeight, 0});
        Seconds(w, 1);
        t.Each([stiffness](WheelCollider& wc) {
            wc.forwardFriction.stiffness = stiffness;
            wc.motorTorque = 8000;
        });
        Seconds(w, 1);
        WheelHit hit;
        // ASSERT_TRUE returns without a value, so it cannot be used in a lambda that returns one.
        EXPECT_TRUE(t.wheels[0]->GetGroundHit(hit));
        return std::make_pair(t.wheels[0]->rpm() / 60 * 2 * Mathf::PI * 0.5f - t.speed(), hit.forwardSlip);
    };
    auto [gripSpin, gripSlip] = spinToSpeed(1);
    auto [mudSpin, mudSlip] = spinToSpeed(0.2f);
    EXPECT_LT(gripSpin, 0.2f);
    EXPECT_GT(mudSpin, 5);
    EXPECT_GT(mudSlip, 0.8f);
    EXPECT_LT(gripSlip, 0.1f);
}

TEST(Wheels, BrakesHoldTheTruckOnASlope) {
    for (bool braked : {true, false}) {
        TestWorld w;
        Quaternion tilt = Quaternion::Euler(-10, 0, 0);  // uphill towards +z
        GameObject* ground = Ground(w);
        ground->transform()->setRotation(tilt);
        // The offset is tilted with the ground, so the truck starts square to the slope and just
        // above rest height.
        Truck t(w, tilt * Vector3(0, Truck::kRestHeight + 0.05f, 0), tilt);
        if (braked) t.Each([](WheelCollider& wc) { wc.brakeTorque = 20000; });
        Seconds(w, 2);
        // Measured only after two seconds, so that settling on the springs does not count as
        // movement.
        Vector3 start = t.body->transform()->position();
        Seconds(w, 3);
        float moved = Vector3::Distance(t.body->transform()->position(), start);
        // The unbraked run shows that the slope really pulls: 9.81 * sin(10 degrees) is about 1.7
        // m/s^2, good for several metres in three seconds.
        if (braked) EXPECT_LT(moved, 0.005f);
        else EXPECT_GT(moved, 1);
    }
}
