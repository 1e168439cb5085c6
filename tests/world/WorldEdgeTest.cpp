// The edge of the shipped map: the border fence stops a vehicle driven at it
// flat out, and a vehicle found under the ground is put back at once.
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/scene/Terrain.hpp"
#include "support/TestWorld.hpp"
#include "core/CarView.hpp"
#include "engine/vehicle/VehicleController.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
class WorldEdge : public ::testing::Test {
protected:
    TestWorld w;
    void SetUp() override {
        PlayerData::ResetClassState();
        Time::setTimeScale(1);
        Input::ResetInputAxes();
    }
    void TearDown() override { Input::ResetInputAxes(); }
    GameManager* Start(GameRegime regime) {
        PlayerData::SetGameRegime(regime);
        PlayerData::missionLevel = 1;
        // Free ride drives the current record, as the garage leaves it.
        w.Add<PlayerData>("PlayerData")->playerCars[0]->current = true;
        w.LoadScene(std::string("game"));
        w.StepSeconds(1.5);  // the start routine has let the game run
        return GameManager::instance.get();
    }
    float Ground(float x, float z) { return Terrain::activeTerrain()->SampleHeight({x, 0, z}); }
    void Place(Transform* t, float x, float z, float yaw, float above = 0.5f) {
        t->SetPositionAndRotation({x, Ground(x, z) + above, z}, Quaternion::Euler(0, yaw, 0));
        if (auto* body = t->gameObject()->GetComponent<Rigidbody>()) body->setVelocity(Vector3::zero);
    }
};
}  // namespace

TEST_F(WorldEdge, TheBorderFenceStopsACarDrivenAtItFlatOut) {
    GameManager* gm = Start(GameRegime::Missions);  // mission 1: the UAZ, the fastest
    ASSERT_TRUE(gm && gm->playerTransform);
    Transform* car = gm->playerTransform.get();
    Place(car, -31, 380, 0);  // facing north, 126 m from the fence, down a lane without trees
    Input::SetVirtualAxis("Vertical", 1);
    float furthest = 0, fastest = 0;
    for (int i = 0; i < 60 * 14; ++i) {
        w.Step();
        furthest = std::max(furthest, car->position().z);
        fastest = std::max(fastest, gm->PlayerVehicleController()->speed);
    }
    EXPECT_GT(fastest, 60) << "it hit the fence at speed";
    EXPECT_GT(furthest, 495) << "it reached the fence";
    EXPECT_LT(furthest, 506);  // never past it
    EXPECT_GT(car->position().y, Ground(car->position().x, car->position().z) - 1);
    EXPECT_FALSE(TestWorld::LogContains("fell out of the world"));
}

TEST_F(WorldEdge, AVehicleUnderTheGroundOrOffTheMapIsPutBackAtTheNearestResetPoint) {
    GameManager* gm = Start(GameRegime::Free);
    ASSERT_TRUE(gm && gm->playerTransform);
    Transform* player = gm->playerTransform.get();
    // Through the ground, as a vehicle that fell through the terrain would be.
    Vector3 under{150, Ground(150, -60) - 8, -60};
    Transform* nearest = gm->ClosestResetPoint(under);
    ASSERT_TRUE(nearest);
    player->SetPositionAndRotation(under, Quaternion::Euler(30, 75, 40));
    w.Step(2);  // the next physics step
    EXPECT_LT(Vector3::Distance(player->position(), nearest->position()), 0.5f);
    EXPECT_NEAR(player->eulerAngles().y, 75, 0.5f);  // upright, its heading kept
    EXPECT_LT(Vector3::Angle(player->up(), Vector3::up), 1.0f);
    EXPECT_EQ(TestWorld::LogCount("fell out of the world"), 1);

    // A parked vehicle beyond the edge of the map falls and comes back too.
    Transform* parked = nullptr;
    for (auto& c : gm->cars)
        if (c && c->transform() != player && c->gameObject()->activeInHierarchy()) parked = c->transform();
    ASSERT_TRUE(parked);
    Vector3 beyond{560, 60, 300};
    parked->SetPositionAndRotation(beyond, Quaternion::identity);
    w.StepSeconds(4);
    Vector3 at = parked->position();
    EXPECT_LT(std::abs(at.x), 506);
    EXPECT_GT(at.y, Ground(at.x, at.z) - 1);
    EXPECT_EQ(TestWorld::LogCount("fell out of the world"), 2);
    EXPECT_LT(Vector3::Distance(at, gm->ClosestResetPoint(beyond)->position()), 5);
}
