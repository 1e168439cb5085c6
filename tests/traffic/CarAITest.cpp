// The agent along the graph: its draws, its pauses, and stopping for the player.
#include <gtest/gtest.h>

#include <set>

#include "TrafficKit.hpp"
#include "support/game/DrivingKit.hpp"
#include "traffic/Roadside.hpp"

using namespace th;
using namespace th::test;

// Runs agents over small hand-linked graphs and checks what they do at nodes, at lights and behind
// other vehicles. Each test places nodes with MakeNode, joins them with Link, names the agent's
// first target in curNode and then steps the world. From there the agent moves itself, and the
// tests read its speed, its position and the pair preNode and curNode. Tests on a plain TestWorld
// count 60 steps to a second; those with the player's vehicle go through DrivingKit and count 50,
// and there k.Start() comes before the nodes and cars are made.
TEST(CarAI, AtADeadEndAnAgentThatNeverTurnsBackEndsItsWalk) {
    TestWorld w;
    Waypoint* a = MakeNode(w, "A", {0, 0, 0});
    Waypoint* b = MakeNode(w, "B", {0, 0, 20});
    Link(a, {b});
    Link(b, {a});  // the only way on leads back
    CarAI* car = MakeCar(w, "Car", {0, 0, -5});
    car->curNode = a->gameObject();
    w.Step(400);
    EXPECT_FALSE(car->gameObject()->activeSelf());
    EXPECT_GT(car->transform()->position().z, 15) << "it drove to B first";

    // Without dontBackTrack it turns round there and keeps going.
    CarAI* other = MakeCar(w, "Other", {0, 0, -5});
    // MakeCar sets dontBackTrack to true, so turning round has to be allowed explicitly here.
    other->dontBackTrack = false;
    other->curNode = a->gameObject();
    w.Step(400);
    EXPECT_TRUE(other->gameObject()->activeSelf());
}

TEST(CarAI, ANextNodeIsFoundWithinTenDrawsOverAllSlots) {
    // One live slot among twenty (the rest empty): ten draws find it with a
    // chance of 1 - 0.95^10 = 0.401; nine would give 0.370, eleven 0.431.
    TestWorld w(7);
    Waypoint* hub = MakeNode(w, "Hub", {0, 0, 0});
    Waypoint* on = MakeNode(w, "On", {0, 0, 10});
    // Marks the slots as hand-set, so that link discovery in the first step leaves them alone.
    hub->manual = true;
    hub->possibleNodes.assign(20, Ref<GameObject>());
    hub->possibleNodes[13] = on->gameObject();
    CarAI* car = MakeCar(w, "Car", {0, 0, 0});
    w.Step(1);
    // With the agent inactive, only the direct calls below move it along the graph.
    car->gameObject()->SetActive(false);
    int found = 0;
    const int trials = 6000;
    for (int i = 0; i < trials; ++i) {
        car->curNode = hub->gameObject();
        // Clears the last trial's result, so that a find cannot be counted twice.
        car->newNode = nullptr;
        if (car->FindNewNode()) ++found;
        // The node being left is recorded in preNode even when all the draws miss.
        EXPECT_EQ(car->preNode.get(), hub->gameObject());
    }
    // The spread of the measured share is about sqrt(0.401 * 0.599 / 6000) = 0.006. The band of
    // 0.383 to 0.419 is nearly three times that to each side and still shuts out 0.370 and 0.431,
    // the shares for nine and eleven draws.
    EXPECT_NEAR(found / double(trials), 0.401, 0.018);
    EXPECT_EQ(car->possibleNodes.size(), 20u) << "the agent reads the node's own slots";

    // A node without slots ends every walk.
    Waypoint* bare = MakeNode(w, "Bare", {5, 0, 0});
    Link(bare, {});
    car->curNode = bare->gameObject();
    // Backtracking is allowed, so the null can only come from the missing slots.
    car->dontBackTrack = false;
    EXPECT_EQ(car->FindNewNode(), nullptr);
}

