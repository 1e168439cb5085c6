// The logging truck's grab on the truck itself: its jaws close round a log
// and the boom lifts it in their cradle; opened over the bed, they let it go.
#include <gtest/gtest.h>

#include "logging/LoggingTruckManipulator.hpp"
#include "support/game/DrivingKit.hpp"

using namespace th;
using namespace th::test;

namespace {

LoggingTruckManipulatorScrollbar* NewLever(DrivingKit& k) {
    return k.w.Create("Lever")->AddComponent<LoggingTruckManipulatorScrollbar>();
}
void Hold(LoggingTruckManipulatorScrollbar* lever, float value) {
    lever->pressed = value != 0.5f;
    lever->value = value;
}

}  // namespace

TEST(LoggingCraneGrab, TheJawsCloseUnderALogAndTheBoomLiftsItInTheirCradle) {
    DrivingKit k;
    auto* crane = k.vehicle->GetComponent<LoggingTruckManipulator>();
    ASSERT_NE(crane, nullptr);
    crane->unit1Scroll = NewLever(k);
    crane->unit2Scroll = NewLever(k);
    crane->unit4Scroll = NewLever(k);
    k.Start();
    k.car->canControl = false;

    // A log on a trestle, lying across the open jaws.
    Transform* head = crane->unit3.get();
    Vector3 cradle = head->position() - head->up() * 1.05f;
    GameObject* trestle = k.w.Create("Trestle");
    trestle->transform()->setPosition(cradle - Vector3(0, 0.2f + 0.25f, 0));
    trestle->AddComponent<BoxCollider>()->size = {0.3f, 0.5f, 0.3f};
    GameObject* log = k.w.Create("Log");
    log->setTag("Tree");
    log->setLayer(LayerMask::NameToLayer("Cargo"));
    log->transform()->SetPositionAndRotation(cradle, Quaternion::LookRotation(head->right(), Vector3::up));
    log->AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 4.6f};
    auto* body = log->AddComponent<Rigidbody>();
    body->mass = 250;
    k.Seconds(1);
    float rest = log->transform()->position().y;

    Hold(crane->unit4Scroll.get(), 0);  // close
    k.Seconds(2);
    Hold(crane->unit4Scroll.get(), 0.5f);
    Hold(crane->unit1Scroll.get(), 1);  // boom up
    k.Seconds(3);
    Hold(crane->unit1Scroll.get(), 0.5f);
    k.Seconds(0.5);
    float lifted = log->transform()->position().y;
    EXPECT_GT(lifted, rest + 0.5f);
    EXPECT_LT(Vector3::Distance(log->transform()->position(), head->position()), 1.6f);

    Hold(crane->unit4Scroll.get(), 1);  // open: it drops
    k.Seconds(2);
    EXPECT_LT(log->transform()->position().y, lifted - 0.3f);
}
