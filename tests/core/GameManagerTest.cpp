/*
 * Checks how the game manager sets up a scene: which vehicle it picks, what it shows, and what the
 * start sequence does over the first second. Most tests build the scene with GameSceneKit.
 * Whatever the choice of vehicle depends on, such as the regime, mission level or current record,
 * is set before the manager starts. Stepping the world afterwards runs the sequence that loads the
 * save and later begins play. The last test loads its own scene text instead, because there the
 * order of the objects matters.
 */
#include <gtest/gtest.h>

#include "engine/loop/Console.hpp"
#include "engine/vehicle/VehicleCameras.hpp"
#include "services/AdsManager.hpp"
#include "support/game/GameSceneKit.hpp"
#include "core/CarView.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/vehicle/VehicleController.hpp"

using namespace th;
using namespace th::test;

namespace {
bool on(GameObject* g) { return g->activeSelf(); }
}  // namespace

TEST(GameManager, FreeRideParksEveryVehicleEnablesOnlyTheChosenOneAndRestoresSavedPoses) {
    TestWorld w;
    GameSceneKit kit(w);
    PlayerData::SetGameRegime(GameRegime::Free);
    // In free ride the record marked current decides the vehicle, so it has to be marked before
    // the start.
    kit.pd->playerCars[3]->current = true;  // Kirovets
    GameManager* gm = kit.Start();

    KitVehicle& kirovets = kit.vehicles[CarType::Kirovets];
    EXPECT_TRUE(gm->playerCar == kirovets.car);
    EXPECT_TRUE(gm->playerTransform == kirovets.car->transform());
    EXPECT_FALSE(gm->inDirt);
    for (auto& [type, v] : kit.vehicles) {
        SCOPED_TRACE(EnumNames<CarType>::names[static_cast<int>(type)]);
        // Parked vehicles stay visible in free ride; only their controllers and effects are off.
        EXPECT_TRUE(on(v.car->gameObject()));
        EXPECT_EQ(v.controller->enabled(), type == CarType::Kirovets);
        // Parked vehicles have their effects off; the driven one smokes.
        EXPECT_EQ(on(v.exhaust), type == CarType::Kirovets);
    }
    // The chosen vehicle's mud emitters: all but the last.
    Transform* dirt = kirovets.dirt->transform();
    EXPECT_TRUE(dirt->GetChild(0)->gameObject()->activeSelf());
    EXPECT_TRUE(dirt->GetChild(1)->gameObject()->activeSelf());
    EXPECT_FALSE(dirt->GetChild(2)->gameObject()->activeSelf());
    EXPECT_EQ(kirovets.car->transform()->position(), Vector3(40, 0, 0));  // the choice moves nobody
    EXPECT_TRUE(kit.Shown("commonGUI"));
    EXPECT_TRUE(kit.Shown("commonCarGUI"));
    EXPECT_FALSE(kit.Shown("loggingTruckCarGUI"));

    // A save made now keeps the poses; the start sequence's load puts them back.
    kirovets.car->transform()->setPosition({7, 1, 3});
    kit.SaveState();
    // Moved away again after the save, so that finding it at the saved place can only be the work
    // of the load.
    kirovets.car->transform()->setPosition({40, 0, 0});
    w.Step();
    EXPECT_EQ(kirovets.car->transform()->position(), Vector3(7, 1, 3));
}

TEST(GameManager, MissionsShowOnlyTheMissionVehicleAtTheTasksStartPosition) {
    for (bool hasStart : {true, false}) {
        SCOPED_TRACE(hasStart ? "with a start position" : "without one");
        TestWorld w;
        GameSceneKit kit(w);
        // The level is also the index of the task, which is why the start position below goes into
        // tasks[3].
        PlayerData::missionLevel = 3;  // a logging truck mission
        GameObject* start = w.Create("Start3");
        start->transform()->SetPositionAndRotation({5, 2, -8}, Quaternion::Euler(0, 90, 0));
        if (hasStart) kit.tasks->tasks[3].startPosition = start->transform();
        // Added before the start, so that the manager has a camera to point at the mission
        // vehicle.
        auto* chase = w.Add<ChaseCamera>("Vehicle camera");
        GameManager* gm = kit.Start();

        // Unlike free ride, a mission switches the other vehicles off altogether.
        for (auto& [type, v] : kit.vehicles) EXPECT_EQ(on(v.car->gameObject()), type == CarType::LoggingTruck);
        KitVehicle& truck = kit.vehicles[CarType::LoggingTruck];
        EXPECT_TRUE(truck.controller->enabled());
        EXPECT_TRUE(gm->playerTransform == truck.car->transform());
        EXPECT_TRUE(chase->target == truck.car->transform());
        EXPECT_TRUE(kit.Shown("loggingTruckCarGUI"));
        EXPECT_FALSE(kit.Shown("towCarGUI"));
        Vector3 p = truck.car->transform()->position();
        // Without a start position the truck keeps the place and heading it had in the scene.
        EXPECT_EQ(p, hasStart ? Vector3(5, 2, -8) : Vector3(10, 0, 0));
        EXPECT_NEAR(truck.car->transform()->eulerAngles().y, hasStart ? 90 : 0, 1e-3f);
    }
}

