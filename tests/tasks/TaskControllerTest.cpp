/*
 * Checks how the task controller counts items, judges a mission's goal and drives the goal zone,
 * arrow, mission text and truck logs. The counter tests use a bare controller, while the rest
 * build a game scene, adjust its task or the player's state and only then start it, so the start
 * sees the finished setup. From there a test either feeds items in directly or steps frames and
 * physics, then reads back the events raised and the objects shown. Each case in a table gets a
 * fresh world, so no count or event carries over to the next.
 */
#include <gtest/gtest.h>

#include "engine/physics/Physics.hpp"
#include "support/game/GameSceneKit.hpp"
#include "engine/ui/Selectable.hpp"

using namespace th;
using namespace th::test;

namespace {
using Raised = std::vector<ItemType>;

// Keeps a log of the item types raised, in order, next to the controller that raises them. The
// subscription holds this object's address, so it has to stay where it was built for as long as
// the controller may raise.
struct Counters {
    explicit Counters(TestWorld& w) : tc(w.Add<TaskController>("Missions")) {
        tc->ItemIncremented.Add([this](ItemType t) { raised.push_back(t); });
    }
    // The order here is the one the expected lists in the tables are written in: evacuated,
    // chopped, delivered, in cart. It is not the order in which a reset raises its events.
    std::vector<int> values() const {
        return {tc->CurrentCarsEvacuated(), tc->CurrentTreesChopped(), tc->CurrentTreeDelivered(), tc->CurrentLogInCar()};
    }
    TaskController* tc;
    Raised raised;
};
}  // namespace

