// Link discovery along a node's own axes.
#include <gtest/gtest.h>

#include "TrafficKit.hpp"

using namespace th;
using namespace th::test;

namespace {
// Checks which neighbours a waypoint finds by casting rays along its own axes in the first step.
// The slots run forward, back, right, left, up and down, from 0 to 5. Slot reads one of them and
// gives null for an index past the end, so a missing slot and an empty one look alike, and tests
// that care check the size as well.
GameObject* Slot(Waypoint* n, size_t i) { return i < n->possibleNodes.size() ? n->possibleNodes[i].get() : nullptr; }
}  // namespace

TEST(Waypoint, EachAxisRayLinksTheFirstNodeItMeets) {
    TestWorld w;
    // A node turned to face +x: its forward is +x, its right -z.
    Waypoint* a = MakeNode(w, "A", {0, 0, 0}, 90);
    Waypoint* ahead = MakeNode(w, "Ahead", {6, 0, 0});
    MakeNode(w, "Behind ahead", {9, 0, 0});  // farther along the same ray: not linked
    Waypoint* back = MakeNode(w, "Back", {-9.5f, 0, 0});
    Waypoint* right = MakeNode(w, "Right", {0, 0, -4});
    MakeNode(w, "Too far left", {0, 0, 10.5f});  // past the default range of 10
    Waypoint* up = MakeNode(w, "Up", {0, 5, 0});
    Waypoint* down = MakeNode(w, "Down", {0, -5, 0});
    // Manual nodes cast nothing, which leaves the links hand-made on these and discovery to A.
    for (Waypoint* n : {ahead, back, right, up, down}) n->manual = true;
    // Turns on the upward and downward rays, which fill slots 4 and 5.
    a->VertNode = true;
    w.Step(1);
    ASSERT_EQ(a->possibleNodes.size(), 6u) << "a short array grows to the slots discovery writes";
    EXPECT_EQ(Slot(a, 0), ahead->gameObject());
    EXPECT_EQ(Slot(a, 1), back->gameObject());
    EXPECT_EQ(Slot(a, 2), right->gameObject());
    EXPECT_EQ(Slot(a, 3), nullptr);
    EXPECT_EQ(Slot(a, 4), up->gameObject());
    EXPECT_EQ(Slot(a, 5), down->gameObject());
}

TEST(Waypoint, AnythingElseInTheWayKeepsTheSceneValueAndManualNodesCastNothing) {
    TestWorld w;
    Waypoint* a = MakeNode(w, "A", {0, 0, 0});
    Waypoint* handSet = MakeNode(w, "Hand set", {50, 0, 50});
    Waypoint* beyondWall = MakeNode(w, "Beyond the wall", {0, 0, 6});
    // Only 4 m below A, so range is not what keeps it out of slot 5.
    MakeNode(w, "Below", {0, -4, 0});
    GameObject* wall = w.Create("Wall");
    wall->transform()->setPosition({0, 0, 3});
    wall->AddComponent<BoxCollider>()->size = {4, 4, 0.5f};
    a->possibleNodes = {nullptr, handSet->gameObject(), nullptr, nullptr, nullptr, nullptr};
    // A manual node beside A keeps exactly its slots, the empty one too.
    Waypoint* m = MakeNode(w, "Manual", {3, 0, 0}, 270);
    m->manual = true;
    m->possibleNodes = {nullptr, handSet->gameObject()};
    beyondWall->manual = handSet->manual = true;
    w.Step(1);
    EXPECT_EQ(Slot(a, 0), nullptr) << "the wall blocks the link";
    EXPECT_EQ(Slot(a, 1), handSet->gameObject()) << "a ray that meets nothing leaves the hand-set link";
    EXPECT_EQ(Slot(a, 5), nullptr) << "without VertNode nothing is cast downwards";
    ASSERT_EQ(m->possibleNodes.size(), 2u);
    EXPECT_EQ(Slot(m, 0), nullptr);
    EXPECT_EQ(Slot(m, 1), handSet->gameObject());
}

TEST(Waypoint, TheMarkerIsHiddenAndABodyStopsCollidingOnlyWhenAsked) {
    TestWorld w;
    for (bool noCollisions : {true, false}) {
        GameObject* g = w.Create("N");
        g->setTag("Node");
        // Inactive while it is put together, so that the waypoint starts up only at
        // SetActive(true), with noCollisions already set.
        g->SetActive(false);
        auto* body = g->AddComponent<Rigidbody>();
        auto* r = g->AddComponent<MeshRenderer>();
        auto* n = g->AddComponent<Waypoint>();
        n->noCollisions = noCollisions;
        g->SetActive(true);
        EXPECT_FALSE(r->enabled());
        // detectCollisions ends up equal to the flag: with noCollisions true the body still
        // detects collisions, with false it does not.
        EXPECT_EQ(body->detectCollisions, noCollisions);
    }
}