TEST(CarAI, AnActionNodeHoldsTheAgentForTheDrawnThreeToElevenSeconds) {
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        TestWorld w(seed);
        Waypoint* a = MakeNode(w, "A", {0, 0, 4});
        Waypoint* b = MakeNode(w, "B", {0, 0, 200});
        Link(a, {b});
        Link(b, {});
        a->actionNode = true;
        CarAI* agent = MakeCar(w, "Walker", {0, 0, 0}, 0, 1.2f);
        agent->doesActions = true;
        agent->curNode = a->gameObject();
        double stopped = -1, wait = -1;
        // At 1.2 m/s the 4 m to A take at most 3.3 s; with the longest pause of 11 s that makes
        // 14.3 s, inside the 16 s given here.
        for (int i = 0; i < 60 * 16 && wait < 0; ++i) {
            w.Step(1);
            double t = i / 60.0;
            if (stopped < 0 && agent->speed == 0) stopped = t;
            // The agent leaves the pause at a speed of exactly 2, which is not its cruising speed
            // of 1.2, so this value marks the end of the wait.
            if (stopped >= 0 && agent->speed == 2) wait = t - stopped;
            if (stopped >= 0 && wait < 0) {
                ASSERT_EQ(agent->speed, 0) << "held for the whole pause, at " << t;
            }
        }
        ASSERT_GE(wait, 0) << "seed " << seed;
        // The 0.05 s on either side allow for three steps of 1/60 s in when the stop and the start
        // are noticed.
        EXPECT_GE(wait, 2.95);
        EXPECT_LE(wait, 11.05);
        // Adding 0.5 before the cut rounds to the nearest second, so waits of 7.98 and 8.02 both
        // count as 8.
        seen.insert(static_cast<int>(wait + 0.5));
        // 130 steps are 2.17 s, just past the 2 s after which the cruising speed is back.
        w.Step(130);
        EXPECT_FLOAT_EQ(agent->speed, 1.2f) << "back to cruising 2 s after the pause";
    }
    EXPECT_GE(seen.size(), 4u) << "the waits are drawn";
}

TEST(CarAI, ARedLightHoldsAgentsComingTowardsTheCrossingUntilGreen) {
    TestWorld w;
    Waypoint* light = MakeNode(w, "Light", {0, 0, 10});
    Waypoint* cross = MakeNode(w, "Crossing", {0, 0, 25});
    Waypoint* beyond = MakeNode(w, "Beyond", {0, 0, 60});
    Link(light, {cross});
    Link(cross, {beyond});
    Link(beyond, {});
    light->trafficNode = true;
    light->redLight = true;
    // The junction tells the two directions apart: an agent heading for this node is held, one
    // coming from it is not.
    light->junction = cross->gameObject();
    CarAI* car = MakeCar(w, "Car", {0, 0, 0});
    car->curNode = light->gameObject();
    // At 8 m/s the light is little more than a second away, so after 20 s a car short of it has
    // been held.
    w.Step(60 * 20);
    EXPECT_EQ(car->speed, 0);
    EXPECT_LT(car->transform()->position().z, 10) << "waits at the light";
    light->redLight = false;
    w.Step(60 * 4);
    EXPECT_GT(car->transform()->position().z, 14) << "goes on at green";

    // One coming out of the crossing drives past the same red node.
    car->gameObject()->SetActive(false);
    light->redLight = true;
    // The route now runs from the crossing through the light and on to Beyond, so the light is met
    // from the junction's side.
    Link(cross, {light});
    Link(light, {beyond});
    CarAI* leaving = MakeCar(w, "Leaving", {0, 0, 30}, 180);
    leaving->dontBackTrack = false;
    leaving->curNode = cross->gameObject();
    w.Step(60 * 3);
    // preNode changes to the light only once the agent has gone on from it, so this shows that it
    // passed and is not still on its way there.
    EXPECT_EQ(leaving->preNode.get(), light->gameObject());
    EXPECT_GT(leaving->speed, 0);
}

