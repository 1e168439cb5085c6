// The menu's level choice and the end screens' controls, on small menu and
// game scenes (tests/data/level_flow) that use the game's screen prefabs.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "hud/Screens.hpp"
#include "menu/MenuController.hpp"
#include "support/TestWorld.hpp"
#include "tasks/TaskController.hpp"
#include "core/CarView.hpp"
#include "engine/vehicle/VehicleController.hpp"

using namespace th;
using th::test::TestWorld;
namespace fs = std::filesystem;

namespace {
// An assets folder whose scenes are the small ones; everything else is the game's own.
class LevelScenes : public ::testing::Test {
protected:
    // The player state, time scale and assets root are static and outlive a test, so they are set
    // afresh here. The other assets are linked rather than copied, and the scenes folder is a real
    // one so that the two small scenes can be put in it.
    void SetUp() override {
        PlayerData::ResetClassState();
        Time::setTimeScale(1);
        saved_ = Assets::Root();
        root_ = w.tempPath("assets");
        fs::create_directories(root_ + "/scenes");
        for (auto& e : fs::directory_iterator(saved_))
            if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), root_ + "/" + e.path().filename().string());
        for (const char* s : {"menu.json", "game.json"})
            fs::copy_file(std::string(TH_SOURCE_DIR) + "/tests/data/level_flow/" + s, root_ + "/scenes/" + s);
        Assets::SetRoot(root_);
    }
    // Later tests in the same process need the real assets root back, since the temporary folder
    // belongs to this test's world.
    void TearDown() override { Assets::SetRoot(saved_); }

    // A failed ASSERT leaves just this helper, not the calling test, which goes on to its next
    // line.
    void Click(const std::string& path) {
        ConsoleResult r = Console::Execute("click " + path);
        ASSERT_TRUE(r.ok) << r.error;
    }
    // Steps until the scene `mark` lives in has been replaced; the new one must be `name`.
    void StepUntilReplaced(const Ref<GameObject>& mark, const std::string& name) {
        // The reference turns null once its object is destroyed with the old scene. The limit of
        // 300 frames keeps a load that never comes from hanging the test.
        for (int frames = 0; mark && frames < 300; ++frames) w.Step();
        ASSERT_FALSE(mark) << "the scene was not left";
        EXPECT_EQ(SceneManager::activeSceneName(), name);
    }
    // The scene's name cannot show that a restart happened, because game is replaced by game. An
    // object that dies with the old scene can.
    Ref<GameObject> Mark() { return GameObject::Create("ThisSceneBeforeTheLoad"); }
    void LeaveBy(const std::string& control, const std::string& scene) {
        // The mark has to be made before the click, so that it belongs to the scene being left.
        Ref<GameObject> mark = Mark();
        Click(control);
        StepUntilReplaced(mark, scene);
    }
    // The game scene of `mission` as the menu starts it: the choice saved first.
    void StartGame(int mission, int highest = 5) {
        // The first load provides a PlayerData to save through. The second starts the level from
        // the saved choice, and the wait lets its start routine finish.
        w.LoadScene(std::string("game"));
        PlayerData::missionLevel = mission;
        PlayerData::highestLevel = highest;
        PlayerData::SetGameRegime(GameRegime::Missions);
        PlayerData::instance->SaveData();
        w.LoadScene(std::string("game"));
        w.StepSeconds(1.2);
    }
    GameManager* gm() { return GameManager::instance.get(); }

    TestWorld w;
    std::string saved_, root_;
};
}  // namespace

TEST_F(LevelScenes, TheMenusLevelChoiceLoadsTheGameSceneInMissionsWithThatMission) {
    w.LoadScene(std::string("menu"));
    w.Step();
    // Levels stay locked until Missions is clicked, which opens just the first for a new player.
    EXPECT_FALSE(Console::FindObject("/Menu/Level1")->GetComponent<Button>()->interactable);
    Click("/Menu/Missions");
    EXPECT_TRUE(Console::FindObject("/Menu/Level1")->GetComponent<Button>()->interactable);
    EXPECT_FALSE(Console::FindObject("/Menu/Level2")->GetComponent<Button>()->interactable);

    Click("/Menu/Level1");
    GameObject* loading = w->activeScene().FindPath("/LoadingScreen");
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt("GoldCurrent"), 1500);  // saved before leaving
    int frames = 0;
    // The load is spread over frames, so the test steps until the active scene changes and counts
    // the frames, up to 300.
    while (SceneManager::activeSceneName() != "game" && frames < 300) {
        w.Step();
        ++frames;
    }
    EXPECT_GE(frames, 2);  // built over frames behind the loading screen
    EXPECT_EQ(PlayerData::GameRegime(), GameRegime::Missions);
    EXPECT_EQ(PlayerData::missionLevel, 1);
    ASSERT_TRUE(gm());
    // The vehicle follows from the mission: mission 1 is driven in the UAZ.
    EXPECT_EQ(gm()->playerCar->type, CarType::UAZ);
    w.StepSeconds(1.2);
    EXPECT_EQ(PlayerData::Fuel(), 100);  // played
}

