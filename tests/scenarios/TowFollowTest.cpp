// A coupled car behind the tow truck on a towing mission's route: the test
// driver couples it with the towing routine and drives to the yard, and every
// frame the car stays on the fork, moves with the truck and stays on its wheels.
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "driver/FollowRoute.hpp"
#include "driver/RoadMap.hpp"
#include "driver/TowOnto.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/ui/UI.hpp"
#include "support/TestWorld.hpp"
#include "towing/CarEvacuation.hpp"
#include "towing/TowController.hpp"

using namespace th;
using th::test::TestWorld;

TEST(TowedCar, FollowsTheTruckOverMissionFivesRoadsWithoutFlyingOffOrJittering) {
    TestWorld w;
    PlayerData::ResetClassState();
    PlayerData::SetGameRegime(GameRegime::Missions);
    PlayerData::missionLevel = 5;
    PlayerData::tutorialCompleted = 1;
    PlayerData::tutorialCompletedTow = 1;
    w.LoadScene(std::string("game"));
    w.Step(5);
    GameObject* ok = GameObject::Find("/HUD/MissionText/Card/Ok");
    ASSERT_NE(ok, nullptr);
    EventSystem::current()->Click(ok);  // the mission's text read
    w.Step(90);
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(gm && gm->playerTransform);
    auto* tow = gm->playerTransform->gameObject()->GetComponent<TowController>();
    ASSERT_NE(tow, nullptr);
    TestDriver* driver = TestDriver::Of(&w.world());
    const RoadMap& map = RoadMap::Shipped();
    driver->Begin(std::make_unique<TowOnto>("BrokenUAZ", RouteOptions{}, &map), DrivenVehicle::Player());
    for (int i = 0; i < 60 * 60 && driver->state() == TestDriver::State::Driving; ++i) w.Step();
    ASSERT_EQ(driver->state(), TestDriver::State::Done) << driver->message();
    ASSERT_TRUE(tow->car && tow->joint1);

    DrivenVehicle truck = DrivenVehicle::Player();
    Vector3 yard;
    ASSERT_TRUE(map.FindPlace("base_return", yard));
    RouteOptions options;
    options.speedKmh = 25;
    std::vector<Vector3> path = map.Path(truck.position(), yard);
    driver->Begin(std::make_unique<FollowRoute>(path, std::vector<Vector3>{yard}, "base_return", options, &map), truck);
    Rigidbody* car = tow->car->rb.get();
    Rigidbody* body = gm->playerTransform->gameObject()->GetComponent<Rigidbody>();
    float worstGap = 0, worstSpeedGap = 0, worstJerk = 0, truckJerk = 0, lowestUp = 1, topSpeed = 0;
    Vector3 lastVelocity = car->velocity(), lastTruck = body->velocity();
    int frames = 0, worstFrame = 0;
    for (; frames < 60 * 240 && driver->state() == TestDriver::State::Driving; ++frames) {
        w.Step();
        ConfigurableJoint* j = tow->joint1.get();
        ASSERT_TRUE(j && j->connectedBody) << "let go after " << frames << " frames";
        Vector3 hand = j->transform()->TransformPoint(j->anchor);
        Vector3 held = car->transform()->TransformPoint(j->connectedAnchor);
        worstGap = std::max(worstGap, Vector3::Distance(hand, held));
        // Never faster than the truck by more than its swing through a bend gives.
        worstSpeedGap = std::max(worstSpeedGap, car->velocity().magnitude() - body->velocity().magnitude());
        topSpeed = std::max(topSpeed, car->velocity().magnitude());
        // A jitter is a jump of the car's velocity within one frame.
        float jerk = (car->velocity() - lastVelocity).magnitude();
        if (jerk > worstJerk) {
            worstJerk = jerk;
            worstFrame = frames;
        }
        truckJerk = std::max(truckJerk, (body->velocity() - lastTruck).magnitude());
        lastVelocity = car->velocity();
        lastTruck = body->velocity();
        lowestUp = std::min(lowestUp, Vector3::Dot(car->transform()->up(), Vector3::up));
    }
    EXPECT_EQ(driver->state(), TestDriver::State::Done) << driver->message();
    std::printf("towed 662 m in %d frames: fork gap at most %.2f m, top speed %.1f m/s, at most %.2f m/s faster "
                "than the truck, velocity change at most %.2f m/s a frame (frame %d; the truck's own %.2f), car tilted at "
                "most %.0f deg\n",
                frames, worstGap, topSpeed, worstSpeedGap, worstJerk, worstFrame, truckJerk,
                std::acos(lowestUp) * Mathf::Rad2Deg);
    EXPECT_LT(worstGap, 0.3f);                    // on the fork all the way
    EXPECT_LT(topSpeed, 10.0f);                   // the truck drives at 25 km/h
    EXPECT_LT(worstSpeedGap, 1.5f);               // moving with the truck
    EXPECT_LT(worstJerk, 2 * truckJerk + 0.5f);   // no kicks of its own
    EXPECT_GT(lowestUp, 0.8f);                    // on its wheels
}
