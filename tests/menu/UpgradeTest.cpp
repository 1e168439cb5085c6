/*
 * Buys engine, brake and steering levels on the upgrade screen and checks what is paid, stored and
 * shown. A test first sets the vehicle, the gold and the regime, then opens the screen, then
 * presses its buttons; the controller picks its vehicle as the screen opens, so those choices have
 * to come before it. With the garage view it takes the record flagged current, in missions the
 * record of the mission's vehicle type, and in the game scene the record of the type being driven.
 */
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "support/game/MenuKit.hpp"
#include "core/CarView.hpp"

using namespace th;
using namespace th::test;

namespace {
class Upgrades : public ::testing::Test {
protected:
    // Declared before kit, which is built from it: members are initialised in this order and
    // destroyed in reverse.
    TestWorld w;
    MenuKit kit{w};

    // The free-ride vehicle: the garage's choice, bought there.
    PlayerCar& ChooseInGarage(int record, bool bought = true) {
        // Clearing the flags first leaves exactly one current record, whichever one the table
        // started with.
        for (auto& car : kit.pd->playerCars) car->current = false;
        kit.pd->playerCars[record]->current = true;
        kit.pd->playerCars[record]->bought = bought;
        return *kit.pd->playerCars[record];
    }
    // Price and level number as one value, so a failed comparison prints both.
    std::vector<std::string> Row(const Ref<Text>& price, const Ref<Text>& level) const {
        return {price->text, level->text};
    }
    bool On(const Ref<GameObject>& g) const { return g->activeSelf(); }
};
}  // namespace

TEST_F(Upgrades, ANewVehicleShowsFirstLevelPricesAndNumbersWithTheGarageView) {
    ChooseInGarage(1);
    kit.OpenUpgrade();
    UpgradeController& u = *kit.upgrade;
    EXPECT_EQ(u.plCar, kit.pd->playerCars[1]);
    using Pair = std::vector<std::string>;
    // The price is that of the next step. The number is 100 at level 1, 110 at level 2 and 200 at
    // level 11, which fits ten more for each level.
    EXPECT_EQ(Row(u.engineText, u.engineLevelText), (Pair{"1000", "100"}));
    EXPECT_EQ(Row(u.brakesText, u.brakesLevelText), (Pair{"1000", "100"}));
    EXPECT_EQ(Row(u.steerText, u.steerLevelText), (Pair{"1000", "100"}));
    EXPECT_EQ(u.moneyText->text, "1500");
    EXPECT_TRUE(kit.engine->interactable && kit.brakes->interactable && kit.steer->interactable);
    EXPECT_TRUE(On(u.mainCamera) && On(u.garageCamera) && On(u.garageButton));
    EXPECT_FALSE(On(u.missionButton) || On(u.startButton));
    for (auto& [type, view] : kit.views) EXPECT_FALSE(view->activeSelf()) << EnumNames<CarType>::names[int(type)];
}

// Ten purchases lead from level 1 to 11: 1000 to 4000 in steps of 500 make 17500, and 5000, 6000
// and 7000 bring it to 35500.
TEST_F(Upgrades, EngineFromOneToElevenCostsThirtyFiveThousandFiveHundred) {
    PlayerCar& tractor = ChooseInGarage(1);
    PlayerData::SetGold(40000);
    kit.OpenUpgrade();
    std::vector<int> paid;
    for (int i = 0; i < 10; ++i) {
        // The price is taken from the change in gold, so the list holds what was really paid and
        // not what the label said.
        int before = kit.Gold();
        ASSERT_TRUE(kit.Press(kit.engine));
        paid.push_back(before - kit.Gold());
    }
    EXPECT_EQ(paid, (std::vector<int>{1000, 1500, 2000, 2500, 3000, 3500, 4000, 5000, 6000, 7000}));
    EXPECT_EQ(kit.Gold(), 40000 - 35500);
    EXPECT_EQ(tractor.engineUpgrade, 11);
    EXPECT_EQ(kit.upgrade->engineLevelText->text, "200");
    EXPECT_EQ(kit.upgrade->engineText->text, "10000");  // the last entry, still shown
    EXPECT_FALSE(kit.engine->interactable);
    kit.upgrade->UpgradeEngine();  // even called directly, level 11 is the end
    EXPECT_EQ(kit.Gold(), 4500);
    EXPECT_EQ(tractor.engineUpgrade, 11);
    EXPECT_EQ(tractor.brakeUpgrade, 1);

    kit.pd->LoadData();  // saved with the table
    // Read from the table again, not through tractor, which refers to a record from before the
    // load.
    EXPECT_EQ(kit.pd->playerCars[1]->engineUpgrade, 11);
    EXPECT_EQ(kit.Gold(), 4500);
}

