// The game's screen prefabs working with the game manager of a small scene.
#include <gtest/gtest.h>

#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "hud/Screens.hpp"
#include "support/game/GameSceneKit.hpp"
#include "core/ObjectPool.hpp"

using namespace th;
using namespace th::test;

namespace {
// The key is held for one step and released for another, so each call counts as one separate
// press.
void press(TestWorld& w, KeyCode k) {
    Input::SimulateKey(k, true);
    w.Step();
    Input::SimulateKey(k, false);
    w.Step();
}
// The click goes through the console's command, and a failure reports the console's own error
// text.
void click(const std::string& path) {
    ConsoleResult r = Console::Execute("click " + path);
    ASSERT_TRUE(r.ok) << r.error;
}
}  // namespace

TEST(Screens, PauseMenuOpensFromItsKeyOrButtonOnlyWhileTheGameRuns) {
    TestWorld w;
    GameSceneKit kit(w);
    w.Add<EventSystem>("EventSystem");
    kit.Start();
    InstantiatePrefab("ui/pause_menu");
    w.StepSeconds(1.2);
    GameObject* panel = Console::FindObject("/PauseMenu")->transform()->Find("Panel")->gameObject();

    press(w, KeyCode::Escape);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0);
    // The fuel is changed during the pause so that a refill on resuming would show.
    PlayerData::SetFuel(20);
    press(w, KeyCode::Escape);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(PlayerData::Fuel(), 20);  // resuming refills nothing

    click("/PauseMenu/PauseButton");
    EXPECT_TRUE(panel->activeSelf());
    click("/PauseMenu/Panel/Card/Resume");
    EXPECT_FALSE(panel->activeSelf());

    // The time scale is already 0 here without the pause menu. Escape must neither open the panel
    // nor set the game running again.
    kit.gm->GameOver();  // an end screen has stopped the game
    press(w, KeyCode::Escape);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0);
}

TEST(Screens, TaskTextAndTutorialPanelsDoWhatTheirButtonsSay) {
    TestWorld w;
    GameSceneKit kit(w);
    w.Add<EventSystem>("EventSystem");
    GameObject* text = InstantiatePrefab("ui/task_text");
    GameObject* tutorial = InstantiatePrefab("ui/tutorial_tow");
    kit.Start();
    w.Step();

    auto* panel = text->GetComponent<TextManager>();
    // An empty text means there is no task to read, so the panel closes instead of showing a blank
    // card.
    panel->ShowText("");
    EXPECT_FALSE(text->activeSelf());
    Time::setTimeScale(0);  // a free-ride task pauses while its text is read
    panel->ShowText("Tow the car\nto the zone");
    EXPECT_TRUE(text->activeSelf());
    EXPECT_EQ(text->transform()->Find("Card/Message")->gameObject()->GetComponent<Text>()->text, "Tow the car\nto the zone");
    press(w, KeyCode::Return);
    EXPECT_FALSE(text->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);

    // The flag is cleared first, so the 1 found later can only come from the button.
    PlayerData::tutorialCompletedTow = 0;
    tutorial->SetActive(true);
    w.Step();
    click("/TutorialTow/Card/GotIt");
    EXPECT_FALSE(tutorial->activeSelf());
    EXPECT_EQ(PlayerData::tutorialCompletedTow, 1);
    EXPECT_TRUE(PlayerPrefs::HasKey("GoldCurrent"));  // saved
}

TEST(Screens, TwoPopupsInOneFrameTakeTwoPoolObjectsAboveThePlayer) {
    TestWorld w;
    GameSceneKit kit(w);
    GameObject* group = kit.pool->transform()->Find("Popup")->gameObject();
    // The kit's own popup is removed at once and the shipped prefab takes its place before the kit
    // starts, so the pool's popups are made from the real prefab.
    DestroyImmediate(group->transform()->GetChild(0)->gameObject());
    InstantiatePrefab("ui/popup", group->transform())->SetActive(false);
    PlayerData::missionLevel = 1;
    GameManager* gm = kit.Start();
    w.Step();
    Transform* player = gm->playerTransform.get();
    player->setPosition({3, 1, 2});
    // The popup belongs 0.2 along the player's own up. With up turned to -x, that gives x = 3 -
    // 0.2 = 2.8 and leaves y at 1, whereas an offset along the world's up would change y instead.
    player->setRotation(Quaternion::Euler(0, 0, 90));  // on its side: its up is world -x

    gm->Popup("Damaged");
    gm->Popup("-30 sec");
    const auto& nodes = kit.pool->groups["Popup"];
    ASSERT_EQ(nodes.size(), 2u);  // the group grew from its template twice
    for (const auto& n : nodes) {
        EXPECT_TRUE(n.active);
        EXPECT_TRUE(n.obj->activeSelf());
        Vector3 p = n.obj->transform()->position();
        EXPECT_NEAR(p.x, 2.8f, 1e-4f);
        EXPECT_NEAR(p.y, 1, 1e-4f);
    }
    // Both popups stand at the same place, so only their identity shows that the second did not
    // take over the first one's object.
    EXPECT_NE(nodes[0].obj.get(), nodes[1].obj.get());
    // This is a little longer than the popups last, so both must have switched themselves off.
    w.StepSeconds(2.1);
    for (const auto& n : nodes) EXPECT_FALSE(n.obj->activeSelf());
}