// Each vehicle depends on one flag only: the harvester on timber, the tow truck on tow, UAZ and
// KRAZ on common. The logging truck has no panel even with all three at 0. The KRAZ row sets the
// other two flags to show that they do not count.
TEST(GameManager, TutorialPanelThatTheVehicleStillNeeds) {
    struct Case {
        CarType car;
        int common, timber, tow;
        const char* shown;  // null: none
    } cases[] = {
        {CarType::UAZ, 0, 0, 0, "tutorialCommon"},
        {CarType::KRAZ, 0, 1, 1, "tutorialCommon"},
        {CarType::UAZ, 1, 0, 0, nullptr},
        {CarType::TimberHarvester, 0, 0, 0, "tutorialHarvester"},
        {CarType::TimberHarvester, 0, 1, 0, nullptr},
        {CarType::TowTruck, 1, 1, 0, "tutorialTow"},
        {CarType::TowTruck, 0, 0, 1, nullptr},
        {CarType::LoggingTruck, 0, 0, 0, nullptr},
    };
    TestWorld w;
    GameSceneKit kit(w);
    GameManager* gm = kit.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumNames<CarType>::names[static_cast<int>(c.car)]);
        // All cases share one scene, so a panel left open by the case before would pass for this
        // one's.
        for (const char* p : {"tutorialCommon", "tutorialHarvester", "tutorialTow"}) kit.sets[p]->SetActive(false);
        PlayerData::tutorialCompleted = c.common;
        PlayerData::tutorialCompletedTimber = c.timber;
        PlayerData::tutorialCompletedTow = c.tow;
        gm->CheckTutorialCompletion(c.car);
        for (const char* p : {"tutorialCommon", "tutorialHarvester", "tutorialTow"})
            EXPECT_EQ(kit.Shown(p), c.shown && std::string(c.shown) == p) << p;
    }

    // The panel's control marks the tutorial done and saves.
    PlayerData::tutorialCompletedTow = 0;
    // Counts the event, to show that finishing the tutorial raises it exactly once.
    int raised = 0;
    PlayerData::TutorialCompletedEvent.Add([&] { ++raised; });
    gm->TutorialCompletedTow();
    EXPECT_EQ(PlayerData::tutorialCompletedTow, 1);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(PlayerPrefs::HasKey("GoldCurrent"));
}