TEST_F(Upgrades, EachRowBuysItsOwnLevelOnlyWithTheMoneyForIt) {
    PlayerCar& truck = ChooseInGarage(0);
    kit.OpenUpgrade();
    UpgradeController& u = *kit.upgrade;
    struct RowCase {
        Button* buy;
        // A pointer to member lets one loop check a different level field for each row.
        int32_t PlayerCar::*level;
        Ref<Text> price, number;
    } rows[] = {{kit.engine, &PlayerCar::engineUpgrade, u.engineText, u.engineLevelText},
                {kit.brakes, &PlayerCar::brakeUpgrade, u.brakesText, u.brakesLevelText},
                {kit.steer, &PlayerCar::steerUpgrade, u.steerText, u.steerLevelText}};
    for (RowCase& r : rows) {
        SCOPED_TRACE(r.buy->gameObject()->name());
        // One short of the first price, the closest amount that must still be refused.
        PlayerData::SetGold(999);
        kit.Press(r.buy);
        EXPECT_EQ(kit.Gold(), 999);
        EXPECT_EQ(truck.*r.level, 1);
        EXPECT_TRUE(r.buy->interactable);  // not enough money leaves the button as it was

        // Exactly the price is enough and leaves 0; the row then shows level 2 with the next
        // price, 1500.
        PlayerData::SetGold(1000);
        kit.Press(r.buy);
        EXPECT_EQ(kit.Gold(), 0);
        EXPECT_EQ(truck.*r.level, 2);
        EXPECT_EQ(r.price->text, "1500");
        EXPECT_EQ(r.number->text, "110");
        EXPECT_EQ(u.moneyText->text, "0");
    }
    // 2 + 2 + 2: a later row that also raised an earlier row's level would make the sum larger.
    EXPECT_EQ(truck.engineUpgrade + truck.brakeUpgrade + truck.steerUpgrade, 6);
}

TEST_F(Upgrades, MissionsShowTheMissionVehiclesOwnView) {
    struct Case {
        CarType type;
        int record;  // -1: the type has no record in the table
        bool owned;
    } cases[] = {{CarType::Kirovets, 3, true}, {CarType::LoggingTractor, 1, false}, {CarType::TowTruck, -1, false}};
    kit.menu->SetGameRegimeMissions();
    kit.pd->playerCars[3]->bought = true;
    for (const Case& c : cases) {
        const char* name = EnumNames<CarType>::names[static_cast<int>(c.type)];
        SCOPED_TRACE(name);
        // Hidden first, so that opening it again makes the controller choose anew for this round's
        // type.
        kit.upgrade->gameObject()->SetActive(false);
        kit.menu->SetCarType(name);
        kit.OpenUpgrade();
        UpgradeController& u = *kit.upgrade;
        for (auto& [type, view] : kit.views) EXPECT_EQ(view->activeSelf(), type == c.type);
        EXPECT_FALSE(On(u.mainCamera) || On(u.garageCamera) || On(u.garageButton));
        EXPECT_TRUE(On(u.missionButton) && On(u.startButton));
        if (c.record >= 0) {
            EXPECT_EQ(u.plCar, kit.pd->playerCars[c.record]);
            // Only a vehicle the player owns takes upgrades, also in missions.
            EXPECT_EQ(kit.engine->interactable, c.owned);
            EXPECT_EQ(On(u.notOwnedNote), !c.owned);
            // Called directly, past the button, so the refusal has to come from the controller: an
            // owned vehicle pays 1000 of the 1500, one not owned pays nothing.
            u.UpgradeEngine();
            EXPECT_EQ(kit.Gold(), c.owned ? 500 : 1500);
            // Undoes the purchase, since the next round counts from 1500 again.
            PlayerData::SetGold(1500);
        } else {
            // Without a record there is no vehicle to upgrade, so a direct call has to cope with a
            // null plCar and leave the gold alone.
            EXPECT_EQ(u.plCar, nullptr);
            EXPECT_FALSE(kit.engine->interactable || kit.brakes->interactable || kit.steer->interactable);
            u.UpgradeEngine();
            EXPECT_EQ(kit.Gold(), 1500);
        }
    }
}

// No record is marked as chosen here; the type on the driven vehicle's CarView is what has to lead
// to record 2.
TEST(UpgradesInGame, TheVehicleDrivenIsTheOneUpgraded) {
    TestWorld w;
    MenuKit kit(w);
    w->ResetActiveScene("game");
    GameObject* maz = w.Create("PlayerMAZ");
    auto* view = maz->AddComponent<CarView>();
    view->type = CarType::MAZLoggingTruck;
    GameObject* g = w.Create("GameManager");
    g->SetActive(false);
    auto* gm = g->AddComponent<GameManager>();
    g->SetActive(true);
    gm->playerCar = view;
    GameObject* screen = w.Create("Upgrade");
    // Kept inactive until its label is set: the controller picks the vehicle and fills the text on
    // activation, and no step runs before the checks.
    screen->SetActive(false);
    auto* u = screen->AddComponent<UpgradeController>();
    u->engineText = screen->AddComponent<Text>();
    screen->SetActive(true);
    EXPECT_EQ(u->plCar, kit.pd->playerCars[2]);
    EXPECT_EQ(u->engineText->text, "1000");
}
