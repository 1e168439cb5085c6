// The crane lever and the pitch drive every lever-worked crane shares.
#include <gtest/gtest.h>

#include "engine/input/Input.hpp"
#include "logging/ManipulatorScrollbar.hpp"
#include "logging/PitchDrive.hpp"
#include "support/TestWorld.hpp"
#include "support/UIKit.hpp"

using namespace th;
using namespace th::test;

namespace {

// A one-joint crane: the boom pitches between -30 and 30 while its lever is held.
class OneJointCrane : public LeverCrane {
    TH_COMPONENT(OneJointCrane, LeverCrane)
    Ref<ManipulatorScrollbar> lever;
    Ref<Transform> boom;
    void FixedUpdate() override {
        playSound = false;
        if (lever && lever->pressed) RotateTransform(-30, 30, boom.get(), lever.get(), false);
    }
};
TH_DESCRIBE(OneJointCrane)

constexpr double kStep = 0.02;  // one physics step a frame

float SignedPitch(const Transform* t) {
    float x = t->localEulerAngles().x;
    return x > 180 ? x - 360 : x;
}

struct Rig {
    TestWorld w;
    UIKit ui{w};
    Scrollbar* bar = ui.MakeLever("Boom", {300, 500});  // track y 300..700
    ManipulatorScrollbar* lever = bar->gameObject()->AddComponent<ManipulatorScrollbar>();
    OneJointCrane* crane = w.Add<OneJointCrane>("Crane");
    Transform* boom = w.Create("Boomarm")->transform();
    Rig() {
        crane->lever = lever;
        crane->boom = boom;
        w.Step(1, kStep);
    }
    float pitch() const { return SignedPitch(boom); }
};

}  // namespace

TEST(CraneLever, HeldByAFingerOrAKeyThenSpringsBackAndStopsItsJointAtOnce) {
    Rig r;
    EXPECT_FALSE(r.lever->pressed);
    EXPECT_FLOAT_EQ(r.lever->value, 0.5f);

    // Taken in the middle: pressed, neutral, nothing moves.
    Input::SimulateTouch(0, {300, 500}, true);
    r.w.Step(5, kStep);
    EXPECT_TRUE(r.lever->pressed);
    EXPECT_FLOAT_EQ(r.lever->value, 0.5f);
    EXPECT_FLOAT_EQ(r.pitch(), 0);
    EXPECT_FALSE(r.crane->playSound);

    // Pushed up: the boom rises, the hydraulics are heard.
    Input::SimulateTouch(0, {300, 640}, true);
    r.w.Step(10, kStep);
    EXPECT_GT(r.lever->value, 0.9f);
    float moved = r.pitch();
    EXPECT_GT(moved, 0.5f);
    EXPECT_TRUE(r.crane->playSound);

    // Let go: the handle springs back, the sample stays, the boom stops in the same step.
    Input::SimulateTouch(0, {300, 640}, false);
    r.w.Step(1, kStep);
    EXPECT_FALSE(r.lever->pressed);
    EXPECT_FLOAT_EQ(r.bar->value(), 0.5f);
    EXPECT_GT(r.lever->value, 0.9f);
    float stopped = r.pitch();
    r.w.Step(10, kStep);
    EXPECT_FLOAT_EQ(r.pitch(), stopped);
    EXPECT_FALSE(r.crane->playSound);

    // A key of its axis gives full deflection the other way, and no step acts on the old sample.
    r.bar->keyAxis = "Lever1";
    Input::SimulateKey(KeyCode::F, true);
    r.w.Step(1, kStep);
    EXPECT_TRUE(r.lever->pressed);
    EXPECT_LE(r.pitch(), stopped);
    r.w.Step(10, kStep);
    EXPECT_FLOAT_EQ(r.lever->value, 0.0f);
    EXPECT_LT(r.pitch(), stopped);
    EXPECT_FLOAT_EQ(r.bar->value(), 0.0f);  // the on-screen handle follows the key
    Input::SimulateKey(KeyCode::F, false);
    r.w.Step(1, kStep);  // a lever key lets go at once
    EXPECT_FALSE(r.lever->pressed);
    EXPECT_FLOAT_EQ(r.bar->value(), 0.5f);

    // An analog stick on the axis deflects it in proportion.
    Input::SimulateAxis("Lever1", 0.5f);
    r.w.Step(2, kStep);
    EXPECT_TRUE(r.lever->pressed);
    EXPECT_NEAR(r.lever->value, 0.75f, 1e-4);
    Input::SimulateAxis("Lever1", 0);
    r.w.Step(2, kStep);
    EXPECT_FALSE(r.lever->pressed);

    // Switched off while held: neutral again.
    Input::SimulateKey(KeyCode::R, true);
    r.w.Step(3, kStep);
    ASSERT_TRUE(r.lever->pressed);
    r.bar->gameObject()->SetActive(false);
    EXPECT_FALSE(r.lever->pressed);
    EXPECT_FLOAT_EQ(r.lever->value, 0.5f);
    EXPECT_FLOAT_EQ(r.bar->value(), 0.5f);
    // Shown again with the key still held: pressed anew.
    r.bar->gameObject()->SetActive(true);
    r.w.Step(2, kStep);
    EXPECT_TRUE(r.lever->pressed);
    Input::SimulateKey(KeyCode::R, false);
}

