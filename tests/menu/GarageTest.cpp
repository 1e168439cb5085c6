/*
 * Drives the garage screen through its own buttons and checks what the labels, the player's car
 * records, the gold and the saved preferences say afterwards. MenuKit builds the menu inside a
 * TestWorld and hands out the screens, the buttons and the player data. A test sets records or
 * gold, opens the garage, presses, and reads back both the view and the data. Screens read their
 * state on opening, so a changed record needs the garage switched off and opened again. The last
 * test leaves the garage and follows the one-time steering offer of ChooseNextMenu.
 */
#include <gtest/gtest.h>

#include "engine/ads/LocalAds.hpp"
#include "menu/ChooseNextMenu.hpp"
#include "support/game/MenuKit.hpp"

using namespace th;
using namespace th::test;

namespace {
class Garage : public ::testing::Test {
protected:
    // Declared before kit, since members are built in this order and kit takes a reference to it.
    TestWorld w;
    MenuKit kit{w};

    std::string Text(const Ref<th::Text>& t) const { return t ? t->text : "<none>"; }
    bool Current(int i) const { return kit.pd->playerCars[i]->current; }
    // Index of the showroom vehicle that is switched on, or -1 when none is. Should two be on, the
    // check inside the loop fails and the later index is returned.
    int Shown() const {
        int shown = -1;
        for (size_t i = 0; i < kit.garage->CarList.size(); ++i)
            if (kit.garage->CarList[i]->activeSelf()) {
                EXPECT_EQ(shown, -1) << "two showroom vehicles on";
                shown = static_cast<int>(i);
            }
        return shown;
    }
};
}  // namespace

// The player starts with 1500 gold and owns record 0, so the buy button offers to drive: "GO" in
// place of a price, and no coin beside it.
TEST_F(Garage, FirstOpeningShowsRecordZeroAndMakesItCurrent) {
    kit.OpenGarage();
    EXPECT_EQ(Shown(), 0);
    EXPECT_TRUE(Current(0));
    EXPECT_FALSE(Current(1) || Current(2) || Current(3));
    EXPECT_EQ(kit.pd->GetCurrentCar(), kit.pd->playerCars[0]);
    EXPECT_FALSE(kit.left->interactable);
    EXPECT_TRUE(kit.right->interactable);
    EXPECT_EQ(Text(kit.garage->CostText), "GO     ");
    EXPECT_FALSE(kit.garage->CoinSpriteImage->gameObject()->activeSelf());
    EXPECT_EQ(Text(kit.garage->MoneyText), "1500");
    EXPECT_EQ(Text(kit.garage->EngineText), "SPEED: 44");  // speed entry 40, factor 2, all levels 1
    EXPECT_EQ(Text(kit.garage->BrakesText), "BRAKES: 4");
    EXPECT_EQ(Text(kit.garage->TiresText), "TIRES 4");
    EXPECT_TRUE(kit.garage->garageView->activeSelf());
    EXPECT_FALSE(kit.garage->cheatButton->activeSelf());

    kit.Press(kit.left);  // at the first vehicle: nothing to go back to
    w.Step();
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(kit.garage->numberCar, 0);
}

// The expected figures follow from each record's speed entry and factor. Speed is entry + 2 *
// factor * engine level, brakes and tires are factor * (level + 1). Record 3 at 3/2/11 gives 50 +
// 2 * 3 * 3 = 68, 3 * 3 = 9 and 3 * 12 = 36.
TEST_F(Garage, OpensOnTheCurrentRecordWithFiguresOfItsLevels) {
    struct Case {
        int current;
        int engine, brake, steer;
        const char *cost, *speed, *brakes, *tires;
        bool coin, right;
    } cases[] = {
        {3, 1, 1, 1, "7000", "SPEED: 56", "BRAKES: 6", "TIRES 6", true, false},  // Kirovets: 50, 3
        {3, 3, 2, 11, "7000", "SPEED: 68", "BRAKES: 9", "TIRES 36", true, false},
        {2, 2, 2, 1, "5000", "SPEED: 55", "BRAKES: 7.5", "TIRES 5", true, true},  // MAZ: 45, 2.5
        {0, 11, 11, 11, "GO     ", "SPEED: 84", "BRAKES: 24", "TIRES 24", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str("record ", c.current, " at ", c.engine, "/", c.brake, "/", c.steer));
        // The garage must be off first, so that OpenGarage really opens it anew and it picks up
        // the record and levels set below.
        kit.garage->gameObject()->SetActive(false);
        // Cleared on all records, so the case's own record is the only one marked current.
        for (auto& car : kit.pd->playerCars) car->current = false;
        PlayerCar& car = *kit.pd->playerCars[c.current];
        car.current = true;
        car.engineUpgrade = c.engine;
        car.brakeUpgrade = c.brake;
        car.steerUpgrade = c.steer;
        kit.OpenGarage();
        EXPECT_EQ(Shown(), c.current);
        EXPECT_TRUE(Current(c.current));
        EXPECT_EQ(Text(kit.garage->CostText), c.cost);
        EXPECT_EQ(kit.garage->CoinSpriteImage->gameObject()->activeSelf(), c.coin);
        EXPECT_EQ(Text(kit.garage->EngineText), c.speed);
        EXPECT_EQ(Text(kit.garage->BrakesText), c.brakes);
        EXPECT_EQ(Text(kit.garage->TiresText), c.tires);
        // The arrows stop at both ends of the list: no left at record 0, no right at record 3.
        EXPECT_EQ(kit.left->interactable, c.current > 0);
        EXPECT_EQ(kit.right->interactable, c.right);
    }
}