TEST(CarAI, ASolidTrafficCarAheadStopsTheAgentAndATriggerDoesNot) {
    TestWorld w;
    Waypoint* far = MakeNode(w, "Far", {0, 0, 300});
    Link(far, {});
    CarAI* car = MakeCar(w, "Car", {0, 0, 0});
    car->curNode = far->gameObject();
    CarAI* ahead = MakeCar(w, "Ahead", {0, 0, 12});
    // Both are zeroed, because the agent takes its driving speed from defSpeed and would otherwise
    // set off.
    ahead->speed = ahead->defSpeed = 0;
    ahead->curNode = far->gameObject();
    // This finds the solid shell, since the sensor MakeCar adds is a sphere and not a box.
    ahead->GetComponentInChildren<BoxCollider>()->isTrigger = true;
    w.Step(30);
    EXPECT_GT(car->speed, 0) << "a trigger tagged TrafficCar is not in the way";
    ahead->GetComponentInChildren<BoxCollider>()->isTrigger = false;
    w.Step(60);
    EXPECT_EQ(car->speed, 0);
    EXPECT_EQ(car->trafficCar.get(), ahead);
    float gap = ahead->transform()->position().z - car->transform()->position().z;
    // Positions are centres and each shell is 4.2 m long, so the cars would touch at a gap of 4.2;
    // 4.5 leaves 0.3 m between them.
    EXPECT_GT(gap, 4.5f) << "it stopped short of the car ahead";
}

TEST(CarAI, ATrafficCarStopsForThePlayersVehicleAcrossItsWayAndGoesOnTwoSecondsAfterItHasGone) {
    DriveSetup s;
    s.position = {0, 0.3f, 40};
    s.rotation = Quaternion::Euler(0, 90, 0);  // parked across the road
    DrivingKit k(s);
    k.Start();
    Waypoint* end = MakeNode(k.w, "End", {0, 0, 400});
    Link(end, {});
    CarAI* car = MakeCar(k.w, "Car", {0, 0, -20}, 0, 12);
    car->curNode = end->gameObject();
    float nearest = 1e9f;
    // Ten seconds at 12 m/s would carry the car 120 m, twice the 60 m to the truck, so it has time
    // to run into it if it does not stop.
    for (int i = 0; i < 50 * 10; ++i) {
        k.Steps(1);
        // The smallest gap is kept over the whole run and would turn negative if the car drove
        // through.
        nearest = std::min(nearest, 40 - car->transform()->position().z);
    }
    EXPECT_EQ(car->speed, 0);
    EXPECT_GT(nearest, 2.5f) << "it never touched the truck";
    Vector3 waited = car->transform()->position();

    k.vehicle->transform()->setPosition({60, 0.3f, 40});  // driven away
    double resumed = -1;
    for (int i = 0; i < 50 * 5 && resumed < 0; ++i) {
        k.Steps(1);
        if (car->speed > 0) resumed = (i + 1) * kStep;
    }
    EXPECT_NEAR(resumed, 2.0, 0.15);
    k.Seconds(3);
    // Three seconds at 12 m/s are 36 m, so 20 m leaves room for getting under way.
    EXPECT_GT(car->transform()->position().z, waited.z + 20) << "and drives on";
}

TEST(CarAI, ACarWaitingForThePlayersTruckLetsItThroughWhenItPressesOnAndIsSolidAgainAfter) {
    DrivingKit k;
    k.Start();
    Waypoint* end = MakeNode(k.w, "End", {400, 0, 9});
    Link(end, {});
    // Waiting across the truck's way, 9 m ahead, as at a crossing.
    CarAI* car = MakeCar(k.w, "Car", {-1, 0, 9}, 90, 0);
    car->yieldsToPlayer = true;
    car->yieldTime = 0.5f;
    car->curNode = end->gameObject();
    auto* shell = car->GetComponentInChildren<BoxCollider>();
    bool letThrough = false;
    Input::SimulateAxis("Vertical", 1);
    for (int i = 0; i < 50 * 12 && k.position().z < 14; ++i) {
        k.Steps(1);
        // Latched, because the shell may be solid again by the time the loop ends.
        letThrough |= shell->isTrigger;
    }
    Input::SimulateAxis("Vertical", 0);
    EXPECT_TRUE(letThrough);
    EXPECT_GE(k.position().z, 14) << "the truck got past";
    EXPECT_NEAR(car->transform()->position().z, 9, 0.01) << "the car never moved while it waited";
    k.vehicle->transform()->setPosition({-80, 0.3f, 80});
    car->defSpeed = 8;  // its way is clear
    k.Seconds(4);
    EXPECT_FALSE(shell->isTrigger) << "solid again";
    EXPECT_GT(car->speed, 0);
}