// The last three types have no counter, so incrementing them must leave all four values at zero
// and raise nothing at all.
TEST(TaskCounters, EachItemMovesItsOwnCounterAndRaisesItsType) {
    struct Case {
        ItemType item;
        std::vector<int> after;  // evacuated, chopped, delivered, in cart
        Raised raised;
    } cases[] = {
        {ItemType::CarEvacuated, {1, 0, 0, 0}, {ItemType::CarEvacuated}},
        {ItemType::TreeChopped, {0, 1, 0, 0}, {ItemType::TreeChopped}},
        {ItemType::TreeDelivered, {0, 0, 1, 0}, {ItemType::TreeDelivered}},
        {ItemType::LogInCart, {0, 0, 0, 1}, {ItemType::LogInCart}},
        {ItemType::LogDelivery, {0, 0, 0, 0}, {}},
        {ItemType::Default, {0, 0, 0, 0}, {}},
        {ItemType::No, {0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumNames<ItemType>::names[static_cast<int>(c.item)]);
        TestWorld w;
        Counters k(w);
        k.tc->IncrementItem(c.item, 1);
        EXPECT_EQ(k.values(), c.after);
        EXPECT_EQ(k.raised, c.raised);
    }
}

// A reset raises for each counter it writes, whether or not the value changes, so listeners hear
// four events even from a fresh controller.
TEST(TaskCounters, ResetWritesZeroFourTimesInItsOrderEvenWhenAlreadyZero) {
    TestWorld w;
    Counters k(w);
    k.tc->ResetTaskCounters();
    EXPECT_EQ(k.raised, (Raised{ItemType::CarEvacuated, ItemType::LogInCart, ItemType::TreeDelivered, ItemType::TreeChopped}));
    k.tc->IncrementItem(ItemType::LogInCart, 3);
    // The amount is added as given, so a negative one takes items away: 3 - 1 leaves 2.
    k.tc->IncrementItem(ItemType::LogInCart, -1);
    EXPECT_EQ(k.tc->CurrentLogInCar(), 2);
    k.raised.clear();
    k.tc->ResetTaskCounters();
    EXPECT_EQ(k.values(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(k.raised.size(), 4u);
}

namespace {
// A mission scene whose mission 3 counts `goal` up to `quantity`.
struct Mission {
    // The mission level and the task index must be the same number, 3, for the edited task to be
    // the one played. Subscribing here, before the scene starts, means a completion raised during
    // the start would be counted too.
    Mission(TestWorld& w, ItemType goal, int quantity) : kit(w) {
        PlayerData::missionLevel = 3;
        kit.tasks->tasks[3].actionRequired = goal;
        kit.tasks->tasks[3].quantityActionRequired = quantity;
        kit.tasks->MissionCompleted.Add([this] { ++completed; });
    }
    GameSceneKit kit;
    int completed = 0;
};
}  // namespace

// Completion is not latched: every counter change tests the goal again, and anyone listening must
// cope with hearing it more than once.
TEST(MissionGoal, TheCountedItemReachingTheQuantityCompletesAgainOnEveryLaterChange) {
    TestWorld w;
    Mission m(w, ItemType::LogInCart, 5);
    m.kit.Start();
    TaskController* tc = m.kit.tasks;
    for (int i = 0; i < 4; ++i) tc->IncrementItem(ItemType::LogInCart, 1);
    tc->IncrementItem(ItemType::TreeChopped, 7);  // another item never completes it
    EXPECT_EQ(m.completed, 0);
    tc->IncrementItem(ItemType::LogInCart, 1);
    EXPECT_GE(m.completed, 1);
    int before = m.completed;
    // The cart drops from 5 to 4, below the goal, so nothing is raised. Putting the log back makes
    // it 5 again and raises once, and the evacuated car raises once more because 5 still meets 5.
    tc->IncrementItem(ItemType::LogInCart, -1);  // a log taken out
    EXPECT_EQ(m.completed, before);
    tc->IncrementItem(ItemType::LogInCart, 1);  // and put back
    EXPECT_EQ(m.completed, before + 1);
    tc->IncrementItem(ItemType::CarEvacuated, 1);  // any change while the goal holds
    EXPECT_EQ(m.completed, before + 2);
}

// A quantity of 0 is already met by an untouched counter (0 reaches 0), yet the check runs only on
// a change, so an evacuated car completes a log goal. A delivery goal ignores the counters even at
// quantity 0.
TEST(MissionGoal, EachGoalReadsItsOwnCounterAndAZeroQuantityCompletesOnTheFirstChange) {
    struct Case {
        ItemType goal;
        int quantity;
        ItemType changed;
        bool completes;
    } cases[] = {
        {ItemType::CarEvacuated, 1, ItemType::CarEvacuated, true},
        {ItemType::CarEvacuated, 1, ItemType::TreeChopped, false},
        {ItemType::TreeChopped, 1, ItemType::TreeChopped, true},
        {ItemType::TreeDelivered, 1, ItemType::TreeDelivered, true},
        {ItemType::TreeDelivered, 1, ItemType::LogInCart, false},
        {ItemType::LogInCart, 0, ItemType::CarEvacuated, true},
        {ItemType::LogDelivery, 0, ItemType::LogInCart, false},  // judged by triggers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(EnumNames<ItemType>::names[static_cast<int>(c.goal)], " changed by ",
                         EnumNames<ItemType>::names[static_cast<int>(c.changed)]));
        TestWorld w;
        Mission m(w, c.goal, c.quantity);
        m.kit.Start();
        m.kit.tasks->IncrementItem(c.changed, 1);
        EXPECT_EQ(m.completed > 0, c.completes);
    }
}

TEST(MissionGoal, LoggingTruckLogsShowOnlyForADeliveryMission) {
    for (ItemType goal : {ItemType::LogDelivery, ItemType::LogInCart}) {
        TestWorld w;
        Mission m(w, goal, 1);
        GameObject* container = w.Create("TruckLogs");
        GameObject* log = m.kit.Child(container, "Log");
        // The log is switched off on its own while its container is on, so a delivery has to
        // switch on the children too, and the other goal has to switch the container off.
        log->SetActive(false);
        m.kit.tasks->loggingTruckLogsContainers.push_back(container);
        m.kit.Start();
        bool delivery = goal == ItemType::LogDelivery;
        EXPECT_EQ(container->activeSelf(), delivery);
        EXPECT_EQ(log->activeSelf(), delivery);
        EXPECT_EQ(m.kit.switchButton->interactable, !delivery);
    }
}

// The controller's own object moves to the task's position and carries the zone, and the arrow is
// lit only while no player body is inside.
TEST(MissionZone, ZoneArrowAndTheCountOfPlayerContacts) {
    TestWorld w;
    Mission m(w, ItemType::LogInCart, 1);
    GameObject* goal = w.Create("Goal3");
    goal->transform()->setPosition({0, 0, 40});
    Task& task = m.kit.tasks->tasks[3];
    task.position = goal->transform();
    task.radius = 4;
    m.kit.arrow->SetActive(false);
    m.kit.arrow->transform()->setPosition({0, 3, 0});
    m.kit.Start();
    TaskController* tc = m.kit.tasks;
    EXPECT_EQ(tc->transform()->position(), Vector3(0, 0, 40));
    EXPECT_TRUE(m.kit.zone->enabled());
    EXPECT_EQ(m.kit.zone->radius, 4);
    EXPECT_FALSE(tc->correct_zone);
    w.Step(2);
    EXPECT_TRUE(m.kit.arrow->activeSelf());
    Vector3 e = m.kit.arrow->transform()->eulerAngles();
    EXPECT_NEAR(e.x, 60, 1e-3f);  // tipped down for the chase camera
    EXPECT_NEAR(e.y, 0, 1e-3f);   // facing the zone straight ahead

    // Real contacts: a deer passes through unseen, the player's truck counts.
    auto body = [&](const char* name, const char* tag, float x) {
        // From z 30 at 10 m/s a body is at z 40, the middle of the zone, after one second, and at
        // z 50 after two, past the edge at 44. The deer and the truck keep to x -1 and 1 so that
        // they don't touch.
        GameObject* g = w.Create(name);
        g->setTag(tag);
        g->transform()->setPosition({x, 0, 30});
        g->AddComponent<BoxCollider>();
        auto* rb = g->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->setVelocity({0, 0, 10});
        return g;
    };
    body("Deer", "Untagged", -1);
    w.StepSeconds(1);
    EXPECT_FALSE(tc->correct_zone);
    EXPECT_TRUE(m.kit.arrow->activeSelf());
    body("Truck", "Player", 1);
    w.StepSeconds(1);
    EXPECT_TRUE(tc->correct_zone);
    EXPECT_FALSE(m.kit.arrow->activeSelf());
    w.StepSeconds(1);  // out the far side
    EXPECT_FALSE(tc->correct_zone);
    EXPECT_TRUE(m.kit.arrow->activeSelf());
}

// With no radius the position is ignored: the controller stays at the origin, and the player
// counts as being in the right place from the start.
TEST(MissionZone, ATaskWithoutARadiusHasNoZoneAndNoArrow) {
    TestWorld w;
    Mission m(w, ItemType::LogInCart, 1);
    m.kit.tasks->tasks[3].position = w.Create("Somewhere")->transform();
    m.kit.Start();
    EXPECT_FALSE(m.kit.zone->enabled());
    EXPECT_FALSE(m.kit.arrow->activeSelf());
    EXPECT_TRUE(m.kit.tasks->correct_zone);
    EXPECT_EQ(m.kit.tasks->transform()->position(), Vector3(0, 0, 0));
}

// Mission 1 waits for the common tutorial, 2 for timber and 5 for tow. The other flags don't
// matter, and mission 3 waits for none even with all three at 0.
TEST(MissionText, FirstMissionsOfEachVehicleWaitForTheirTutorial) {
    struct Case {
        int mission;
        int common, timber, tow;
        bool waits;
    } cases[] = {
        {1, 0, 1, 1, true}, {1, 1, 0, 0, false}, {2, 1, 0, 1, true},
        {5, 1, 1, 0, true}, {5, 0, 0, 1, false}, {3, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str("mission ", c.mission));
        TestWorld w;
        GameSceneKit kit(w);
        PlayerData::missionLevel = c.mission;
        PlayerData::tutorialCompleted = c.common;
        PlayerData::tutorialCompletedTimber = c.timber;
        PlayerData::tutorialCompletedTow = c.tow;
        kit.SaveState();
        GameManager* gm = kit.Start();
        w.Step();
        // The text object may still be switched off here, so the search has to include inactive
        // objects.
        Text* message = kit.careerText->GetComponentInChildren<Text>(true);
        EXPECT_EQ(kit.careerText->activeSelf(), !c.waits);
        if (c.waits) {
            gm->TutorialCompleted();
            gm->TutorialCompletedTimber();
            gm->TutorialCompletedTow();
            EXPECT_TRUE(kit.careerText->activeSelf());
        }
        EXPECT_EQ(message->text, "Mission " + std::to_string(c.mission) + "\nLoad the logs");
    }
}

TEST(FreeRideArrow, FollowsTheRunningTaskAndGoesOutWithIt) {
    TestWorld w;
    GameSceneKit kit(w);
    PlayerData::SetGameRegime(GameRegime::Free);
    kit.pd->playerCars[0]->current = true;
    auto* freeRide = w.Add<FakeFreeRide>("FreeRide");
    freeRide->transform()->setPosition({30, 3, 0});
    freeRide->task.radius = 6;
    freeRide->running = true;
    kit.arrow->SetActive(false);
    kit.arrow->transform()->setPosition({0, 3, 0});
    kit.Start();
    w.Step();
    kit.tasks->UseArrow();
    w.Step();
    EXPECT_TRUE(kit.arrow->activeSelf());
    // The ride lies 30 m along x from the arrow and level with it, which gives a yaw of 90
    // degrees.
    EXPECT_NEAR(kit.arrow->transform()->eulerAngles().y, 90, 1e-3f);
    EXPECT_NEAR(kit.arrow->transform()->eulerAngles().x, 60, 1e-3f);

    freeRide->running = false;  // the task was cleared
    w.Step(2);
    EXPECT_FALSE(kit.arrow->activeSelf());
    // Switching the arrow on by hand shows whether the routine is still running: if it were, it
    // could put the arrow out again within these frames.
    kit.arrow->SetActive(true);
    w.Step(2);
    EXPECT_TRUE(kit.arrow->activeSelf());  // the routine has ended

    freeRide->running = true;
    kit.tasks->UseArrow();
    // Stopping in the same frame must cancel the routine although the task is running, so an arrow
    // switched off by hand stays off.
    kit.tasks->StopUseArrow();
    kit.arrow->SetActive(false);
    w.Step(2);
    EXPECT_FALSE(kit.arrow->activeSelf());
}