TEST_F(Garage, BrowsingSelectsAndBuyingTakesThePriceOnlyWhenThereIsEnough) {
    kit.OpenGarage();
    ASSERT_TRUE(kit.Press(kit.right));
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(Current(1));
    EXPECT_FALSE(Current(0));
    EXPECT_EQ(Text(kit.garage->CostText), "2000");
    EXPECT_TRUE(kit.garage->CoinSpriteImage->gameObject()->activeSelf());

    // A refused purchase changes neither gold nor record.
    kit.Press(kit.buy);  // 1500 of 2000
    EXPECT_EQ(kit.Gold(), 1500);
    EXPECT_FALSE(kit.pd->playerCars[1]->bought);
    EXPECT_TRUE(Current(1));                           // shown, so chosen, even though not owned
    EXPECT_FALSE(PlayerPrefs::HasKey("GoldCurrent"));  // nothing saved
    EXPECT_FALSE(w->sceneLoadPending());

    // 2500 covers the price of 2000 and leaves 500. Fuel and tank start at 12 and 30, so that the
    // 100 expected of both below can only come from the purchase.
    PlayerData::SetGold(2500);
    PlayerData::SetFuel(12);
    kit.pd->playerCars[1]->tankVolume = 30;
    kit.Press(kit.buy);
    EXPECT_EQ(kit.Gold(), 500);
    EXPECT_TRUE(kit.pd->playerCars[1]->bought);
    EXPECT_EQ(kit.pd->playerCars[1]->tankVolume, 100);
    EXPECT_EQ(PlayerData::Fuel(), 100);
    EXPECT_EQ(PlayerData::Durability(), 100);
    EXPECT_EQ(Text(kit.garage->CostText), "GO     ");
    EXPECT_FALSE(kit.garage->CoinSpriteImage->gameObject()->activeSelf());
    EXPECT_EQ(Text(kit.garage->MoneyText), "500");
    EXPECT_FALSE(w->sceneLoadPending());  // bought, not driven

    // Saved: read back from disk by a new process, the tractor is owned and chosen.
    SaveStore::Flush();
    // Static state is wiped and the preferences read again, so the values checked below come from
    // the save. The same component is put back as the instance before it loads. The flush has to
    // come first, or the reload could miss writes still waiting.
    PlayerData::ResetClassState();
    PlayerPrefs::Reload();
    PlayerData::instance = kit.pd;
    kit.pd->LoadData();
    EXPECT_EQ(kit.Gold(), 500);
    EXPECT_TRUE(kit.pd->playerCars[1]->bought);
    EXPECT_EQ(kit.pd->GetCurrentCar(), kit.pd->playerCars[1]);
}

TEST_F(Garage, DrivingAnOwnedVehicleStartsFreeRideWithItsTankAndDurability) {
    PlayerCar& truck = *kit.pd->playerCars[0];
    // Values short of the maximum of 100, which show that driving takes the record's own tank and
    // durability and does not refill them as buying does.
    truck.tankVolume = 40;
    truck.durability = 70;
    // Starts from the other regime, so the Free found at the end proves the switch.
    PlayerData::SetGameRegime(GameRegime::Missions);
    kit.menu->SetGameRegimeFree();
    kit.menu->LoadLevel(4);
    kit.OpenGarage();
    w.Step();  // the garage finds the menu on its first frame
    // Counts the event: one press on the buy button must raise it exactly once, although fuel and
    // durability are both set.
    int fuelRaised = 0;
    PlayerData::FuelChanged.Add([&] { ++fuelRaised; });

    kit.Press(kit.buy);
    EXPECT_EQ(PlayerData::Fuel(), 40);
    EXPECT_EQ(PlayerData::MaxFuel, 100);
    EXPECT_EQ(PlayerData::Durability(), 70);
    EXPECT_EQ(PlayerData::MaxDurability, 100);
    EXPECT_EQ(fuelRaised, 1);
    EXPECT_EQ(PlayerData::GameRegime(), GameRegime::Free);
    EXPECT_EQ(PlayerData::missionLevel, 4);
    // Driving an owned vehicle costs nothing, but the gold is written to the preferences.
    EXPECT_EQ(kit.Gold(), 1500);
    EXPECT_EQ(PlayerPrefs::GetInt("GoldCurrent"), 1500);
    EXPECT_TRUE(kit.menu->loadingScreen->activeSelf());
    EXPECT_TRUE(w->sceneLoadPending());
}

