/*
 * Attaches ContactLog components to objects and checks which trigger and collision events each
 * side hears, in what order and with what data. The log keeps the events as strings of kind and
 * other object; folded() merges repeated ones, so a sequence can be compared without knowing how
 * many steps a contact lasted, while count() gives the plain number. Most events are delivered by
 * a physics step, but switching off or destroying a collider ends its contacts without one.
 */
#include "support/PhysicsFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
using Events = std::vector<std::string>;

// Makes a static trigger box. It has no Rigidbody, so what enters has to bring one for the pair to
// report.
GameObject* Zone(TestWorld& w, Vector3 at, Vector3 size = {2, 2, 2}) {
    GameObject* z = w.Create("Zone");
    z->transform()->setPosition(at);
    auto* c = z->AddComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = true;
    return z;
}

// Ignores a pair of layers for the length of a scope. The setting belongs to Physics and not to a
// TestWorld, so the destructor puts it back even when a failed ASSERT leaves the test early;
// otherwise later tests would run with it.
struct LayerIgnored {
    int a, b;
    LayerIgnored(int a_, int b_) : a(a_), b(b_) { Physics::IgnoreLayerCollision(a, b, true); }
    ~LayerIgnored() { Physics::IgnoreLayerCollision(a, b, false); }
};
}  // namespace

TEST(Contacts, TriggerEnterStayExitAsABodyPassesThrough) {
    TestWorld w;
    auto* zoneLog = Zone(w, {0, 0, 0})->AddComponent<ContactLog>();
    Rigidbody* ball = Ball(w, "Ball", {-3, 0, 0}, 0.25f);
    ball->useGravity = false;
    ball->setVelocity({5, 0, 0});
    auto* ballLog = ball->gameObject()->AddComponent<ContactLog>();
    Seconds(w, 1.5);
    EXPECT_EQ(zoneLog->folded(), (Events{"TriggerEnter:Ball", "TriggerStay:Ball", "TriggerExit:Ball"}));
    EXPECT_EQ(ballLog->folded(), (Events{"TriggerEnter:Zone", "TriggerStay:Zone", "TriggerExit:Zone"}));
    // About half a second inside, at 50 steps a second.
    EXPECT_NEAR(zoneLog->count("TriggerStay:Ball"), 25, 4);
    EXPECT_NEAR(ball->velocity().x, 5, 1e-3f);  // a trigger pushes nothing
}

TEST(Contacts, TriggerOnAChildOfAMovingBodyReportsToItselfAndTheBody) {
    TestWorld w;
    Rigidbody* truck = Box(w, "Truck", {-5, 0, 0});
    truck->useGravity = false;
    truck->setVelocity({4, 0, 0});
    GameObject* jaw = w.Create("Jaw");
    jaw->transform()->SetParent(truck->transform(), false);
    // Sets the sensor 2 m to the side, in line with the tree. The truck's own box passes the tree
    // without touching it, so what the truck hears comes from its child.
    jaw->transform()->setLocalPosition({0, 0, 2});
    auto* sensor = jaw->AddComponent<SphereCollider>();
    sensor->radius = 0.5f;
    sensor->isTrigger = true;
    GameObject* tree = w.Create("Tree");
    tree->transform()->setPosition({0, 0, 2});
    tree->AddComponent<BoxCollider>()->size = {0.4f, 10, 0.4f};
    auto* jawLog = jaw->AddComponent<ContactLog>();
    auto* truckLog = truck->gameObject()->AddComponent<ContactLog>();
    auto* treeLog = tree->AddComponent<ContactLog>();
    Seconds(w, 2.5);
    Events expected{"TriggerEnter:Tree", "TriggerStay:Tree", "TriggerExit:Tree"};
    EXPECT_EQ(jawLog->folded(), expected);
    EXPECT_EQ(truckLog->folded(), expected);
    // The tree hears of the child that owns the collider and gets one set of events, not a second
    // one for the truck.
    EXPECT_EQ(treeLog->folded(), (Events{"TriggerEnter:Jaw", "TriggerStay:Jaw", "TriggerExit:Jaw"}));
    EXPECT_NEAR(truck->velocity().x, 4, 1e-3f);
}

