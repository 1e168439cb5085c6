#include <gtest/gtest.h>

#include "core/PlayerData.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// A new process's player state and a private folder for every test.
class PlayerState : public ::testing::Test {
protected:
    TestWorld w;
    void SetUp() override { PlayerData::ResetClassState(); }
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
                {CarType::MAZLoggingTrack, 5000, false},
                {CarType::Kirovets, 7000, false}};
    for (size_t i = 0; i < 4; ++i) {
        const PlayerCar& c = *pd->playerCars[i];
        EXPECT_EQ(c.type, rows[i].type);
        EXPECT_EQ(c.price, rows[i].price);
        EXPECT_EQ(c.bought, rows[i].bought);
        EXPECT_FALSE(c.current);
        EXPECT_EQ(c.engineUpgrade + c.brakeUpgrade + c.steerUpgrade, 3);
        EXPECT_EQ(c.tankVolume, 100);
        EXPECT_EQ(c.MAXTANKVOLUME, 100);
        EXPECT_EQ(c.durability, 100);
        EXPECT_EQ(c.MAXDURABILITY, 100);
    }
    std::vector<int> prices;
    for (auto& [level, price] : PlayerData::EngineUpgrade) prices.push_back(price);
    EXPECT_EQ(prices, (std::vector<int>{1000, 1500, 2000, 2500, 3000, 3500, 4000, 5000, 6000, 7000, 10000}));
    EXPECT_EQ(PlayerData::BreaksUpgrade, PlayerData::EngineUpgrade);
    EXPECT_EQ(PlayerData::SteerUpgrade.at(11), 10000);
    EXPECT_EQ(pd->GetCarOfType(CarType::TowTruck), nullptr);
    EXPECT_EQ(pd->GetCarOfType(CarType::Kirovets), pd->playerCars[3]);
    EXPECT_EQ(pd->GetCurrentCar(), nullptr);
}

TEST_F(PlayerState, FirstRunIgnoresAnOldSaveFileAndTakesTheDefaults) {
    // A save left by an earlier installation, but no stored money.
    PlayerData::highestLevel = 9;
    {
        auto* old = w.Add<PlayerData>("Old");
        old->SaveToBinaryFile();
        DestroyImmediate(old->gameObject());
    }
    PlayerData::ResetClassState();
    PlayerData* pd = Live();
    EXPECT_EQ(PlayerData::Gold(), 1500);
    EXPECT_EQ(PlayerData::highestLevel, 1);
    EXPECT_EQ(PlayerData::menuSteeringChoose, 1);
    EXPECT_EQ(pd->GetCurrentCar(), nullptr);
    EXPECT_TRUE(TestWorld::LogContains("Load data"));
}

TEST_F(PlayerState, MoneyNotificationsAndTutorialFlags) {
    PlayerPrefs::SetInt("GoldCurrent", 4321);
    int raised = 0;
    PlayerData::GoldChanged.Add([&] { ++raised; });
    PlayerData* pd = Live();
    EXPECT_EQ(PlayerData::Gold(), 4321);
    EXPECT_EQ(raised, 0);  // the load sets the money quietly
    PlayerData::SetGold(4321);
    EXPECT_EQ(raised, 1);  // every assignment raises, changed or not

    int tutorials = 0;
    PlayerData::TutorialComplitedEvent.Add([&] { ++tutorials; });
    pd->TutorialCompletedTow();
    pd->TutorialCompletedTow();
    EXPECT_EQ(PlayerData::tutorialCompletedTow, 1);
    EXPECT_EQ(tutorials, 1);
}

TEST_F(PlayerState, ClearDataThenLoadGivesDefaultsButKeepsMissionAndFog) {
    PlayerPrefs::SetInt("GoldCurrent", 9000);
    PlayerData* pd = Live();
    pd->playerCars[1]->bought = true;
    PlayerData::missionLevel = 7;
    PlayerData::fogOfWar = std::make_shared<std::vector<uint8_t>>(16, 200);
    pd->ClearData();
    pd->LoadData();
    EXPECT_EQ(PlayerData::Gold(), 1500);
    EXPECT_FALSE(pd->playerCars[1]->bought);
    EXPECT_EQ(PlayerData::missionLevel, 7);
    ASSERT_TRUE(PlayerData::fogOfWar);
    EXPECT_EQ(PlayerData::fogOfWar->size(), 16u);
}

TEST_F(PlayerState, ASecondPlayerDataDestroysItselfAndTheFirstSurvivesSceneLoads) {
    PlayerData* first = Live();
    w->LoadSceneNow("demo");
    EXPECT_TRUE(PlayerData::instance == first);
    PlayerData* second = w.Add<PlayerData>("Duplicate");
    Ref<GameObject> dup(second->gameObject());
    w.Step();
    EXPECT_TRUE(dup == nullptr);
    EXPECT_TRUE(PlayerData::instance == first);
}
