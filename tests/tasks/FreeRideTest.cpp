// Free ride: task givers, the free-ride controller and its tasks' ends, with
// real contacts of a vehicle-like body driving through the volumes.
#include <gtest/gtest.h>

#include <set>

#include "support/game/FreeRideKit.hpp"
#include "core/CarView.hpp"
#include "engine/ui/Selectable.hpp"

using namespace th;
using namespace th::test;

namespace {
constexpr Vector3 kQuarry{-30, 0, 100}, kSawmill{-60, 0, 100}, kGarage{-90, 0, 100}, kSide{-45, 0, 100};

// Drives the truck into a giver on the lane at `x` and stops there.
void DriveInto(Driver& truck, Vector3 giver) { truck.DriveThrough(giver - Vector3(0, 0, 20), giver); }
// Across the volume at `at`, from 20 m before it to 20 m past it.
void DriveAcross(Driver& truck, Vector3 at) { truck.DriveThrough(at - Vector3(0, 0, 20), at + Vector3(0, 0, 20)); }

void StepGameTime(TestWorld& w, double seconds, double dt = 0.25) {
    // Bounded: a game stopped on the way (an end screen) stops the clock.
    double end = Time::timeAsDouble() + seconds;
    for (int frames = static_cast<int>(seconds / dt) + 10; frames > 0 && Time::timeAsDouble() < end; --frames) w.Step(1, dt);
}

std::string Shown(const FreeRideKit& k) {
    return k.textPanel->transform()->Find("Card/Message")->gameObject()->GetComponent<Text>()->text;
}
}  // namespace

