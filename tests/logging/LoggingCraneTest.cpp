// The logging truck's crane: frame-paced, still while paused, a base and head
// turned by the slightest deflection, a boom that takes the eased step whole,
// and its own sound that follows the motion frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/input/Input.hpp"
#include "logging/LoggingTruckManipulator.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using namespace th::test;

namespace {
float Signed360(float a) { return a > 180 ? a - 360 : a; }

constexpr double kFrame = 1.0 / 60;

// The crane's chain as the truck carries it: base, boom, stick, head, two jaws.
struct Crane {
    explicit Crane(TestWorld& w) : w(w) {
        Time::setTimeScale(1);
        GameObject* truck = w.Create("Truck");
        crane = truck->AddComponent<LoggingTruckManipulator>();
        auto joint = [&](const char* name, Transform* parent, Vector3 at, float pitch = 0) {
            GameObject* g = w.Create(name);
            g->transform()->SetParent(parent, false);
            g->transform()->setLocalPosition(at);
            g->transform()->setLocalEulerAngles({pitch, 0, 0});
            return g->transform();
        };
        crane->rotTransform = joint("Base", truck->transform(), {0, 2.4f, 0.45f});
        crane->unit1 = joint("Boom", crane->rotTransform.get(), {0, 0.3f, 0}, -20);
        crane->unit2 = joint("Stick", crane->unit1.get(), {0, 0, -3.8f}, 60);
        crane->unit3 = joint("Head", crane->unit2.get(), {0, 0, -3.2f});
        crane->unit4_top = joint("JawTop", crane->unit3.get(), {0, -0.3f, 0.2f}, 0);
        crane->unit4_bottom = joint("JawBottom", crane->unit3.get(), {0, -0.3f, -0.2f}, 0);
        for (auto* lever : {&crane->unit1Scroll, &crane->unit2Scroll, &crane->unit4Scroll})
            *lever = w.Create("Lever")->AddComponent<LoggingTruckManipulatorScrollbar>();
        sound = truck->AddComponent<AudioSource>();
        sound->clip = AudioClip::Create("hydraulic", 1, 8000, std::vector<int16_t>(8000, 1000));
        sound->loop = true;
        crane->hydSound = sound;
        w.Step(1, kFrame);  // the first frame takes the references
    }
    ~Crane() {
        for (const char* a : {"RotationStickHor3", "RotationHandHor3"}) Input::SimulateAxis(a, 0);
    }
    static void Hold(LoggingTruckManipulatorScrollbar* lever, float value) {
        lever->pressed = value != 0.5f;
        lever->value = value;
    }
    float BaseYaw() const { return crane->rotTransform->localEulerAngles().y; }
    float BoomPitch() const { return crane->unit1->localEulerAngles().x; }

    TestWorld& w;
    LoggingTruckManipulator* crane = nullptr;
    AudioSource* sound = nullptr;
};

}  // namespace

TEST(LoggingCrane, NothingMovesWhilePausedAndTheSoundIsLeftAsItWas) {
    TestWorld w;
    Crane c(w);
    Input::SimulateAxis("RotationStickHor3", 1);
    Crane::Hold(c.crane->unit1Scroll.get(), 0);
    w.Step(2, kFrame);
    ASSERT_TRUE(c.sound->isPlaying());
    Vector3 base = c.crane->rotTransform->localEulerAngles(), boom = c.crane->unit1->localEulerAngles();
    Time::setTimeScale(0.04f);
    w.Step(30, kFrame);
    EXPECT_EQ(c.crane->rotTransform->localEulerAngles(), base);
    EXPECT_EQ(c.crane->unit1->localEulerAngles(), boom);
    EXPECT_TRUE(c.sound->isPlaying());
    Time::setTimeScale(1);
}

TEST(LoggingCrane, TheSlightestDeflectionSlewsTheBaseRoundAFullCircle) {
    TestWorld w;
    Crane c(w);
    Input::SimulateAxis("RotationStickHor3", 0.02f);
    w.Step(1, kFrame);
    w.Step(1, kFrame);
    EXPECT_GT(c.BaseYaw(), 0.2f);
    // 30 degrees a second, with no stop: past a full turn in 13 s.
    float turned = 0, last = c.BaseYaw();
    for (int i = 0; i < 13 * 60; ++i) {
        w.Step(1, kFrame);
        float y = c.BaseYaw();
        turned += std::fmod(y - last + 540.0f, 360.0f) - 180.0f;
        last = y;
    }
    EXPECT_GT(turned, 360);
    EXPECT_NEAR(turned / 13, 30, 1.5);
}

TEST(LoggingCrane, TheBoomTakesTheWholeEasedStepAndStaysInItsRange) {
    TestWorld w;
    Crane c(w);
    c.crane->sensitivity = 1;
    Crane::Hold(c.crane->unit1Scroll.get(), 1);  // up, towards the start pose + 30
    float before = Signed360(c.BoomPitch());
    w.Step(1, kFrame);
    float after = Signed360(c.BoomPitch());
    // Built 20 degrees down (a pitch that reads 340): it may rise to 10 degrees up, across 0.
    EXPECT_NEAR(c.crane->unit1def, 370, 1e-3);
    float limit = 10;
    // One frame of Lerp towards the limit, well over the harvester's 0.12 degree cap.
    EXPECT_NEAR(after - before, (limit - before) * kFrame, 0.05);
    EXPECT_GT(after - before, 0.12f);
    w.Step(600, kFrame);
    EXPECT_LE(Signed360(c.BoomPitch()), limit + 1e-3f);
    EXPECT_GT(Signed360(c.BoomPitch()), limit - 0.1f);
}

TEST(LoggingCrane, TheSoundStartsWithTheFirstMovingFrameAndStopsInTheFirstStillOne) {
    TestWorld w;
    Crane c(w);
    EXPECT_FALSE(c.sound->isPlaying());
    Crane::Hold(c.crane->unit4Scroll.get(), 0);  // close the jaws
    w.Step(1, kFrame);
    EXPECT_TRUE(c.sound->isPlaying());
    w.Step(5, kFrame);
    EXPECT_TRUE(c.sound->isPlaying());
    Crane::Hold(c.crane->unit4Scroll.get(), 0.5f);
    w.Step(1, kFrame);
    EXPECT_FALSE(c.sound->isPlaying());
    Input::SimulateAxis("RotationHandHor3", -1);  // the head turning is motion too
    w.Step(2, kFrame);
    EXPECT_TRUE(c.sound->isPlaying());
}