TEST(Contacts, CollisionReportsTheImpactSpeedAndContactsFromEachSide) {
    TestWorld w;
    auto* groundLog = Ground(w)->AddComponent<ContactLog>();
    Rigidbody* ball = Ball(w, "Ball", {0, 3, 0});
    // Without gravity the ball arrives at exactly the 6 m/s it was given.
    ball->useGravity = false;
    ball->setVelocity({0, -6, 0});
    auto* ballLog = ball->gameObject()->AddComponent<ContactLog>();
    Seconds(w, 1);
    ASSERT_EQ(ballLog->count("CollisionEnter:Ground"), 1);
    ASSERT_EQ(groundLog->count("CollisionEnter:Ball"), 1);
    const Collision& seenByBall = ballLog->collisions.front();
    EXPECT_NEAR(seenByBall.relativeVelocity.magnitude(), 6, 0.01f);
    // 0 - (-6) = 6. The ground's own log has the opposite sign below, as each side gets the
    // other's velocity minus its own.
    EXPECT_NEAR(seenByBall.relativeVelocity.y, 6, 0.01f);  // the ground's velocity minus the ball's
    // The ground has no Rigidbody, so code handling a collision must expect null here.
    EXPECT_EQ(seenByBall.rigidbody.get(), nullptr);
    ASSERT_GE(seenByBall.contactCount(), 1);
    EXPECT_NEAR(seenByBall.GetContact(0).normal.y, 1, 1e-3f);  // from the ground towards the ball
    EXPECT_NEAR(seenByBall.GetContact(0).point.y, 0, 0.05f);
    const Collision& seenByGround = groundLog->collisions.front();
    EXPECT_NEAR(seenByGround.relativeVelocity.y, -6, 0.01f);
    EXPECT_EQ(seenByGround.rigidbody.get(), ball);
    EXPECT_NEAR(seenByGround.GetContact(0).normal.y, -1, 1e-3f);
    // The impulse each side received: the 1 kg ball was stopped from 6 m/s.
    EXPECT_GT(seenByBall.impulse.y, 5.9f);
    EXPECT_LT(seenByGround.impulse.y, -5.9f);

    // Lifting the ball away ends the contact, and with gravity off it doesn't fall back to start a
    // new one.
    ball->transform()->setPosition({0, 5, 0});
    Steps(w, 2);
    EXPECT_EQ(ballLog->folded(), (Events{"CollisionEnter:Ground", "CollisionStay:Ground", "CollisionExit:Ground"}));
}

TEST(Contacts, ContactsReachTheColliderObjectAndItsBodyObject) {
    TestWorld w;
    Ground(w);
    // The body's own object has no collider; the shape sits on its child. One contact is therefore
    // reported to two objects, once to each.
    GameObject* body = w.Create("Body");
    body->transform()->setPosition({0, 2, 0});
    body->AddComponent<Rigidbody>();
    GameObject* part = w.Create("Part");
    part->transform()->SetParent(body->transform(), false);
    part->AddComponent<BoxCollider>();
    auto* bodyLog = body->AddComponent<ContactLog>();
    auto* partLog = part->AddComponent<ContactLog>();
    Seconds(w, 1.5);
    EXPECT_EQ(bodyLog->count("CollisionEnter:Ground"), 1);
    EXPECT_EQ(partLog->count("CollisionEnter:Ground"), 1);
}