TEST(FreeRide, DrivingIntoAGiverStartsItsTask) {
    TestWorld w;
    FreeRideKit k(w);
    GameObject* logs = w.Create("QuarryLogs");
    logs->SetActive(false);
    GameObject* gate = w.Create("QuarryGate");
    Task task = k.LogTask();
    task.setObjectsActiveForTask.objects = {logs};
    task.setObjectsInactiveForTask.objects = {gate};
    TaskGiver* quarry = k.Giver("Quarry", kQuarry, task);
    TaskGiver* sawmill = k.Giver("Sawmill", kSawmill, k.LogTask());
    Task towing = k.LogTask();
    towing.carType = CarType::TowTruck;
    TaskGiver* garage = k.Giver("Garage", kGarage, towing);
    GameObject* ring = InstantiatePrefab("tasks/goal_zone", k.freeRide->transform());
    int started = 0;
    k.freeRide->TaskStarted.Add([&] { ++started; });
    TaskController* tc = k.kit.tasks;
    tc->SetCurrentLogInCar(2);
    tc->SetCurrentTreesChopped(5);
    k.Start();

    // Only the givers of the vehicle driven stand in the world, each offering its task.
    EXPECT_TRUE(quarry->gameObject()->activeSelf());
    EXPECT_TRUE(sawmill->gameObject()->activeSelf());
    EXPECT_FALSE(garage->gameObject()->activeSelf());
    EXPECT_TRUE(k.Marker(quarry) && k.Marker(sawmill));
    EXPECT_FALSE(k.kit.arrow->activeSelf());
    EXPECT_FALSE(ring->transform()->GetChild(0)->gameObject()->activeSelf());  // no task, no zone to show

    Driver deer(w, "Untagged");
    DriveAcross(deer, kSawmill);
    EXPECT_FALSE(k.freeRide->CurrentTask);
    EXPECT_TRUE(k.Marker(sawmill));

    Driver truck(w);
    DriveInto(truck, kQuarry);
    ASSERT_TRUE(k.freeRide->CurrentTask);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(k.freeRide->CurrentTaskGiver.get(), quarry);
    EXPECT_EQ(k.freeRide->CurrentTask->reward, 700);
    EXPECT_EQ((std::vector<int>{tc->CurrentCarsEvacuated(), tc->CurrentTreesChopped(), tc->CurrentTreeDelivered(),
                                tc->CurrentLogInCar()}),
              (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(quarry->BlockMission);
    EXPECT_TRUE(quarry->gameObject()->activeSelf());
    EXPECT_FALSE(k.Marker(quarry));
    EXPECT_FALSE(sawmill->gameObject()->activeSelf());
    EXPECT_TRUE(logs->activeSelf());
    EXPECT_FALSE(gate->activeSelf());
    EXPECT_TRUE(k.zone->enabled());
    EXPECT_EQ(k.zone->radius, 6);
    EXPECT_EQ(k.freeRide->transform()->position(), FreeRideKit::kGoal);
    EXPECT_EQ(Time::timeScale(), 0);  // the game waits while the text is read
    EXPECT_TRUE(k.textPanel->activeSelf());
    EXPECT_EQ(Shown(k), "Load the logs\nat the quarry");

    w.Step();  // a stopped game still draws: the arrow and the zone's ring are up
    EXPECT_TRUE(k.kit.arrow->activeSelf());
    EXPECT_TRUE(ring->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_EQ(ring->transform()->localScale(), Vector3(6, 6, 6));

    k.ReadTheText();
    EXPECT_FALSE(k.textPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);
    DriveAcross(truck, kQuarry);  // one task at a time
    EXPECT_EQ(started, 1);
}

TEST(FreeRide, TheCountedGoalPaysTheRewardAndTheTaskEndsOneFrameLater) {
    TestWorld w;
    FreeRideKit k(w);
    GameObject* oldBridge = w.Create("OldBridge");
    GameObject* newBridge = w.Create("NewBridge");
    newBridge->SetActive(false);
    Task task = k.LogTask(3, 700);
    task.setObjectsInactiveAfterTask.objects = {oldBridge};
    task.setObjectsActiveAfterTask.objects = {newBridge};
    TaskGiver* quarry = k.Giver("Quarry", kQuarry, task);
    TaskGiver* sawmill = k.Giver("Sawmill", kSawmill, k.LogTask());
    k.Start();
    // A later subscriber, such as a log spawner, still reads the task as it ends.
    std::vector<int> seen;
    k.freeRide->TaskCompleted.Add([&] {
        const Task* t = k.freeRide->RunningTask();
        seen.push_back(t ? t->reward : -1);
    });
    Driver truck(w);
    DriveInto(truck, kQuarry);
    k.ReadTheText();
    int gold = PlayerData::Gold();

    TaskController* tc = k.kit.tasks;
    tc->IncrementItem(ItemType::LogInCart, 1);
    tc->IncrementItem(ItemType::LogInCart, 1);
    tc->IncrementItem(ItemType::TreeChopped, 4);  // not what this task counts
    EXPECT_TRUE(seen.empty());
    tc->IncrementItem(ItemType::LogInCart, 1);
    EXPECT_EQ(seen, std::vector<int>{700});
    EXPECT_EQ(PlayerData::Gold(), gold + 700);
    EXPECT_TRUE(k.kit.taskCompletionMenu->gameObject()->activeSelf());
    EXPECT_EQ(k.kit.taskCompletionMenu->reward, 700);
    EXPECT_EQ(Time::timeScale(), 0);  // the completion screen stopped the game again
    EXPECT_FALSE(k.kit.arrow->activeSelf());
    EXPECT_TRUE(k.freeRide->CurrentTask);

    w.Step();
    EXPECT_FALSE(k.freeRide->CurrentTask);
    EXPECT_FALSE(k.freeRide->CurrentTaskGiver);
    EXPECT_EQ(k.freeRide->transform()->position(), Vector3::zero);
    EXPECT_FALSE(oldBridge->activeSelf());
    EXPECT_TRUE(newBridge->activeSelf());
    EXPECT_TRUE(sawmill->gameObject()->activeSelf());
    EXPECT_TRUE(k.Marker(sawmill));
    EXPECT_TRUE(quarry->BlockMission);
    EXPECT_FALSE(k.Marker(quarry));
    tc->IncrementItem(ItemType::LogInCart, 1);  // between tasks the goal check is quiet
    EXPECT_EQ(PlayerData::Gold(), gold + 700);
}

TEST(FreeRide, AFinishZoneEndsTheRunningTaskOnceAndDoesNothingWithoutOne) {
    TestWorld w;
    FreeRideKit k(w);
    Task delivery = k.LogTask();
    delivery.radius = 0;  // no zone, no arrow: only the finish ends it
    delivery.actionRequired = ItemType::LogDelivery;
    k.Giver("Quarry", kQuarry, delivery);
    InstantiatePrefab("tasks/finish")->transform()->setPosition(kSide);
    // Logs preloaded on the truck being driven show for a delivery; another truck's stay hidden.
    auto container = [&](CarType on) {
        GameObject* c = k.kit.Child(k.kit.vehicles[on].car->gameObject(), "Logs");
        c->SetActive(false);
        k.kit.Child(c, "Log")->SetActive(false);
        k.kit.tasks->loggingTruckLogsContainers.push_back(c);
        return c;
    };
    GameObject* ours = container(CarType::LoggingTruck);
    GameObject* other = container(CarType::MAZLoggingTruck);
    k.Start();
    int completed = 0;
    k.freeRide->TaskCompleted.Add([&] { ++completed; });
    int gold = PlayerData::Gold();

    Driver truck(w);
    DriveAcross(truck, kSide);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(PlayerData::Gold(), gold);

    DriveInto(truck, kQuarry);
    ASSERT_TRUE(k.freeRide->CurrentTask);
    EXPECT_FALSE(k.zone->enabled());
    EXPECT_TRUE(ours->activeSelf());
    EXPECT_TRUE(ours->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_FALSE(other->activeSelf());
    EXPECT_FALSE(k.kit.switchButton->interactable);
    k.ReadTheText();
    EXPECT_FALSE(k.kit.arrow->activeSelf());
    k.kit.tasks->IncrementItem(ItemType::LogInCart, 9);  // a delivery is judged by its finish alone
    EXPECT_EQ(completed, 0);

    DriveAcross(truck, kSide);  // two colliders, one vehicle: paid once
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(PlayerData::Gold(), gold + 700);
}

TEST(FreeRide, ALoseZoneDuringATaskEndsItUnpaidBehindTheStoppedLoseScreen) {
    TestWorld w;
    FreeRideKit k(w);
    k.Giver("Quarry", kQuarry, k.LogTask());
    GameObject* zone = InstantiatePrefab("tasks/lose_zone");
    zone->transform()->setPosition(kSide);
    zone->GetComponent<BoxCollider>()->size = {12, 3, 6};  // as a level sizes it; the walls follow
    k.Start();
    EXPECT_EQ(zone->transform()->Find("Look")->localScale(), Vector3(12, 3, 6));
    int lost = 0;
    k.gm->YouLose.Add([&] { ++lost; });
    Driver truck(w);
    DriveInto(truck, kQuarry);
    k.ReadTheText();
    int gold = PlayerData::Gold();

    DriveAcross(truck, kSide);
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(k.kit.sets["lose_screen"]->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0);  // the task's end let it run, the lose screen stops it again
    EXPECT_EQ(PlayerData::Gold(), gold);
    EXPECT_FALSE(k.kit.taskCompletionMenu->gameObject()->activeSelf());
    EXPECT_FALSE(k.freeRide->CurrentTask);
}

TEST(FreeRide, AUsedGiverOffersAgainAfterFiveMinutesOfRunningGameTimeEvenWhenHiddenMeanwhile) {
    TestWorld w;
    FreeRideKit k(w);
    TaskGiver* quarry = k.Giver("Quarry", kQuarry, k.LogTask());
    TaskGiver* sawmill = k.Giver("Sawmill", kSawmill, k.LogTask());
    k.Start();
    Driver truck(w);
    auto runTask = [&](Vector3 at) {
        DriveInto(truck, at);
        k.ReadTheText();
        k.freeRide->CompleteTask();
        w.Step();
        k.gm->Play();  // the completion screen's button
        truck.Park(at - Vector3(0, 0, 30));
    };
    runTask(kQuarry);
    double ended = Time::timeAsDouble();
    Time::setTimeScale(0);
    w.StepSeconds(400, 0.25);  // a stopped game counts nothing
    Time::setTimeScale(1);
    StepGameTime(w, 100);
    runTask(kSawmill);  // the quarry's giver is switched off during this task
    StepGameTime(w, 295 - (Time::timeAsDouble() - ended));
    EXPECT_TRUE(quarry->BlockMission);
    EXPECT_FALSE(k.Marker(quarry));
    DriveInto(truck, kQuarry);
    EXPECT_FALSE(k.freeRide->CurrentTask);

    StepGameTime(w, 6);
    EXPECT_FALSE(quarry->BlockMission);
    EXPECT_TRUE(k.Marker(quarry));
    EXPECT_TRUE(sawmill->BlockMission);  // its own five minutes are not up
    truck.Park(kQuarry - Vector3(0, 0, 30));
    DriveInto(truck, kQuarry);
    EXPECT_EQ(k.freeRide->CurrentTaskGiver.get(), quarry);
}

TEST(FreeRide, TheTaskObjectsStandWhereTheyStoodOnTheFirstFrameWhenTheTaskEnds) {
    TestWorld w;
    FreeRideKit k(w);
    GameObject* log = w.Create("Log");
    log->transform()->SetPositionAndRotation({-20, 0.5f, 150}, Quaternion::Euler(0, 30, 90));
    auto* body = log->AddComponent<Rigidbody>();
    body->useGravity = false;
    log->AddComponent<CapsuleCollider>();
    GameObject* sign = w.Create("Sign");
    sign->transform()->setPosition({-24, 0, 150});
    Task task = k.LogTask();
    task.setObjectsActiveForTask.objects = {log, sign};
    k.Giver("Quarry", kQuarry, task);
    k.Start();
    Driver truck(w);
    DriveInto(truck, kQuarry);
    k.ReadTheText();

    log->transform()->SetPositionAndRotation({-5, 2, 170}, Quaternion::Euler(80, 0, 0));
    body->setVelocity({0, 0, 8});
    sign->transform()->setPosition({0, 0, 0});
    w.Step(3);
    k.freeRide->CompleteTask();
    w.Step();
    k.gm->Play();
    w.StepSeconds(0.5);  // and it stays put
    EXPECT_LT(Vector3::Distance(log->transform()->position(), {-20, 0.5f, 150}), 1e-3f);
    EXPECT_LT(Quaternion::Angle(log->transform()->rotation(), Quaternion::Euler(0, 30, 90)), 0.1f);
    EXPECT_EQ(sign->transform()->position(), Vector3(-24, 0, 150));
}

TEST(TaskGiver, DrawsAnyEntryOfItsListAndKeepsItsOwnTaskWithoutOne) {
    struct Case {
        bool chooseRandomly;
        int entries;
        std::set<int> offered;  // rewards seen over many draws
    } cases[] = {{true, 3, {1, 2, 3}}, {true, 1, {1}}, {true, 0, {99}}, {false, 3, {99}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.entries, " entries, random ", c.chooseRandomly));
        TestWorld w;
        auto* giver = w.Add<TaskGiver>("Giver");
        giver->chooseRandomly = c.chooseRandomly;
        giver->task.reward = 99;
        for (int i = 1; i <= c.entries; ++i) {
            Task t;
            t.reward = i;
            giver->randomMissionContainer.push_back(t);
        }
        std::set<int> seen;
        for (int n = 0; n < 60; ++n) {
            giver->GetRandomMissionIfNeeded();
            seen.insert(giver->task.reward);
        }
        EXPECT_EQ(seen, c.offered);
    }
}

TEST(FreeRideInit, NamesWhatAFreeRideSceneLacksAndLeavesMissionsAlone) {
    for (GameRegime regime : {GameRegime::Free, GameRegime::Missions}) {
        TestWorld w;
        PlayerData::ResetClassState();
        PlayerData::SetGameRegime(regime);
        w.Add<FreeRideTaskController>("FreeRide")->Init();
        bool free = regime == GameRegime::Free;
        EXPECT_EQ(TestWorld::LogContains("There is no \"TaskController\" in FreeRideTaskController Component"), free);
        EXPECT_EQ(TestWorld::LogContains(
                      "In free ride there is no one who gives tasks, add some \"TaskGiver\" components"),
                  free);
    }
}
