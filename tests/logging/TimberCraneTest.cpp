// The harvester's crane worked through its own inputs: the joysticks' axes and the levers.
#include <gtest/gtest.h>

#include "engine/input/Input.hpp"
#include "logging/ManipulatorScrollbar.hpp"
#include "logging/TimberTruckManipulator.hpp"
#include "support/TestWorld.hpp"
#include "support/UIKit.hpp"

using namespace th;
using namespace th::test;

namespace {

constexpr double kStep = 0.02;  // one physics step a frame

float Signed(float a) { return a > 180 ? a - 360 : a; }

struct Crane {
    TestWorld w;
    UIKit ui{w};
    TimberTruckManipulator* m;
    Transform *base, *boom, *stick, *head, *top, *bottom;
    ManipulatorScrollbar *boomLever, *stickLever, *jawLever;

    Crane() {
        GameObject* root = w.Create("Harvester");
        m = root->AddComponent<TimberTruckManipulator>();
        auto child = [&](const char* name, Transform* parent, Vector3 at) {
            Transform* t = w.Create(name)->transform();
            t->SetParent(parent, false);
            t->setLocalPosition(at);
            return t;
        };
        base = child("Base", root->transform(), {0, 2, 0});
        boom = child("Boom", base, {0, 1, 0});
        stick = child("Stick", boom, {0, 0, 5});
        head = child("Head", stick, {0, 0, 4.5f});
        top = child("Top", head, {0, 0, 0.4f});
        bottom = child("Bottom", head, {0, 0, -0.4f});
        auto lever = [&](const char* name, float x, const char* axis) {
            Scrollbar* bar = ui.MakeLever(name, {x, 500});
            bar->keyAxis = axis;
            return bar->gameObject()->AddComponent<ManipulatorScrollbar>();
        };
        boomLever = lever("BoomLever", 200, "Lever1");
        stickLever = lever("StickLever", 400, "Lever2");
        jawLever = lever("JawLever", 600, "Lever3");
        m->rotTransform = base;
        m->unit1 = boom;
        m->unit2 = stick;
        m->unit3 = head;
        m->unit4_top = top;
        m->unit4_bottom = bottom;
        m->unit1Scroll = boomLever;
        m->unit2Scroll = stickLever;
        m->unit4Scroll = jawLever;
        w.Step(1, kStep);
    }
    void Hold(const char* axis, float v, double seconds) {
        Input::SimulateAxis(axis, v);
        w.Step(static_cast<int>(seconds / kStep + 0.5), kStep);
        Input::SimulateAxis(axis, 0);
        w.Step(1, kStep);
    }
    float yaw() const { return Signed(base->localEulerAngles().y); }
};

}  // namespace

TEST(TimberCrane, SlewsAtItsRateOutsideTheDeadZoneAndStopsAt120DegreesEitherSide) {
    Crane c;
    c.Hold("RotationStickHor2", 0.6f, 1);
    EXPECT_FLOAT_EQ(c.yaw(), 0);
    c.Hold("RotationStickHor2", -0.55f, 1);
    EXPECT_FLOAT_EQ(c.yaw(), 0);

    c.Hold("RotationStickHor2", 0.8f, 1);
    EXPECT_NEAR(c.yaw(), 20, 0.5);
    c.Hold("RotationStickHor2", 1, 10);
    EXPECT_NEAR(c.yaw(), 120, 1e-3);
    c.Hold("RotationStickHor2", -1, 20);
    EXPECT_NEAR(c.yaw(), -120, 1e-3);

    // Measured from the reference: a reference across 180 degrees holds its range too.
    c.m->rotTransformY = 150;
    c.base->setLocalEulerAngles({0, 150, 0});
    c.Hold("RotationStickHor2", 1, 8);
    EXPECT_NEAR(c.base->localEulerAngles().y, 270, 1e-2);
    c.Hold("RotationStickHor2", 0, 1);  // idle: stays
    EXPECT_NEAR(c.base->localEulerAngles().y, 270, 1e-2);
}

