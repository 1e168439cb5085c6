// Fuel and durability in a drive: the engine checks, the stations and the rescue.
#include <gtest/gtest.h>

#include "core/Stations.hpp"
#include "support/game/DrivingKit.hpp"

using namespace th;
using namespace th::test;

namespace {
// A button's text sits on its first child, so the button must have one with a Text component.
std::string label(GameObject* button) { return button->transform()->GetChild(0)->gameObject()->GetComponent<Text>()->text; }
bool interactable(GameObject* button) { return button->GetComponent<Button>()->interactable; }
}  // namespace

// Each case gets a fresh kit and a running engine, then one value is lowered. The pairs close in
// on the limits from both sides: fuel 2 stops the engine and 2.1 does not, durability 8 stops it
// and 8.1 does not.
TEST(Driving, EngineStopsOnAnEmptyTankOrABreakdownAndStartsAgainAtPlay) {
    // The ratios are single precision: 2 of 100 is 0.02f, just below 0.02.
    struct Case {
        float fuel, durability;
        const char* message;  // null: the engine keeps running
    } cases[] = {
        {2, 100, "YOU OUT OF FUEL\n CALL RESCUE"},
        {100, 8, "YOU BROKE\n CALL RESCUE"},
        {2.1f, 100, nullptr},
        {100, 8.1f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fuel " << c.fuel << ", durability " << c.durability);
        DrivingKit k;
        k.Start();
        ASSERT_TRUE(k.car->engineRunning);
        // Set only once the engine is known to run, so a stop in the next step comes from these
        // values.
        PlayerData::SetFuel(c.fuel);
        PlayerData::SetDurability(c.durability);
        k.Steps(1);
        EXPECT_EQ(k.car->engineRunning, c.message == nullptr);
        if (!c.message) continue;
        EXPECT_TRUE(k.messages->gameObject()->activeSelf());
        EXPECT_EQ(k.messages->label->text, c.message);

        // Three seconds pass with the value still low, to show that the engine does not restart by
        // itself.
        k.Seconds(3);
        EXPECT_FALSE(k.car->engineRunning) << "no notification, no start";
        k.gm->Play();  // full again
        // Starting takes the engine's own start time; the extra 0.1 s lets it finish.
        k.Seconds(k.car->engine.startTime + 0.1);
        EXPECT_TRUE(k.car->engineRunning);
    }
}

// Fuel 1 lies below the level that stops the engine, so an early check would show at once as a
// stopped engine and a message. The two waits bracket the moment the level begins to run: at 0.9 s
// the saved value still stands, at 1.1 s the tank is full.
TEST(Driving, ANearlyEmptyTankFromTheSaveIsNotCheckedBeforeTheLevelRuns) {
    DrivingKit k;
    PlayerData::SetFuel(1);  // the save keeps it in the vehicle's record
    k.pd->SaveData();
    k.Seconds(0.9);
    EXPECT_EQ(PlayerData::Fuel(), 1);
    EXPECT_TRUE(k.car->engineRunning);
    EXPECT_FALSE(k.messages->gameObject()->activeSelf());
    k.Seconds(0.2);
    EXPECT_EQ(PlayerData::Fuel(), 100);
    EXPECT_TRUE(k.car->engineRunning);
}

// The limit itself brings no offer: 80 shows nothing, 79.9 does. At 99 gold the button appears but
// cannot be pressed, at 100 it can. The rows with a value of 10 in the other stat show that a
// station looks only at what it sells.
TEST(Driving, StationsOfferBelowFourFifthsAndAskForOneHundredGold) {
    struct Case {
        CarStats sells;
        float fuel, durability;
        int gold;
        const char* offer;  // null: nothing shown
        bool interactable;
    } cases[] = {
        {CarStats::Fuel, 80, 10, 1500, nullptr, false},
        {CarStats::Fuel, 79.9f, 100, 1500, "Refill", true},
        {CarStats::Fuel, 50, 100, 100, "Refill", true},
        {CarStats::Fuel, 50, 100, 99, "Refill", false},
        {CarStats::Breaking, 10, 80, 1500, nullptr, false},
        {CarStats::Breaking, 100, 79, 150, "Repair", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fuel " << c.fuel << ", durability " << c.durability << ", gold " << c.gold);
        DrivingKit k;
        k.Start();
        PlayerData::SetFuel(c.fuel);
        PlayerData::SetDurability(c.durability);
        PlayerData::SetGold(c.gold);
        // The volume is laid over the vehicle where it stands, so the contact begins without any
        // driving.
        auto* station = k.Volume<RefillStat>("Station", k.position(), {12, 6, 16});
        station->carStat = c.sells;
        k.Steps(2);
        GameObject* button = c.sells == CarStats::Fuel ? k.fuelButton : k.repairButton;
        GameObject* sub = c.sells == CarStats::Fuel ? k.fuelSubText : k.repairSubText;
        EXPECT_EQ(button->activeSelf(), c.offer != nullptr);
        if (!c.offer) continue;
        EXPECT_EQ(label(button), c.offer);
        EXPECT_EQ(interactable(button), c.interactable);
        EXPECT_TRUE(sub->activeSelf());

        // Driving out takes the offer away.
        station->transform()->setPosition(k.position() + Vector3(0, 0, 60));
        k.Steps(2);
        EXPECT_FALSE(button->activeSelf());
        EXPECT_FALSE(sub->activeSelf());
        EXPECT_EQ(label(button), "");
    }
}

// Follows one purchase through all it touches: 150 gold less the price of 100 leaves 50, the tank
// and its bar are full, the offer goes, and the new sum is in the stored preferences.
TEST(Driving, ARefillClickFillsTheTankTakesTheMoneyHidesTheButtonAndSaves) {
    DrivingKit k;
    k.Start();
    PlayerData::SetFuel(30);
    PlayerData::SetGold(150);
    // The station's carStat is left at its default, which sells fuel.
    k.Volume<RefillStat>("Station", k.position(), {12, 6, 16});
    k.Steps(2);
    ASSERT_TRUE(k.fuelButton->activeSelf());
    ASSERT_TRUE(k.Click(k.fuelButton));
    EXPECT_EQ(PlayerData::Fuel(), PlayerData::MaxFuel);
    EXPECT_EQ(PlayerData::Gold(), 50);
    EXPECT_FLOAT_EQ(k.fuelBar->value(), 1);
    EXPECT_FALSE(k.fuelButton->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt("GoldCurrent"), 50) << "saved";
}

TEST(Driving, AStationClickThePlayerCanNoLongerPayForDoesNothing) {
    DrivingKit k;
    k.Start();
    PlayerData::SetDurability(40);
    PlayerData::SetGold(120);
    k.Volume<RefillStat>("Workshop", k.position(), {12, 6, 16})->carStat = CarStats::Breaking;
    k.Steps(2);
    ASSERT_TRUE(interactable(k.repairButton));
    // No step runs between this and the click, so the button is still pressable from the earlier
    // offer, and the refusal has to come from the purchase itself.
    PlayerData::SetGold(60);  // spent while the offer stood
    ASSERT_TRUE(k.Click(k.repairButton));
    EXPECT_EQ(PlayerData::Gold(), 60);
    EXPECT_EQ(PlayerData::Durability(), 40);
    EXPECT_TRUE(k.repairButton->activeSelf());
}

// An empty tank outranks a wreck: with both at 5 the vehicle goes to point 1. With both at 50
// neither rule applies and the nearest point is taken.
TEST(Driving, RescueTakesAnEmptyTankToPointOneAWreckToPointZeroAndKeepsTheHeading) {
    struct Case {
        float fuel, durability;
        int point;
    } cases[] = {{5, 100, 1}, {50, 5, 0}, {5, 5, 1}, {50, 50, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fuel " << c.fuel << ", durability " << c.durability);
        DrivingKit k;
        k.Start();
        std::vector<Transform*> points{k.ResetPoint({-300, 1, 0}), k.ResetPoint({300, 1, 0}),
                                       k.ResetPoint({0, 1, 40})};  // the last is the nearest
        PlayerData::SetFuel(c.fuel);
        PlayerData::SetDurability(c.durability);
        // Pitch 20 and roll 35 must be gone after the rescue, while the yaw of 75 stays.
        k.vehicle->transform()->setRotation(Quaternion::Euler(20, 75, 35));
        k.gm->RescueButton();
        EXPECT_EQ(k.position(), points[c.point]->position());
        EXPECT_NEAR(Quaternion::Angle(k.vehicle->transform()->rotation(), Quaternion::Euler(0, 75, 0)), 0, 0.01f);
        EXPECT_EQ(PlayerData::Fuel(), c.fuel) << "neither refuelled";
        EXPECT_EQ(PlayerData::Durability(), c.durability) << "nor repaired";
        EXPECT_EQ(PlayerData::Gold(), 1500) << "nor paid";
        // Time to settle under physics, since a correct pose at the moment of the move does not
        // prove that the vehicle stays up.
        k.Seconds(2);
        EXPECT_GT(k.upright(), 0.99f) << "it stands on its wheels";
    }
}

// Exactly 200 gold is not enough to enable the call, 201 is.
TEST(Driving, TheRescueCallNeedsMoreThanItsPrice) {
    DrivingKit k;
    k.Start();
    GameObject* panel = k.w.Create("RescuePanel");
    // The panel sleeps while it is put together, so the component has its button before it is
    // first switched on.
    panel->SetActive(false);
    auto* rescue = panel->AddComponent<RescueLogic>();
    rescue->callButton = k.Child(panel, "Call")->AddComponent<Button>();
    for (int gold : {200, 201}) {
        PlayerData::SetGold(gold);
        // Switching the panel on is what makes it judge the gold again, hence the off and on for
        // each sum.
        panel->SetActive(true);
        EXPECT_EQ(rescue->callButton->interactable, gold > 200) << gold;
        panel->SetActive(false);
    }
    // The loop leaves 201 gold, so paying the price of 200 leaves 1.
    rescue->PayForRescue();
    EXPECT_EQ(PlayerData::Gold(), 1);
}
