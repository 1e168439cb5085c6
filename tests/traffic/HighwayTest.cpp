// The shipped game scene: a truck parked across the highway holds up the car that comes.
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/physics/Physics.hpp"
#include "support/TestWorld.hpp"
#include "traffic/CarAI.hpp"
#include "traffic/TrafficManager.hpp"

using namespace th;
using namespace th::test;

// Loads the shipped game scene on a highway mission, turns the player's vehicle across the road at
// one named node and sends a single pool car towards it from another. The direction between the
// two nodes serves as the road's axis for placing both vehicles and for measuring the gap.
// Existing traffic is cleared first, so that the chosen car starts from a known state.
TEST(Highway, ACarComingUpToATruckParkedAcrossTheRoadStopsShortOfIt) {
    TestWorld w;
    PlayerData::ResetClassState();
    PlayerData::SetGameRegime(GameRegime::Missions);
    PlayerData::missionLevel = 4;  // a highway run
    w.LoadScene(std::string("game"));
    w.Step(120, 0.02);
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(gm && gm->playerTransform);
    TrafficManager* m = TrafficManager::instance.get();
    ASSERT_TRUE(m);
    GameObject* at = GameObject::Find("/Nodes/Node 24");
    GameObject* from = GameObject::Find("/Nodes/Node 19");
    ASSERT_TRUE(at && from);
    Vector3 road = at->transform()->position() - from->transform()->position();
    road.y = 0;
    road = road.normalized();
    // Across both lanes, its middle on the road's centre line.
    Transform* truck = gm->playerTransform.get();
    truck->setPosition(at->transform()->position() + Vector3::up * 0.6f);
    // Swapping x and z with one sign changed turns the road direction by 90 degrees on the ground:
    // (0, 0, 1) becomes (1, 0, 0).
    truck->setRotation(Quaternion::LookRotation(Vector3(road.z, 0, -road.x)));
    if (auto* body = truck->GetComponent<Rigidbody>()) body->setVelocity(Vector3::zero);
    m->ClearTraffic();
    // The manager spawns from these recorded points, so they are dropped along with the cars.
    m->lastSP.clear();
    w.Step(100, 0.02);

    // A car of the pool coming up the highway towards it.
    GameObject* carObj = m->carPool[0].get();
    CarAI* car = carObj->GetComponent<CarAI>();
    carObj->transform()->setPosition(from->transform()->position());
    carObj->transform()->setRotation(Quaternion::LookRotation(road));
    car->preNode = from;
    car->curNode = GameObject::Find("/Nodes/Node 20");
    carObj->SetActive(true);
    car->UpdateSpeeds(false);
    float closest = 1e9f;
    for (int i = 0; i < 50 * 20; ++i) {
        w.Step(1, 0.02);
        ASSERT_TRUE(carObj->activeSelf()) << "step " << i;
        // Projected on the road, the distance ignores sideways offset and goes negative once the
        // car is past the truck.
        float ahead = Vector3::Dot(truck->position() - carObj->transform()->position(), road);
        closest = std::min(closest, ahead);
    }
    EXPECT_EQ(car->speed, 0);
    EXPECT_GT(closest, 3.0f) << "it never reached the truck";
    EXPECT_LT(closest, 14.0f) << "it came up to it";
}