// Each case starts again at mission 2 with 5 open. Only Next moves on, to mission 3; the other
// controls keep 2, whichever scene they load.
TEST_F(LevelScenes, EndScreenControlsLoadTheRightSceneWithTimeRunning) {
    struct Case {
        const char* name;
        bool win;
        const char* control;
        const char* scene;
        int missionAfter;
    } cases[] = {
        {"win, next", true, "/WinScreen/Card/Next", "game", 3},
        {"win, restart", true, "/WinScreen/Card/Restart", "game", 2},
        {"win, menu", true, "/WinScreen/Card/Menu", "menu", 2},
        {"lose, restart", false, "/LoseScreen/Card/Restart", "game", 2},
        {"lose, menu", false, "/LoseScreen/Card/Menu", "menu", 2},
        {"lose, garage", false, "/LoseScreen/Card/Upgrade", "menu", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame(2);
        // The win goes through the task controller and the loss through the manager, and both must
        // stop the clock before the control is used.
        if (c.win) TaskController::OfGame()->CompleteMission();
        else gm()->GameOver();
        EXPECT_EQ(Time::timeScale(), 0);
        LeaveBy(c.control, c.scene);
        EXPECT_EQ(PlayerData::missionLevel, c.missionAfter);
        // The time scale is static and would stay 0 in the next scene if leaving the end screen
        // did not set it back.
        EXPECT_EQ(Time::timeScale(), 1);
        // Only the garage control asks the menu to open its upgrade page. Restart and Menu lead
        // away without setting the flag.
        EXPECT_EQ(PlayerData::instance->goToUpgradeMenuFlag, std::string(c.control).ends_with("Upgrade"));
        // The PlayerData object outlives the scene change, so the flag is cleared by hand to keep
        // it out of a following case.
        PlayerData::instance->goToUpgradeMenuFlag = false;
    }
}

TEST_F(LevelScenes, EndScreenKeysPressTheirControls) {
    StartGame(2);
    TaskController::OfGame()->CompleteMission();
    // Two frames pass before the key goes down, so the end screen is up and running when it is
    // pressed.
    w.Step(2);
    Ref<GameObject> mark = Mark();
    Input::SimulateKey(KeyCode::Return, true);  // Enter: next mission
    w.Step();
    // Released before the wait, so the new scene does not begin with the key still held.
    Input::SimulateKey(KeyCode::Return, false);
    StepUntilReplaced(mark, "game");
    EXPECT_EQ(PlayerData::missionLevel, 3);
    EXPECT_EQ(gm()->playerCar->type, CarType::KRAZ);

    w.StepSeconds(1.2);
    // The same pair of steps for the lose screen, in the mission that Enter has just started.
    gm()->GameOver();
    w.Step(2);
    mark = Mark();
    Input::SimulateKey(KeyCode::Escape, true);  // Escape: the menu
    w.Step();
    Input::SimulateKey(KeyCode::Escape, false);
    StepUntilReplaced(mark, "menu");
}

TEST_F(LevelScenes, LatestMissionFromAStoppedGameStartsTheNextSceneRunning) {
    // Mission 2 is being played while 3 is the highest, so loading the latest mission must differ
    // from a restart.
    StartGame(2, 3);
    gm()->GameOver();
    Ref<GameObject> mark = Mark();
    // Called directly, with no end screen control in between, so LoadLast itself has to see to the
    // clock.
    gm()->LoadLast();
    StepUntilReplaced(mark, "game");
    EXPECT_EQ(Time::timeScale(), 1);
    // Lowered so that a full tank below can only come from the new scene's start routine and is
    // not left over from the earlier game.
    PlayerData::SetFuel(30);
    w.StepSeconds(1.2);
    EXPECT_EQ(PlayerData::Fuel(), 100);  // the start routine's Play() came
    EXPECT_EQ(gm()->playerCar->type, CarType::KRAZ);  // mission 3's vehicle...
    EXPECT_EQ(PlayerData::missionLevel, 3);           // ...and the mission the start reloaded
}

// Uses no fixture, so the assets root is not redirected and the game's own menu and game scenes
// are loaded.
TEST(ShippedScenes, MenuAndGameSceneStartCleanly) {
    PlayerData::ResetClassState();
    Time::setTimeScale(1);
    TestWorld w;
    // Counts the captured log entries at error level. It is called once at the end, so errors from
    // both scenes show up in the one check.
    auto errors = [] {
        int n = 0;
        for (const LogEntry& e : Debug::captured()) n += e.level == LogLevel::Error;
        return n;
    };
    w.LoadScene(std::string("menu"));
    w.Step(3);
    EXPECT_TRUE(FindObjectOfType<MenuController>());
    w.LoadScene(std::string("game"));
    w.StepSeconds(1.2);
    ASSERT_TRUE(GameManager::instance);
    EXPECT_TRUE(GameManager::instance->playerCarController);
    EXPECT_EQ(PlayerData::Fuel(), 100);
    EXPECT_EQ(errors(), 0);
}