TEST_F(Garage, TheMoneyButtonIsThereInDebugBuildsOnlyAndSavesNothing) {
    Application::SetDebugBuild(true);
    kit.OpenGarage();
    // Turned off again straight after opening. The button stays visible, so the choice is made
    // when the garage opens and not on each frame.
    Application::SetDebugBuild(false);
    EXPECT_TRUE(kit.garage->cheatButton->activeSelf());
    kit.garage->ClickButtonCheat();
    // 1500 and the button's 10000.
    EXPECT_EQ(kit.Gold(), 11500);
    EXPECT_FALSE(PlayerPrefs::HasKey("GoldCurrent"));

    kit.garage->gameObject()->SetActive(false);
    kit.OpenGarage();
    EXPECT_FALSE(kit.garage->cheatButton->activeSelf());
}

// The rewarded advert of the in-game SDK, watched to the end from the garage's
// button and closed: each screen open at the time pays for it.
TEST_F(Garage, ACompletedRewardedAdvertPaysFiveHundredToEachOpenScreen) {
    kit.Ads();
    kit.OpenGarage();
    w.Step();
    EXPECT_FALSE(kit.garageEarn->interactable);  // nothing loaded yet
    w.StepSeconds(2);
    ASSERT_TRUE(kit.garageEarn->interactable);

    // Watches one advert from the given button to its end. A failed ASSERT in here leaves only the
    // lambda, and the test goes on after the call.
    auto watch = [&](Button* earn) {
        ASSERT_TRUE(earn->interactable);
        kit.Press(earn);
        w.Step();
        ASSERT_TRUE(ads::Local()->showingRewarded());
        // Long enough for the advert to count as completed; the reward is looked for after the
        // close and one more frame.
        w.StepSeconds(5.5);
        ads::Local()->Close();
        w.Step();
    };
    watch(kit.garageEarn);
    EXPECT_EQ(kit.Gold(), 2000);
    EXPECT_EQ(Text(kit.garage->MoneyText), "2000");
    EXPECT_EQ(PlayerPrefs::GetInt("GoldCurrent"), 2000);

    // The garage stays open under the upgrade screen, so the next advert pays twice: 2000 + 2 *
    // 500 = 3000.
    kit.OpenUpgrade();
    w.StepSeconds(2);
    EXPECT_FALSE(kit.upgradeEarn->interactable);  // the network rests a few minutes first
    w.StepSeconds(240, 0.5);
    watch(kit.upgradeEarn);
    EXPECT_EQ(kit.Gold(), 3000);
    EXPECT_EQ(Text(kit.upgrade->moneyText), "3000");

    kit.garage->gameObject()->SetActive(false);
    kit.upgrade->gameObject()->SetActive(false);
    AdsManager::IncentivizedCompleted.Invoke();  // no screen open: nobody pays
    EXPECT_EQ(kit.Gold(), 3000);
}

TEST(ChooseNextMenuTest, TheSteeringChoiceIsOfferedOnceAfterTheDefaults) {
    TestWorld w;
    MenuKit kit(w);
    ASSERT_EQ(PlayerData::menuSteeringChoose, 1);  // the defaults
    GameObject* steering = w.Create("Steering");
    GameObject* levels = w.Create("Levels");
    // One visit to the menu: a next-step button that starts, and a click on it.
    auto visit = [&](bool click) {
        // Both panels are hidden at the start of a visit, so whichever is active afterwards was
        // opened by this visit's click.
        steering->SetActive(false);
        levels->SetActive(false);
        GameObject* g = w.Create("Next");
        g->AddComponent<Button>();
        auto* next = g->AddComponent<ChooseNextMenu>();
        next->chooseSteering = steering;
        next->chooseLevel = levels;
        // The component starts in this frame and spends the offer, whether or not a click follows.
        w.Step();
        if (click) g->GetComponent<Button>()->Press();
        DestroyImmediate(g);
    };

    visit(false);  // not clicked: the offer is spent all the same
    EXPECT_EQ(PlayerData::menuSteeringChoose, 0);
    // The default is 1, so a 0 after loading shows that the spent offer reached the save.
    kit.pd->LoadData();  // and saved
    EXPECT_EQ(PlayerData::menuSteeringChoose, 0);

    PlayerData::menuSteeringChoose = 1;
    // Starting has already set the offer to 0 when the click comes, yet the click still opens the
    // steering choice: the component keeps what it found at its start. The second visit finds 0
    // and opens the levels.
    visit(true);
    EXPECT_TRUE(steering->activeSelf());
    EXPECT_FALSE(levels->activeSelf());
    visit(true);
    EXPECT_FALSE(steering->activeSelf());
    EXPECT_TRUE(levels->activeSelf());

    // Back from a level's upgrade control: the button leads nowhere, the offer is kept.
    PlayerData::menuSteeringChoose = 1;
    kit.pd->goToUpgradeMenuFlag = true;
    visit(true);
    EXPECT_FALSE(steering->activeSelf() || levels->activeSelf());
    EXPECT_EQ(PlayerData::menuSteeringChoose, 1);
}
