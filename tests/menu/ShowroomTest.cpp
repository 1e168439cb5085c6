#include <gtest/gtest.h>

#include "engine/app/Screen.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/UI.hpp"
#include "menu/Showroom.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
float yaw(const Turntable* t) { return t->transform()->eulerAngles().y; }
}  // namespace

TEST(Showroom, TheStandTurnsOnRealTimeAndFollowsAFingerDraggedAcrossTheView) {
    TestWorld w;
    Screen::SetSize(1920, 1080);
    w.Add<EventSystem>("EventSystem");
    GameObject* canvas = w.Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* button = w.Create("Button");  // the left quarter of the screen is interface
    button->transform()->SetParent(canvas->transform(), false);
    auto* rt = button->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {0.25f, 1};
    rt->sizeDelta = {0, 0};
    button->AddComponent<Image>();
    auto* stand = w.Add<Turntable>("Stand");
    stand->degreesPerSecond = 10;
    stand->degreesPerDrag = 180;

    Time::setTimeScale(0);  // a stopped game: the stand turns all the same
    w.StepSeconds(1);
    Time::setTimeScale(1);
    EXPECT_NEAR(yaw(stand), 10, 0.5f);

    // Half the screen's width to the left over the 3D view: a quarter turn.
    float before = yaw(stand);
    for (int i = 0; i <= 10; ++i) {
        Input::SimulateTouch(0, {1400.0f - 96 * i, 500}, true);
        w.Step();
    }
    Input::SimulateTouch(0, {440, 500}, false);
    w.Step();
    EXPECT_NEAR(Mathf::DeltaAngle(before, yaw(stand)), 90, 1.5f);
    before = yaw(stand);
    w.StepSeconds(1);
    EXPECT_NEAR(yaw(stand), before, 0.01f);  // resting a moment after the drag
    w.StepSeconds(1);
    EXPECT_GT(Mathf::DeltaAngle(before, yaw(stand)), 3);

    // A drag that starts on the interface is the interface's.
    before = yaw(stand);
    for (int i = 0; i <= 10; ++i) {
        Input::SimulateTouch(1, {200.0f + 96 * i, 500}, true);
        w.Step();
    }
    Input::SimulateTouch(1, {1160, 500}, false);
    w.Step();
    EXPECT_LT(std::fabs(Mathf::DeltaAngle(before, yaw(stand))), 3);  // only its own slow turn
    Screen::SetSize(1280, 720);
}

TEST(Showroom, AModelOfAMissingPrefabIsLeftOutWithAnError) {
    TestWorld w;
    GameObject* g = w.Create("Showroom");
    g->SetActive(false);
    g->AddComponent<ShowroomModel>()->prefab = "vehicles/no_such_vehicle";
    g->SetActive(true);
    EXPECT_FALSE(g->GetComponent<ShowroomModel>()->model);
    EXPECT_EQ(g->transform()->childCount(), 0);
    EXPECT_TRUE(TestWorld::LogContains("ShowroomModel: "));
}
