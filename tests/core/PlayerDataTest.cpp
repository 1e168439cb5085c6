/*
 * Checks how the player's money, progress and vehicles are loaded, saved, cleared and recovered,
 * including from damaged settings and after a killed run. Adding a PlayerData to the world loads
 * the state, so the tests prepare the settings and files first and look at the static fields
 * afterwards. A restart is played by resetting the class state, reading the settings again where
 * they changed, and adding a new PlayerData. The money is kept in the settings and the rest of the
 * progress in a save file, and a run without stored money counts as a first run.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/PlayerData.hpp"
#include "support/TestWorld.hpp"
#include "ui/Notices.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// A new process's player state and a private folder for every test.
class PlayerState : public ::testing::Test {
protected:
    TestWorld w;
    // The fields are static and would carry over from the test before, while the world is a new
    // member for each test.
    void SetUp() override { PlayerData::ResetClassState(); }
    // The load happens as the component is added, so anything it should find must be in place
    // before this call.
    PlayerData* Live() { return w.Add<PlayerData>("PlayerData"); }
};
}  // namespace

TEST_F(PlayerState, DefaultTableAndPriceTables) {
    PlayerData* pd = Live();
    ASSERT_EQ(pd->playerCars.size(), 4u);
    struct Row {
        CarType type;
        int price;
        bool bought;
    } rows[] = {{CarType::LoggingTruck, 0, true},
                {CarType::LoggingTractor, 2000, false},
                {CarType::MAZLoggingTruck, 5000, false},
                {CarType::Kirovets, 7000, false}};
    for (size_t i = 0; i < 4; ++i) {
        const PlayerCar& c = *pd->playerCars[i];
        EXPECT_EQ(c.type, rows[i].type);
        EXPECT_EQ(c.price, rows[i].price);
        EXPECT_EQ(c.bought, rows[i].bought);
        EXPECT_FALSE(c.current);
        // Three upgrades, engine, brakes and steering, at level 1 each add up to 3.
        EXPECT_EQ(c.engineUpgrade + c.brakeUpgrade + c.steerUpgrade, 3);
        EXPECT_EQ(c.tankVolume, 100);
        EXPECT_EQ(c.MAXTANKVOLUME, 100);
        EXPECT_EQ(c.durability, 100);
        EXPECT_EQ(c.MAXDURABILITY, 100);
    }
    std::vector<int> prices;
    for (auto& [level, price] : PlayerData::EngineUpgrade) prices.push_back(price);
    // Eleven prices in order of level. The brakes share the whole table, and for steering the last
    // entry, level 11, is compared.
    EXPECT_EQ(prices, (std::vector<int>{1000, 1500, 2000, 2500, 3000, 3500, 4000, 5000, 6000, 7000, 10000}));
    EXPECT_EQ(PlayerData::BrakesUpgrade, PlayerData::EngineUpgrade);
    EXPECT_EQ(PlayerData::SteerUpgrade.at(11), 10000);
    // A type missing from the table gives null instead of a new entry, and a type that is there
    // gives the table's own object.
    EXPECT_EQ(pd->GetCarOfType(CarType::TowTruck), nullptr);
    EXPECT_EQ(pd->GetCarOfType(CarType::Kirovets), pd->playerCars[3]);
    // No default vehicle is marked as current, so there is none to return until one has been
    // chosen.
    EXPECT_EQ(pd->GetCurrentCar(), nullptr);
}

TEST_F(PlayerState, FirstRunIgnoresAnOldSaveFileAndTakesTheDefaults) {
    // A save left by an earlier installation, but no stored money.
    PlayerData::highestLevel = 9;
    {
        auto* old = w.Add<PlayerData>("Old");
        // Writes the save file alone and leaves the settings without money, which is what makes
        // the next start a first run.
        old->SaveToBinaryFile();
        // The old object must be gone at once, because a second PlayerData beside a living one
        // destroys itself.
        DestroyImmediate(old->gameObject());
    }
    PlayerData::ResetClassState();
    PlayerData* pd = Live();
    EXPECT_EQ(PlayerData::Gold(), 1500);
    // The file holds 9. Getting 1 shows that it was passed over and not merely read for the money.
    EXPECT_EQ(PlayerData::highestLevel, 1);
    EXPECT_EQ(PlayerData::menuSteeringChoose, 1);
    EXPECT_EQ(pd->GetCurrentCar(), nullptr);
    EXPECT_TRUE(TestWorld::LogContains("Load data"));
}

TEST_F(PlayerState, MoneyNotificationsAndTutorialFlags) {
    // Stored money means this is not a first run, so the load takes 4321 instead of the default
    // 1500.
    PlayerPrefs::SetInt("GoldCurrent", 4321);
    int raised = 0;
    // Added before the load, so a notification raised while loading would be counted.
    PlayerData::GoldChanged.Add([&] { ++raised; });
    PlayerData* pd = Live();
    EXPECT_EQ(PlayerData::Gold(), 4321);
    EXPECT_EQ(raised, 0);  // the load sets the money quietly
    PlayerData::SetGold(4321);
    EXPECT_EQ(raised, 1);  // every assignment raises, changed or not

    int tutorials = 0;
    PlayerData::TutorialCompletedEvent.Add([&] { ++tutorials; });
    pd->TutorialCompletedTow();
    // The second call finds the flag set already and must not raise the event again.
    pd->TutorialCompletedTow();
    EXPECT_EQ(PlayerData::tutorialCompletedTow, 1);
    EXPECT_EQ(tutorials, 1);
}

TEST_F(PlayerState, ClearDataThenLoadGivesDefaultsButKeepsMissionAndFog) {
    PlayerPrefs::SetInt("GoldCurrent", 9000);
    PlayerData* pd = Live();
    // Bought by hand so that the reset is visible: in the default table this vehicle is not owned.
    pd->playerCars[1]->bought = true;
    PlayerData::missionLevel = 7;
    // Sixteen bytes of fog, enough to recognise the same map after the clearing by its size.
    PlayerData::fogOfWar = std::make_shared<std::vector<uint8_t>>(16, 200);
    pd->ClearData();
    // Clearing and loading belong together here: the defaults are checked after the load has found
    // no stored money.
    pd->LoadData();
    EXPECT_EQ(PlayerData::Gold(), 1500);
    EXPECT_FALSE(pd->playerCars[1]->bought);
    EXPECT_EQ(PlayerData::missionLevel, 7);
    ASSERT_TRUE(PlayerData::fogOfWar);
    EXPECT_EQ(PlayerData::fogOfWar->size(), 16u);
}

TEST_F(PlayerState, ASecondPlayerDataDestroysItselfAndTheFirstSurvivesSceneLoads) {
    PlayerData* first = Live();
    // Objects of a scene normally go with it, so the instance still being the first shows that it
    // is kept across loads.
    w->LoadSceneNow("demo");
    EXPECT_TRUE(PlayerData::instance == first);
    PlayerData* second = w.Add<PlayerData>("Duplicate");
    // The reference is taken before the step because the raw pointer would dangle once the
    // duplicate has been destroyed.
    Ref<GameObject> dup(second->gameObject());
    w.Step();
    EXPECT_TRUE(dup == nullptr);
    EXPECT_TRUE(PlayerData::instance == first);
}

// Money lives in the settings, progress in the save file: damage to the
// settings costs at most the money, and the player hears what happened.
TEST_F(PlayerState, ADamagedSettingsFileNeverCostsTheProgress) {
    // With a good copy the 4200 comes back. Without one the money falls to the default 1500 while
    // mission 7 is kept. Only deleting both the settings and the copy gives a first run, with
    // mission 1.
    struct Case {
        const char* what;
        const char* settings;  // null: no settings file
        bool keepCopy;
        int gold, highest;
        const char* told;  // part of the notice, or null for none
    } cases[] = {
        {"one bad key", R"({"ints": {"GoldCurrent": "lots"}})", true, 4200, 7, "restored from the last good copy"},
        {"not JSON", "{\"ints\": {\"Gold", true, 4200, 7, "restored from the last good copy"},
        {"not JSON and no good copy", "\x01\x02garbage", false, 1500, 7, "money could not be read back"},
        {"deleted settings", nullptr, false, 1500, 1, nullptr},  // a first run, as ever
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld fresh;
        PlayerData::ResetClassState();
        Notices::Clear();
        PlayerPrefs::SetInt("GoldCurrent", 4200);
        PlayerData* pd = fresh.Add<PlayerData>("PlayerData");
        PlayerData::highestLevel = 7;
        pd->SaveData();
        // The files must be on disk before they are damaged, or a write still waiting could
        // replace the damaged one.
        SaveStore::Flush();
        // Frees the place of the single instance, so the PlayerData added below loads instead of
        // destroying itself as a duplicate.
        DestroyImmediate(pd->gameObject());

        std::filesystem::remove(PlayerPrefs::filePath());
        if (c.settings) std::ofstream(PlayerPrefs::filePath()) << c.settings;
        if (!c.keepCopy) std::filesystem::remove(PlayerPrefs::backupPath());
        PlayerData::ResetClassState();
        // Reads the settings from disk again. Without it the values in memory would hide the
        // damage.
        PlayerPrefs::Reload();
        pd = fresh.Add<PlayerData>("PlayerData");
        EXPECT_EQ(PlayerData::Gold(), c.gold);
        EXPECT_EQ(PlayerData::highestLevel, c.highest);
        // A settings file that could not be used is set aside under this name. Where the file was
        // deleted there is nothing to keep.
        EXPECT_EQ(std::filesystem::exists(PlayerPrefs::filePath() + ".damaged"), c.settings != nullptr);
        if (c.told) {
            // With a good copy one notice is enough. Without one there are two, and the one about
            // the money comes last.
            ASSERT_EQ(Notices::waiting().size(), c.keepCopy ? 1u : 2u);
            EXPECT_NE(Notices::waiting().back().find(c.told), std::string::npos) << Notices::waiting().back();
        } else {
            EXPECT_TRUE(Notices::waiting().empty());
        }
        // What was mended is saved, so the next start is not a first run.
        pd->SaveData();
        SaveStore::Flush();
        PlayerData::ResetClassState();
        PlayerPrefs::Reload();
        fresh.Add<PlayerData>("Again");
        // For the deleted settings this stays at mission 1 and 1500, since the defaults were saved
        // over the older progress.
        EXPECT_EQ(PlayerData::highestLevel, c.highest);
        EXPECT_EQ(PlayerData::Gold(), c.gold);
    }
}

TEST_F(PlayerState, TemporaryFilesLeftByAKilledRunAreRemovedAtStart) {
    pid_t gone = fork();  // a process id that no process has any more
    // The child leaves through _exit, which skips the exit handlers and buffered output it shares
    // with the test process.
    if (gone == 0) _exit(0);
    // Until it is waited for, the ended child remains as a zombie and its process id still counts
    // as in use.
    waitpid(gone, nullptr, 0);
    std::string tmp = ".tmp" + std::to_string(gone);
    // Temporary names are the target's name, .tmp and the writer's process id. The save file's
    // lies in the data folder, the three others in the config folder.
    std::vector<std::string> left = {w.dataDir() + "/playerDatav0_2.dat" + tmp, w.configDir() + "/prefs.json" + tmp,
                                     w.configDir() + "/prefs.json.backup" + tmp, w.configDir() + "/commit.journal" + tmp};
    for (auto& f : left) std::ofstream(f) << "half written";
    // Adding the PlayerData is the start that cleans up, and nothing else runs between writing the
    // files and looking for them.
    Live();
    for (auto& f : left) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}