TEST(PitchDrive, ApproachesEachLimitEverMoreSlowlyAndNeverMoreThanTheCapAStep) {
    TestWorld w;
    Transform* unit = w.Create("Unit")->transform();
    struct Case {
        float lever;
        bool invert;
        float limit;
    };
    // Up to 30 (from 0: the slow side), down to -30 (through 360: the slow side too),
    // and the inverted lever sense.
    for (Case c : {Case{1, false, 30}, Case{0, false, -30}, Case{0, true, 30}}) {
        SCOPED_TRACE(c.limit);
        unit->setLocalEulerAngles({0, 0, 0});
        float last = 0, lastStep = 1e9f;
        int steps = 0;
        for (; steps < 20000; ++steps) {
            PitchStep(*unit, -30, 30, c.lever, c.invert, 1, 0.02f);
            float p = SignedPitch(unit);
            float step = std::fabs(p - last);
            ASSERT_LE(step, 0.12f + 1e-4f);
            ASSERT_LE(step, lastStep + 1e-4f);
            ASSERT_LE(std::fabs(p), 30.0f);
            last = p;
            lastStep = step;
            if (step < 1e-3f) break;
        }
        EXPECT_NEAR(last, c.limit, 0.5f);
        EXPECT_LT(lastStep, 0.12f / 10);
    }

    // Held down at its lower limit, or past it, it stays.
    for (float at : {-30.0f, -35.0f}) {
        unit->setLocalEulerAngles({at, 0, 0});
        for (int i = 0; i < 100; ++i) PitchStep(*unit, -30, 30, 0, false, 1, 0.02f);
        EXPECT_NEAR(SignedPitch(unit), at, 1e-3);
    }
    // And from exactly its lower limit it is pushed up, not round the other way.
    unit->setLocalEulerAngles({-30, 0, 0});
    PitchStep(*unit, -30, 30, 1, false, 1, 0.02f);
    EXPECT_NEAR(SignedPitch(unit), -29.88f, 1e-3);

    // The middle does nothing; a unit's yaw and roll are kept.
    unit->setLocalEulerAngles({10, 20, 5});
    EXPECT_FALSE(PitchStep(*unit, -30, 30, 0.5f, false, 1, 0.02f));
    EXPECT_TRUE(PitchStep(*unit, -30, 30, 0.9f, false, 1, 0.02f));
    Vector3 e = unit->localEulerAngles();
    EXPECT_NEAR(e.x, 10.12f, 1e-3);
    EXPECT_NEAR(e.y, 20, 1e-3);
    EXPECT_NEAR(e.z, 5, 1e-3);
}

TEST(PitchDrive, ClampAngleTakesAnglesAsSignedFirst) {
    struct Case {
        float angle, min, max, expected;
    };
    for (Case c : {Case{350, -10, 10, -10}, Case{5, -10, 10, 5}, Case{200, -10, 10, -10}, Case{15, -10, 10, 10},
                   Case{-370, -20, 20, -10}, Case{725, -10, 10, 5}, Case{0, 240, 480, 0}, Case{100, 0, 120, 100}}) {
        EXPECT_FLOAT_EQ(ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle << " in " << c.min << ".." << c.max;
    }
}