// A trigger pair needs a body on at least one side, and a kinematic one will do. A solid pair
// needs a dynamic body, so two kinematic ones that overlap stay silent.
TEST(Contacts, WhichPairsReport) {
    enum Kind { Static, StaticTrigger, Kinematic, KinematicTrigger, Dynamic };
    struct Case {
        Kind a, b;
        const char* expected;  // first event heard by b, or "" for none
    } cases[] = {
        {Static, StaticTrigger, ""},
        {Kinematic, Static, ""},
        {Kinematic, Kinematic, ""},
        {Kinematic, StaticTrigger, "TriggerEnter:A"},
        {KinematicTrigger, Kinematic, "TriggerEnter:A"},
        {Dynamic, Static, "CollisionEnter:A"},
    };
    for (const Case& c : cases) {
        TestWorld w;
        auto make = [&](const char* name, Kind k, float x) {
            GameObject* g = w.Create(name);
            g->transform()->setPosition({x, 0, 0});
            g->AddComponent<BoxCollider>()->isTrigger = k == StaticTrigger || k == KinematicTrigger;
            if (k == Kinematic || k == KinematicTrigger || k == Dynamic) {
                auto* rb = g->AddComponent<Rigidbody>();
                rb->isKinematic = k != Dynamic;
                rb->useGravity = false;
            }
            return g;
        };
        // Unit boxes half a metre apart overlap from the start, so the enter event is due within
        // the first steps.
        make("A", c.a, 0);
        auto* log = make("B", c.b, 0.5f)->AddComponent<ContactLog>();
        Steps(w, 2);
        SCOPED_TRACE(Str(c.a, " vs ", c.b));
        // The log may be empty, and front() may not be called on an empty vector.
        EXPECT_EQ(log->events.empty() ? std::string() : log->events.front(), c.expected);
    }
}

TEST(Contacts, ASwitchedOffOrDestroyedColliderEndsItsPairsAtOnce) {
    TestWorld w;
    auto* zoneLog = Zone(w, {0, 0, 0})->AddComponent<ContactLog>();
    Rigidbody* ball = Ball(w, "Ball", {0, 0, 0}, 0.25f);
    ball->useGravity = false;
    Steps(w, 2);
    ASSERT_EQ(zoneLog->count("TriggerEnter:Ball"), 1);
    ball->GetComponent<SphereCollider>()->setEnabled(false);
    // Checked with no step in between: the exit is sent from within setEnabled.
    EXPECT_EQ(zoneLog->events.back(), "TriggerExit:Ball");
    ball->GetComponent<SphereCollider>()->setEnabled(true);
    // Switching the collider back on counts as a new contact, but it takes a step to find it.
    Steps(w, 1);
    EXPECT_EQ(zoneLog->events.back(), "TriggerEnter:Ball");
    Destroy(ball->gameObject());
    w.Step(1, 0.001);  // no physics step: the exit comes with the destruction
    EXPECT_EQ(zoneLog->events.back(), "TriggerExit:Ball");
    EXPECT_EQ(zoneLog->count("TriggerExit:Ball"), 2);
    Steps(w, 2);
    // The later steps must not report the end of the same pair a second time.
    EXPECT_EQ(zoneLog->count("TriggerExit:Ball"), 2);
}

TEST(Contacts, IgnoredLayersPassThroughEachOther) {
    TestWorld w;
    int props = LayerMask::NameToLayer("Props"), vehicle = LayerMask::NameToLayer("Vehicle");
    // An unknown layer name gives a negative number, which couldn't be used as the shift for the
    // mask below.
    ASSERT_GE(props, 0);
    ASSERT_GE(vehicle, 0);
    Ground(w)->setLayer(props);
    Rigidbody* box = Box(w, "Box", {0, 0.5f, 0});
    box->gameObject()->setLayer(vehicle);
    Seconds(w, 0.5);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
    {
        LayerIgnored ignored(vehicle, props);
        // Asked with the layers the other way round, as the setting holds for both orders.
        EXPECT_TRUE(Physics::GetIgnoreLayerCollision(props, vehicle));
        // The box is already resting on the ground, so the change has to break an existing contact
        // too. A second of free fall takes it to about -4.4.
        Seconds(w, 1);
        EXPECT_LT(box->transform()->position().y, -2);
        RaycastHit hit;  // queries still see the ground
        EXPECT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down, hit, 10, 1 << props));
    }
    // The guard's scope has ended, so the layers collide again and the box lands as before.
    box->transform()->setPosition({0, 2, 0});
    Seconds(w, 1.5);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
}