TEST(TimberCrane, TheHeadRollsOnlyWhileTheStickIsPushedMoreSidewaysAndHangsAtItsWorldPitch) {
    Crane c;
    Input::SimulateAxis("RotationHandVer2", 0.9f);
    c.Hold("RotationHandHor2", 0.8f, 1);
    EXPECT_NEAR(Signed(c.head->localEulerAngles().z), 0, 1e-3);
    Input::SimulateAxis("RotationHandVer2", 0.2f);
    c.Hold("RotationHandHor2", 0.8f, 1);
    EXPECT_NEAR(Signed(c.head->localEulerAngles().z), -30, 1);  // right turns it to lower roll angles
    Input::SimulateAxis("RotationHandVer2", 0);
    c.Hold("RotationHandHor2", -1, 2);
    EXPECT_NEAR(Signed(c.head->localEulerAngles().z), 30, 1.5);

    // The boom raised with its lever: the head keeps level in the world.
    c.Hold("Lever1", -1, 3);
    c.w.Step(1, kStep);  // the head follows a step behind the boom
    EXPECT_LT(Signed(c.boom->localEulerAngles().x), -10);
    EXPECT_NEAR(Signed(c.head->eulerAngles().x), 0, 0.1);
}

TEST(TimberCrane, OneLeverWorksBothJawsSymmetricallyAndEachJointKeepsItsRange) {
    Crane c;
    c.Hold("Lever3", -1, 6);  // open
    float t = Signed(c.top->localEulerAngles().x), b = Signed(c.bottom->localEulerAngles().x);
    EXPECT_LT(t, -20);
    EXPECT_GE(t, -30);
    EXPECT_NEAR(b, -t, 1e-3);
    c.Hold("Lever3", 1, 2);  // closing
    EXPECT_GT(Signed(c.top->localEulerAngles().x), t);
    EXPECT_NEAR(Signed(c.bottom->localEulerAngles().x), -Signed(c.top->localEulerAngles().x), 1e-3);

    // The boom only between 69.7 degrees up and its reference, however long the lever is held.
    c.Hold("Lever1", 1, 3);
    EXPECT_NEAR(Signed(c.boom->localEulerAngles().x), 0, 1e-3);
    c.Hold("Lever1", -1, 30);
    float up = Signed(c.boom->localEulerAngles().x);
    EXPECT_LT(up, -60);
    EXPECT_GE(up, -69.7f);

    // The stick folds down past 90 degrees, where its angles read yaw 180, and keeps going.
    c.Hold("Lever2", 1, 20);
    Vector3 e = c.stick->localEulerAngles();
    EXPECT_NEAR(e.y, 180, 1e-2);
    EXPECT_LT(e.x, 80);  // folded reading: more than 100 degrees down
}

TEST(TimberCrane, PoseCommandsSetTheReferencesAndTheSmoothReleaseTakesTheShortWayRound) {
    Crane c;
    c.base->setLocalEulerAngles({0, 40, 0});
    c.m->ReleaseAll();
    EXPECT_NEAR(c.m->unit1def, 44.7f, 1e-2);
    EXPECT_NEAR(c.m->rotTransformY, 40, 1e-2);  // the base stays where it is
    c.m->ReleaseUp();
    EXPECT_NEAR(c.yaw(), 0, 1e-4);
    EXPECT_FLOAT_EQ(c.m->rotTransformY, 0);
    EXPECT_NEAR(c.m->unit4tdef, 30, 1e-2);
    EXPECT_NEAR(c.m->unit4bdef, -4, 1e-2);  // signed: its range is -4..26
    c.Hold("Lever3", -1, 12);             // opened for longer than its travel takes
    EXPECT_NEAR(Signed(c.bottom->localEulerAngles().x), 26, 0.5);
    EXPECT_NEAR(Signed(c.top->localEulerAngles().x), 0, 0.5);

    // Slewed a little to the left and lowered: back to the raised pose the near way.
    c.Hold("RotationStickHor2", -1, 0.5);
    c.Hold("Lever1", 1, 1);  // at its reference: stays
    c.Hold("Lever1", -1, 2);
    ASSERT_LT(c.yaw(), -5);
    float worst = 0;
    c.m->ReleaseSmoothAll();
    for (int i = 0; i < 100; ++i) {
        c.w.Step(1, kStep);
        worst = std::max(worst, std::fabs(c.yaw()));
    }
    EXPECT_LE(worst, 11);
    EXPECT_NEAR(c.yaw(), 0, 1e-3);
    EXPECT_NEAR(Signed(c.boom->localEulerAngles().x), 0, 1e-2);
    EXPECT_NEAR(c.m->unit4tdef, 30, 1e-2);
}