TEST(CarAI, ACarPullsOverForThePlayersVehicleAndPassesOneThatStaysInItsWay) {
    DriveSetup s;
    s.position = {0, 0.3f, 40};
    DrivingKit k(s);
    k.Start();
    Waypoint* end = MakeNode(k.w, "End", {0, 0, 400});
    Link(end, {});
    // The car starts 35 m behind the truck, beyond its pullOverDistance of 30, so it begins in its
    // lane and moves out on the way.
    CarAI* car = MakeCar(k.w, "Car", {0, 0, 5}, 0, 8);
    car->pullOverDistance = 30;
    car->pullOverOffset = 3.2f;
    car->yieldsToPlayer = true;
    car->yieldTime = 0.5f;
    car->passTime = 10;
    // Both ends of this leg lie on x = 0, so the car's x is its distance from the road line, which
    // is what aside records.
    car->preNode = MakeNode(k.w, "Start", {0, 0, 0})->gameObject();
    car->curNode = end->gameObject();
    float aside = 0;
    for (int i = 0; i < 50 * 4; ++i) {
        k.Steps(1);
        aside = std::max(aside, car->transform()->position().x);
    }
    EXPECT_TRUE(car->pullingOver());
    EXPECT_GT(aside, 2.5f) << "out to the side of the road for the truck ahead";
    EXPECT_LT(aside, 3.3f);
    EXPECT_LT(car->transform()->position().z, 40) << "not past the truck yet";
    // The truck stays where it is; the car waits beside it, then goes by.
    bool waited = false;
    // The 40 s cover the passTime of 10 as well as the drive; z = 52 is 12 m beyond the truck.
    for (int i = 0; i < 50 * 40 && car->transform()->position().z < 52; ++i) {
        k.Steps(1);
        // Both must hold in the same step, so a stop for some other reason does not count.
        waited |= car->playerCloseToCar && car->speed == 0;
    }
    EXPECT_TRUE(waited);
    EXPECT_GE(car->transform()->position().z, 52) << "passed after waiting";
    k.Seconds(6);
    EXPECT_FALSE(car->pullingOver());
    EXPECT_FALSE(car->GetComponentInChildren<BoxCollider>()->isTrigger) << "solid again once past";
}

TEST(CarAI, OneThatTurnsBackAtADeadEndWalksOnTheWayItCame) {
    TestWorld w;
    Waypoint* a = MakeNode(w, "A", {0, 0, 0});
    Waypoint* b = MakeNode(w, "B", {0, 0, 20});
    Link(a, {b});
    Link(b, {a});
    CarAI* walker = MakeCar(w, "Walker", {0, 0, -5}, 0, 4);
    // MakeCar leaves dontBackTrack on, which alone would end the walk at B as in the first test;
    // turnsBack is what keeps this agent going.
    walker->turnsBack = true;
    walker->curNode = a->gameObject();
    float farthest = 0;
    int backAtA = 0;
    // Thirty seconds at 4 m/s give 120 m of walking, several lengths of the 20 m between A and B.
    for (int i = 0; i < 60 * 30; ++i) {
        w.Step(1);
        farthest = std::max(farthest, walker->transform()->position().z);
        // curNode is the node walked to and preNode the one left, so this pair means the leg from
        // A to B.
        if (walker->curNode.get() == b->gameObject() && walker->preNode.get() == a->gameObject()) backAtA = 1;
    }
    EXPECT_TRUE(walker->gameObject()->activeSelf()) << "still walking";
    EXPECT_GT(farthest, 16);
    EXPECT_EQ(backAtA, 1);
    EXPECT_EQ(walker->curNode.get() == a->gameObject() || walker->curNode.get() == b->gameObject(), true);
}
