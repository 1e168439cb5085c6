/*
 * Plays missions and free rides to a win or a loss in a small built scene, and checks the money,
 * the unlocked missions, the clock, the screens and the sound. The missions are won through the
 * task list, either by counting logs up to the goal or by completing the mission directly, while a
 * loss comes from the player's car entering a trigger volume. Mission numbers, money and the time
 * scale are static, so a test sets them before the scene starts and takes the money as a baseline
 * afterwards. The last two tests use a menu built in code to check which level buttons open and
 * which vehicle names are accepted.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/GameOver.hpp"
#include "engine/physics/Physics.hpp"
#include "menu/MenuController.hpp"
#include "support/game/GameSceneKit.hpp"
#include "core/CarView.hpp"

using namespace th;
using namespace th::test;

namespace {
// The shared source is playing `name` (a one-shot, looked up last).
bool playing(GameSceneKit& kit, const char* name) {
    // The clip is static and may be null, so it is tested before its name is read. A source that
    // has stopped counts as not playing even if the clip is still set.
    return kit.audio->source->isPlaying() && AudioManager::currentClip && AudioManager::currentClip->name == name;
}
}  // namespace

TEST(LevelFlow, MissionWonStopsTimePaysOnceAndUnlocksAtMostOneMissionUpToThirty) {
    // Winning mission 3 with 3 as the highest opens 4. Replaying mission 2 with 5 open leaves 5,
    // and mission 30 opens nothing, because 30 is the last.
    struct Case {
        int mission, highest, expectedHighest;
    } cases[] = {{3, 3, 4}, {2, 5, 5}, {30, 30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Str("mission ", c.mission, ", highest ", c.highest));
        TestWorld w;
        GameSceneKit kit(w);
        PlayerData::missionLevel = c.mission;
        PlayerData::highestLevel = c.highest;
        kit.SaveState();
        GameManager* gm = kit.Start();
        w.StepSeconds(1.5);  // playing
        // Read after the start, so the sums below measure what the win pays and not what starting
        // the level did to the money.
        int gold = PlayerData::Gold();

        kit.tasks->IncrementItem(ItemType::LogInCart, 1);
        // One log of two is short of the goal, so the clock must still run. This ties the stop
        // below to the second log.
        EXPECT_EQ(Time::timeScale(), 1);
        kit.tasks->IncrementItem(ItemType::LogInCart, 1);  // the goal: two logs
        EXPECT_EQ(Time::timeScale(), 0);
        // The reward grows with the mission: 300 for mission 3, 200 for mission 2, 3000 for
        // mission 30.
        EXPECT_EQ(PlayerData::Gold(), gold + 100 * c.mission);
        EXPECT_EQ(PlayerData::highestLevel, c.expectedHighest);
        // Checked with no step in between, so the stored money must be up to date by the time
        // IncrementItem returns.
        EXPECT_EQ(PlayerPrefs::GetInt("GoldCurrent"), PlayerData::Gold());  // saved
        EXPECT_TRUE(kit.winMenu->gameObject()->activeSelf());
        EXPECT_EQ(kit.winMenu->reward, 100 * c.mission);
        EXPECT_TRUE(playing(kit, "win"));
        for (const char* hidden : {"gameGUI", "commonGUI", "towGUI", "loggingTruckCarGUI"})
            EXPECT_FALSE(kit.Shown(hidden)) << hidden;

        // The goal met again (a third log in the same moment) pays nothing more.
        kit.tasks->IncrementItem(ItemType::LogInCart, 1);
        // In mission 3 a second payment would show here as 600 above the baseline instead of 300.
        EXPECT_EQ(PlayerData::Gold(), gold + 100 * c.mission);

        // The finish trigger's completion on top: the manager's handler has unlocked already.
        kit.tasks->CompleteMission();
        // For the first case the highest mission is 4 by now, and a second unlock would make it 5.
        EXPECT_EQ(PlayerData::highestLevel, c.expectedHighest);
        EXPECT_EQ(PlayerData::Gold(), gold + 100 * c.mission);
        (void)gm;
    }
}

// Here no log is counted: CompleteMission alone has to lead to the unlock, the payment and the win
// screen, which the test above reaches through the goal first.
TEST(LevelFlow, FinishTriggerCompletionUnlocksOnceThroughTheWinHandler) {
    TestWorld w;
    GameSceneKit kit(w);
    // Mission and highest are equal, so this is the newest mission and the win must open one more:
    // 7 becomes 8, and the reward is 7 times 100.
    PlayerData::missionLevel = PlayerData::highestLevel = 7;
    kit.SaveState();
    kit.Start();
    w.Step();
    int gold = PlayerData::Gold();
    kit.tasks->CompleteMission();
    EXPECT_EQ(PlayerData::highestLevel, 8);
    EXPECT_EQ(PlayerData::Gold(), gold + 700);
    EXPECT_TRUE(kit.winMenu->gameObject()->activeSelf());
    EXPECT_FALSE(kit.Shown("commonGUI"));
}

TEST(LevelFlow, FreeRideTaskCompletedPaysTheRunningTasksRewardBehindItsScreen) {
    TestWorld w;
    GameSceneKit kit(w);
    PlayerData::SetGameRegime(GameRegime::Free);
    kit.pd->playerCars[0]->current = true;
    // Stands in for the real free ride and has to be in the scene before Start, which is expected
    // to link to it. Its two events are raised by hand below, so no task has to be driven.
    auto* freeRide = w.Add<FakeFreeRide>("FreeRide");
    freeRide->task.reward = 250;
    freeRide->running = true;
    kit.SaveState();
    GameManager* gm = kit.Start();
    // The whole list is compared, so a link to anything besides the free ride, or a second link to
    // it, fails too.
    EXPECT_EQ(linkCalls(), (std::vector<std::string>{"free ride"}));
    w.Step();
    int gold = PlayerData::Gold();
    freeRide->completed.Invoke();
    EXPECT_EQ(PlayerData::Gold(), gold + 250);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(kit.taskCompletionMenu->gameObject()->activeSelf());
    EXPECT_EQ(kit.taskCompletionMenu->reward, 250);
    // The two end screens are separate: a finished free ride task must not bring up the mission's
    // win screen.
    EXPECT_FALSE(kit.winMenu->gameObject()->activeSelf());
    // Raised again while the task is still set: paid once. The next task pays again.
    freeRide->completed.Invoke();
    EXPECT_EQ(PlayerData::Gold(), gold + 250);
    // The started event makes the payment due again. Without it the third completion would be
    // ignored like the second; with it the total becomes 250 + 250 = 500.
    freeRide->started.Invoke();
    freeRide->completed.Invoke();
    EXPECT_EQ(PlayerData::Gold(), gold + 500);
    (void)gm;
}

TEST(LevelFlow, PlayerDrivingIntoAGameOverVolumeLosesTheLevelOnce) {
    TestWorld w;
    GameSceneKit kit(w);
    PlayerData::missionLevel = 1;
    kit.SaveState();
    GameManager* gm = kit.Start();
    w.StepSeconds(1.5);

    auto* body = kit.vehicles[CarType::LoggingTruck].car->GetComponent<Rigidbody>();
    // The body must be moved by the physics for the velocity to carry it along z into the volume.
    body->isKinematic = false;
    body->setVelocity({0, 0, 10});
    GameObject* cliff = w.Create("Cliff");
    cliff->transform()->setPosition({10, 0, 8});
    cliff->AddComponent<BoxCollider>()->isTrigger = true;
    // Centred on z = 8 with a depth of 2, the volume spans z 7 to 9, and its width of 6 spans x 7
    // to 13.
    cliff->GetComponent<BoxCollider>()->size = {6, 4, 2};
    cliff->AddComponent<GameOver>();
    // An untagged body passing through changes nothing.
    GameObject* deer = w.Create("Deer");
    deer->transform()->setPosition({10, 0, 8});
    deer->AddComponent<SphereCollider>();
    // Without gravity the deer stays at height 0, inside the volume, instead of falling out before
    // the check.
    deer->AddComponent<Rigidbody>()->useGravity = false;

    int gold = PlayerData::Gold();
    // A save still waiting from the start would otherwise be written later and change the file
    // time, which would look like a save made by losing.
    SaveStore::Flush();
    auto saved = std::filesystem::last_write_time(kit.pd->saveFilePath());
    int raised = 0;
    bool screenShownFirst = false, failHeardFirst = false;
    // The handler notes what is true at the moment the event is raised, since the order cannot be
    // told afterwards: the lose screen is up already, the fail sound has not begun.
    gm->YouLose.Add([&] {
        ++raised;
        screenShownFirst = kit.Shown("lose_screen");
        failHeardFirst = playing(kit, "fail");
    });
    w.StepSeconds(0.3);
    // At 10 units per second the car has covered about 3 units after 0.3 s and is still short of
    // the volume. The next second takes it in.
    EXPECT_EQ(raised, 0);  // the deer
    w.StepSeconds(1);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(screenShownFirst);
    EXPECT_FALSE(failHeardFirst);
    EXPECT_TRUE(playing(kit, "fail"));
    for (const char* hidden : {"gameGUI", "commonGUI", "towGUI", "loggingTruckCarGUI"})
        EXPECT_FALSE(kit.Shown(hidden)) << hidden;
    EXPECT_EQ(PlayerData::Gold(), gold);
    SaveStore::Flush();
    // Losing leaves the save file untouched: after a flush its write time is the one noted before
    // the crash.
    EXPECT_EQ(std::filesystem::last_write_time(kit.pd->saveFilePath()), saved);
    w.StepSeconds(2);
    EXPECT_EQ(raised, 1);  // physics stands still with the game
}

TEST(LevelFlow, RewardCountsUpOnRealTimeOncePerFrame) {
    TestWorld w;
    GameSceneKit kit(w);
    kit.Start();
    w.Step();
    // Showing the screen stops game time, so a count driven by scaled time would stay at 0 for the
    // whole test.
    kit.winMenu->Show(1000);
    EXPECT_EQ(Time::timeScale(), 0);
    std::vector<std::string> shown;
    for (int i = 0; i < 70; ++i) {
        // The text is read before the step, so entry 0 is the state before any frame and entry 30
        // the state after 30 of them.
        shown.push_back(kit.winMenu->money->text);
        w.Step();
    }
    EXPECT_EQ(shown.front(), "0GOLD");
    // The number is read from the leading digits, and parsing stops at the G of the suffix.
    int halfway = std::stoi(shown[30]);  // 0.5 s in
    EXPECT_NEAR(halfway, 500, 20);
    EXPECT_EQ(shown[30], std::to_string(halfway) + "GOLD");
    EXPECT_EQ(shown.back(), "1000");
    // Starting below 0 lets the first entry, 0, pass the check that the count does not go down.
    int last = -1;
    for (const std::string& s : shown) {
        int n = std::stoi(s);
        EXPECT_GE(n, last);
        // The suffix is there while the count runs and goes when the full 1000 is reached.
        EXPECT_EQ(s.ends_with("GOLD"), n < 1000) << s;
        last = n;
    }
}

namespace {
// Thirty level buttons, each with its number (child 0) and its lock (child 1).
struct LevelMenu {
    // Builds the buttons in their locked state: not clickable, number hidden, lock visible. A test
    // can then tell an opened button from one the menu did not touch.
    explicit LevelMenu(TestWorld& w) {
        GameObject* canvas = w.Create("Canvas");
        canvas->AddComponent<Canvas>();
        menu = w.Add<MenuController>("Menu");
        menu->lvl_opened = std::make_shared<Sprite>();
        for (int i = 0; i < 30; ++i) {
            GameObject* b = w.Create("Level" + std::to_string(i + 1));
            b->transform()->SetParent(canvas->transform(), false);
            b->AddComponent<Image>();
            auto* button = b->AddComponent<Button>();
            button->interactable = false;
            // The order matters, since unlocked() finds the number and the lock by child index.
            for (const char* part : {"Number", "Lock"}) {
                GameObject* c = w.Create(part);
                c->transform()->SetParent(b->transform(), false);
                if (part[0] == 'N') c->AddComponent<Text>()->setEnabled(false);
                else c->AddComponent<Image>();
            }
            menu->lvl_buttons.push_back(button);
        }
    }
    // The three signs must agree: clickable, lock hidden and number shown. A button opened halfway
    // counts as locked.
    bool unlocked(int i) const {
        Button* b = menu->lvl_buttons[i].get();
        return b->interactable && !b->transform()->GetChild(1)->gameObject()->GetComponent<Image>()->enabled() &&
               b->transform()->GetChild(0)->gameObject()->GetComponent<Text>()->enabled();
    }
    // Compares the sprite object itself, which is why the constructor gives the menu one of its
    // own.
    bool opened(int i) const { return menu->lvl_buttons[i]->GetComponent<Image>()->sprite == menu->lvl_opened; }
    MenuController* menu = nullptr;
};
}  // namespace

TEST(LevelFlow, OpenLevelsUnlocksUpToTheHighestMission) {
    // A highest mission of 0 is raised to 1, so the first level is open to a new player. Opening
    // all levels shows 30 buttons but leaves the highest mission at 3.
    struct Case {
        int highest;
        bool openAll;
        int unlocked;  // buttons 0 .. unlocked-1
        int highestAfter;
    } cases[] = {{0, false, 1, 1}, {5, false, 5, 5}, {3, true, 30, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Str("highest ", c.highest, c.openAll ? ", all open" : ""));
        TestWorld w;
        PlayerData::ResetClassState();
        LevelMenu m(w);
        PlayerData::highestLevel = c.highest;
        m.menu->openAllLevels = c.openAll;
        // The regime has to be chosen first, because in free ride OnSceneChosen leaves the level
        // buttons alone.
        m.menu->SetGameRegimeMissions();
        m.menu->OnSceneChosen("game");
        EXPECT_EQ(m.menu->levelName, "game");
        EXPECT_EQ(PlayerData::highestLevel, c.highestAfter);
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(m.unlocked(i), i < c.unlocked) << "button " << i;
            // The opened sprite marks the newest mission alone, at index highest - 1: button 4 for
            // a highest of 5, and button 2 for 3 even with all thirty open.
            EXPECT_EQ(m.opened(i), i == c.highestAfter - 1) << "button " << i;
        }
    }
}

TEST(LevelFlow, MenuTakesOnlyExactVehicleNamesAndFreeRideSkipsTheLevelButtons) {
    TestWorld w;
    PlayerData::ResetClassState();
    LevelMenu m(w);
    EXPECT_EQ(m.menu->gameRegime, GameRegime::Free);
    m.menu->SetCarType("TowTruck");
    EXPECT_EQ(m.menu->carType, CarType::TowTruck);
    for (const char* bad : {"towtruck", "Tow Truck", ""}) {
        // An unknown name keeps the earlier choice, so wrong case, an added space and empty text
        // all leave the tow truck selected.
        m.menu->SetCarType(bad);
        EXPECT_EQ(m.menu->carType, CarType::TowTruck) << bad;
    }
    PlayerData::highestLevel = 4;
    m.menu->OnSceneChosen("game");
    // With 4 missions open this button would be unlocked in the missions regime. In free ride it
    // keeps its locked state.
    EXPECT_FALSE(m.unlocked(0));
}