// Follows the start in three stages: what happens at creation, what the first step completes, and
// what changes once a second has passed. The saved fuel of 40 and durability of 70 serve as
// markers, since they stay visible until play begins and fills both to 100.
TEST(GameManager, StartSequenceShowsTheStateWiresTheSystemsAndPlaysOneSecondLater) {
    TestWorld w;
    GameSceneKit kit(w);
    GameObject* links = w.Create("Links");
    links->AddComponent<FakeBots>();
    links->AddComponent<FakeFog>();
    GameObject* adsGO = w.Create("Ads");
    // Kept off until its settings and canvas are in place, so that the component wakes with them
    // ready.
    adsGO->SetActive(false);
    auto* ads = adsGO->AddComponent<AdsManager>();
    ads->isDebugAds = true;
    ads->useMediationSdk = false;
    GameObject* adCanvas = kit.Child(adsGO, "AdCanvas");
    kit.Child(adCanvas, "FakeMessageText")->AddComponent<Text>();
    adsGO->SetActive(true);

    PlayerData::missionLevel = 1;  // the logging truck, record 0
    kit.pd->playerCars[0]->tankVolume = 40;
    kit.pd->playerCars[0]->durability = 70;
    // Written to the save before the start, because the start sequence loads the records from
    // there.
    kit.SaveState();
    GameManager* gm = kit.Start();
    EXPECT_EQ(linkCalls(), (std::vector<std::string>{"bots"}));  // at creation
    // Taken before the first step, in which the manager adds its own handler; the count must come
    // back to this number once it is destroyed.
    size_t goldHandlers = PlayerData::GoldChanged.count();
    w.Step();

    EXPECT_EQ(linkCalls(), (std::vector<std::string>{"bots", "fog"}));  // fog at the end of the start
    EXPECT_TRUE(adCanvas->activeSelf());                                // the interstitial, as a fake advert
    EXPECT_EQ(kit.moneyText->text, "1500");
    // A change after the start shows that the label follows the event and was not just filled
    // once.
    PlayerData::SetGold(1725);
    EXPECT_EQ(kit.moneyText->text, "1725");
    EXPECT_TRUE(gm->currentPlayerCarInfo == kit.pd->playerCars[0]);
    EXPECT_EQ(PlayerData::Fuel(), 40);
    EXPECT_EQ(PlayerData::MaxFuel, 100);
    EXPECT_FLOAT_EQ(kit.fuelSlider->value(), 0.4f);
    EXPECT_FLOAT_EQ(kit.breakingSlider->value(), 0.7f);
    // Fuel at 40 is low enough for an offer, but there is no station here to make one.
    EXPECT_FALSE(kit.fuelButton->activeSelf());
    EXPECT_TRUE(gm->playerCarController == kit.vehicles[CarType::LoggingTruck].controller);
    EXPECT_TRUE(gm->playerHeadLights);
    // The mark hangs 50 above the truck, which stands at (10, 0, 0).
    EXPECT_EQ(gm->playerMark->transform()->position(), Vector3(10, 50, 0));

    // The waits of 0.9 and 0.2 seconds close in on the one-second delay from both sides.
    w.StepSeconds(0.9);
    EXPECT_EQ(PlayerData::Fuel(), 40);
    w.StepSeconds(0.2);
    EXPECT_EQ(PlayerData::Fuel(), 100);
    EXPECT_EQ(PlayerData::Durability(), 100);
    EXPECT_FLOAT_EQ(kit.fuelSlider->value(), 1);
    EXPECT_EQ(Time::timeScale(), 1);

    // Gone with its scene, it leaves no handler behind.
    DestroyImmediate(gm->gameObject());
    EXPECT_EQ(PlayerData::GoldChanged.count(), goldHandlers);
    // The label outlives the manager, so a handler left behind would write 5 into it.
    PlayerData::SetGold(5);
    EXPECT_EQ(kit.moneyText->text, "1725");
}

// With no record to load, the tank and durability are at 100 right after the first step, where a
// recorded vehicle would still show its saved values. Missing headlights only lead to a log entry,
// and the start carries on.
TEST(GameManager, MissionVehicleWithoutARecordStartsFullAndItsMissingHeadlightsAreReported) {
    TestWorld w;
    GameSceneKit kit(w);
    PlayerData::missionLevel = 4;
    // Mission 4 is given to a vehicle for which the kit holds no record.
    kit.tasks->tasks[4].carType = CarType::UAZ;
    GameManager* gm = kit.Start();
    EXPECT_TRUE(TestWorld::LogContains("There's no headlights on player's car"));
    EXPECT_FALSE(gm->playerHeadLights);
    w.Step();
    EXPECT_EQ(PlayerData::Fuel(), 100);
    EXPECT_EQ(PlayerData::Durability(), 100);
    EXPECT_TRUE(kit.Shown("tutorialCommon"));
}

TEST(GameManager, ParksVehiclesThatComeAfterItInTheSceneFile) {
    TestWorld w;
    // This test does without the kit, so it clears the static player state and the time scale
    // itself; both would otherwise carry over from earlier tests.
    PlayerData::ResetClassState();
    Time::setTimeScale(1);
    // Record 0 is the logging truck, the vehicle expected as the player's below.
    w.Add<PlayerData>("PlayerData")->playerCars[0]->current = true;
    PlayerData::SetGameRegime(GameRegime::Free);
    // The manager wakes first; the vehicles below it are not awake yet.
    w.LoadScene(Value::Parse(R"({"objects": [
        {"name": "GameManager", "components": [{"component": "GameManager",
          "cars": ["/PlayerLoggingTruck", "/PlayerKirovets"]}]},
        {"name": "PlayerLoggingTruck", "components": [{"component": "CarView", "type": "LoggingTruck", "view": "/PlayerLoggingTruck"}],
         "children": [{"name": "Exhaust", "components": [{"component": "ParticleSystem"}]}]},
        {"name": "PlayerKirovets", "components": [{"component": "CarView", "type": "Kirovets", "view": "/PlayerKirovets"}],
         "children": [{"name": "Exhaust", "components": [{"component": "ParticleSystem"}]}]}]})"), "game");
    // The manager has to find the vehicle by its type although that vehicle had not yet woken.
    EXPECT_TRUE(GameManager::instance->playerCar->type == CarType::LoggingTruck);
    // The parked vehicle's exhaust must still be off after the vehicle itself has woken, later
    // than the manager that parked it.
    EXPECT_FALSE(Console::FindObject("/PlayerKirovets")->transform()->Find("Exhaust")->gameObject()->activeSelf());
}
