/*
 * Runs rigid bodies through short simulated spans and compares their poses, velocities and sleep
 * state with values worked out by hand. The fixture helpers build the ground, boxes and balls and
 * advance the physics, and the expected numbers rest on a step of 0.02 s, 50 to the second. Tests
 * set fields on the components, let the simulation take them up in the following steps, and read
 * the result back through the Transform or the Rigidbody. Where a test loops over cases, each case
 * gets a new world so that no body carries over.
 */
#include "support/PhysicsFixtures.hpp"

using namespace th;
using namespace th::test;

TEST(Body, BoxSettlesOnGroundAndSleeps) {
    TestWorld w;
    Ground(w);
    Rigidbody* box = Box(w, "Box", {0, 2, 0});
    Seconds(w, 2);
    // The ground's top is at y = 0, so a unit box at rest has its centre at half its height.
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
    EXPECT_LT(box->velocity().magnitude(), 0.02f);
    EXPECT_LT(Quaternion::Angle(box->transform()->rotation(), Quaternion::identity), 1.0f);
    // Sleep comes after a time at rest. The height is checked again to show that the box hasn't
    // sunk while waiting.
    Seconds(w, 3);
    EXPECT_TRUE(box->IsSleeping());
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
}

TEST(Body, ForceModesChangeVelocityAsDocumented) {
    // With a push of 10, a mass of 2 and a step of 0.02: Force gives 10 / 2 * 0.02 = 0.1,
    // Acceleration ignores the mass and gives 10 * 0.02 = 0.2, Impulse ignores the time and gives
    // 10 / 2 = 5, and VelocityChange ignores both.
    struct Case {
        ForceMode mode;
        float expected;  // m/s after one step of a 2 kg body pushed with 10
    } cases[] = {{ForceMode::Force, 0.1f}, {ForceMode::Acceleration, 0.2f}, {ForceMode::Impulse, 5}, {ForceMode::VelocityChange, 10}};
    for (const Case& c : cases) {
        TestWorld w;
        Rigidbody* rb = Box(w, "Box", {0, 5, 0}, Vector3::one, 2);
        rb->useGravity = false;
        rb->AddForce({10, 0, 0}, c.mode);
        Steps(w, 1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f) << static_cast<int>(c.mode);
        // A force lasts one step; what it gave stays.
        Steps(w, 1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f) << static_cast<int>(c.mode);
    }
}

TEST(Body, DragAndGravitySwitches) {
    TestWorld w;
    Rigidbody* rb = Box(w, "Box", {0, 50, 0});
    rb->useGravity = false;
    rb->drag = 1;
    rb->setVelocity({10, 0, 0});
    // Fifty steps leave about 3.715 m/s. The exact exponential would give 3.679, outside the
    // tolerance, so this pins the per-step formula and not just the rough decay.
    Seconds(w, 1);
    // v' = v / (1 + drag * dt) per step.
    EXPECT_NEAR(rb->velocity().x, 10 / std::pow(1.02f, 50.0f), 0.01f);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-4f);
    rb->useGravity = true;
    rb->drag = 0;
    Seconds(w, 1);
    EXPECT_NEAR(rb->velocity().y, -9.81f, 0.05f);
}

TEST(Body, KinematicBodyPushesDynamicOneAndIsNotPushedBack) {
    // A kinematic body may be moved by MovePosition or by writing its transform, and both have to
    // push what is in the way.
    for (bool byMovePosition : {false, true}) {
        TestWorld w;
        Ground(w);
        Rigidbody* pusher = Box(w, "Pusher", {-3, 0.5f, 0}, {1, 1, 1}, 1000);
        pusher->isKinematic = true;
        Rigidbody* crate = Box(w, "Crate", {0, 0.5f, 0}, Vector3::one, 10);
        int steps = 0;
        // The hook runs once per physics step, moving 0.04 m each time. The 100 steps of two
        // seconds end at -3 + 0.04 * 100 = 1.
        pusher->gameObject()->AddComponent<FixedHook>()->fn = [&] {
            Vector3 to(-3 + 0.04f * ++steps, 0.5f, 0);
            if (byMovePosition) pusher->MovePosition(to);
            else pusher->transform()->setPosition(to);
        };
        Seconds(w, 2);
        // The pusher went exactly where it was moved; the crate was shoved ahead of it.
        SCOPED_TRACE(byMovePosition);
        EXPECT_NEAR(pusher->transform()->position().x, 1, 1e-3f);
        EXPECT_NEAR(pusher->transform()->position().y, 0.5f, 1e-4f);
        // The pusher's front face ends at 1.5 and the crate reaches half a metre back from its
        // centre, so the centre must be near 2 or beyond.
        EXPECT_GT(crate->transform()->position().x, 1.9f);
    }
}

TEST(Body, ContinuousDetectionStopsAFastSmallBodyAtAThinWall) {
    for (CollisionDetectionMode mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::ContinuousDynamic}) {
        TestWorld w;
        GameObject* wall = w.Create("Wall");
        // The wall has no Rigidbody, which makes it static. It is much thinner than the distance
        // the shot covers in a step.
        wall->AddComponent<BoxCollider>()->size = {0.1f, 4, 4};
        Rigidbody* shot = Ball(w, "Shot", {-5, 0, 0}, 0.05f, 0.01f);
        shot->useGravity = false;
        shot->collisionDetectionMode = mode;
        shot->setVelocity({200, 0, 0});  // 4 m a step
        // Stepping from -5 to -1 and then to 3, the discrete shot is at no step in touch with the
        // wall. The continuous mode has to find the hit between two steps.
        Seconds(w, 0.2);
        bool stopped = shot->transform()->position().x < 0;
        EXPECT_EQ(stopped, mode != CollisionDetectionMode::Discrete);
    }
}

TEST(Body, MeshesOnABodyCollideAsTheirHull) {
    // A body's mesh must collide with the flag off as well: both crates come to rest at half their
    // height instead of one falling through the ground.
    for (bool convex : {true, false}) {
        TestWorld w;
        Ground(w);
        GameObject* g = w.Create("Crate");
        g->transform()->setPosition({0, 2, 0});
        auto* mesh = g->AddComponent<MeshCollider>();
        mesh->sharedMesh = Primitives::Box();
        mesh->convex = convex;
        g->AddComponent<Rigidbody>();
        Seconds(w, 2);
        EXPECT_NEAR(g->transform()->position().y, 0.5f, 0.03f) << convex;
    }
}

TEST(Body, FrozenAxesDoNotMove) {
    struct Case {
        RigidbodyConstraints freeze;
        bool falls, slides, turns;
    } cases[] = {
        {RigidbodyConstraints::None, true, true, true},
        {RigidbodyConstraints::FreezePositionY, false, true, true},
        {RigidbodyConstraints::FreezeRotation, true, true, false},
        {RigidbodyConstraints::FreezeAll, false, false, false},
    };
    for (const Case& c : cases) {
        TestWorld w;
        Rigidbody* rb = Box(w, "Box", {0, 10, 0});
        rb->constraints = c.freeze;
        Steps(w, 1);
        // Pushing half a metre above the centre gives the box both sideways speed and spin, so one
        // impulse tests the position and rotation locks together.
        rb->AddForceAtPosition({50, 0, 0}, rb->transform()->position() + Vector3(0, 0.5f, 0), ForceMode::Impulse);
        Seconds(w, 0.5);
        Vector3 p = rb->transform()->position();
        float turned = Quaternion::Angle(rb->transform()->rotation(), Quaternion::identity);
        SCOPED_TRACE(static_cast<int>(c.freeze));
        // Free fall over half a second is about 1.2 m, well past this limit, while a frozen height
        // stays at 10.
        EXPECT_EQ(p.y < 9.9f, c.falls);
        EXPECT_EQ(p.x > 1, c.slides);
        EXPECT_EQ(turned > 5, c.turns);
    }
}

TEST(Body, FrozenBodyStopsADynamicOneLikeAWall) {
    TestWorld w;
    Rigidbody* wall = Box(w, "Wall", {0, 0, 0}, {1, 4, 4}, 1);
    // The wall is a light dynamic body and not a kinematic one, so the freeze alone has to hold it
    // against the ball.
    wall->constraints = RigidbodyConstraints::FreezeAll;
    Rigidbody* ball = Ball(w, "Ball", {-3, 0, 0});
    ball->useGravity = wall->useGravity = false;
    ball->setVelocity({6, 0, 0});
    Seconds(w, 1.5);
    // Compared exactly: a frozen body may not drift even by a rounding error.
    EXPECT_EQ(wall->transform()->position(), Vector3::zero);
    // Wall and ball each reach 0.5 from their centres, so they touch with the ball at -1. With
    // nothing in its way it would have got to 6.
    EXPECT_LT(ball->transform()->position().x, -0.9f);
}

TEST(Body, TransformWritesTeleportAndChildBodiesFollowTheirParent) {
    TestWorld w;
    Ground(w);
    Rigidbody* box = Box(w, "Box", {0, 0.5f, 0});
    Seconds(w, 0.5);
    box->transform()->setPosition({5, 3, 5});
    // Clears what speed the box had, so that the single step below adds just a few millimetres of
    // fall to the new position.
    box->setVelocity(Vector3::zero);
    Steps(w, 1);
    EXPECT_NEAR(box->transform()->position().x, 5, 1e-3f);
    EXPECT_GT(box->transform()->position().y, 2.9f);

    // A body without gravity held under a moving holder goes where the holder goes.
    GameObject* holder = w.Create("Holder");
    holder->transform()->setPosition({0, 5, 0});
    Rigidbody* held = Box(w, "Held", {0, 4, 0}, Vector3::one * 0.5f);
    held->useGravity = false;
    held->transform()->SetParent(holder->transform());
    Steps(w, 1);
    for (int i = 0; i < 50; ++i) {
        // Fifty moves of 0.1 carry the holder 5 m. The held body has no velocity of its own and
        // must be taken along by its parent's transform.
        holder->transform()->Translate({0.1f, 0, 0}, Space::World);
        Steps(w, 1);
    }
    EXPECT_NEAR(held->transform()->position().x, 5, 0.01f);
    EXPECT_NEAR(held->transform()->position().y, 4, 0.01f);
}

TEST(Body, ChildColliderMovedRelativeToItsBodyMovesItsShape) {
    TestWorld w;
    Rigidbody* body = Box(w, "Body", {0, 0, 0});
    body->isKinematic = true;
    GameObject* jaw = w.Create("Jaw");
    // With false the jaw keeps its local pose and so starts at the body's origin, which is why the
    // first ray, 3 m to the side, finds nothing.
    jaw->transform()->SetParent(body->transform(), false);
    jaw->AddComponent<SphereCollider>()->radius = 0.25f;
    Steps(w, 1);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({3, 5, 0}, Vector3::down, hit));
    jaw->transform()->setLocalPosition({3, 0, 0});
    Steps(w, 1);
    ASSERT_TRUE(Physics::Raycast({3, 5, 0}, Vector3::down, hit));
    // The hit names the child that owns the collider, but the Rigidbody of the parent that the
    // shape belongs to.
    EXPECT_EQ(hit.collider->gameObject(), jaw);
    EXPECT_EQ(hit.rigidbody.get(), body);
    EXPECT_NEAR(hit.point.y, 0.25f, 1e-3f);
}

TEST(Body, BodiesAndCollidersComeAndGoAtRunTime) {
    TestWorld w;
    Ground(w);
    // A static prop turned into a body falls; removing the body leaves it static where it is.
    GameObject* prop = w.Create("Prop");
    prop->transform()->setPosition({0, 3, 0});
    prop->AddComponent<BoxCollider>();
    Seconds(w, 0.5);
    EXPECT_FLOAT_EQ(prop->transform()->position().y, 3);
    auto* hook = prop->AddComponent<FixedHook>();
    hook->fn = [&] {
        // Adds the body from inside a physics hook, so the static shape has to turn into a moving
        // one while the physics is being run.
        if (!prop->GetComponent<Rigidbody>()) prop->AddComponent<Rigidbody>()->mass = 100;
        hook->fn = nullptr;
    };
    Seconds(w, 1.5);
    EXPECT_NEAR(prop->transform()->position().y, 0.5f, 0.02f);
    DestroyImmediate(prop->GetComponent<Rigidbody>());
    Rigidbody* ball = Ball(w, "Ball", {0, 3, 0});
    Seconds(w, 2);
    EXPECT_NEAR(ball->transform()->position().y, 1.5f, 0.03f);  // rests on the static prop

    // A collider destroyed from a contact hook, mid-dispatch.
    auto* log = ball->gameObject()->AddComponent<ContactLog>();
    GameObject* other = Ball(w, "Other", {0, 6, 0})->gameObject();
    // The second ball is destroyed while its own contact is being reported. The event must still
    // be logged once, and the first ball must stay at rest on the prop.
    log->onEnter = [&](const Collision& c) {
        if (c.gameObject.get() == other) DestroyImmediate(other);
    };
    Seconds(w, 2);
    EXPECT_EQ(log->count("CollisionEnter:Other"), 1);
    EXPECT_NEAR(ball->transform()->position().y, 1.5f, 0.03f);
}

TEST(Body, VelocityWrittenBeforeTheBodyExistsIsKept) {
    TestWorld w;
    GameObject* proto = w.Create("Proto");
    // An inactive object isn't simulated yet, so the values written below have to be kept by the
    // component, copied by Instantiate and applied when the copy is switched on.
    proto->SetActive(false);
    proto->AddComponent<SphereCollider>();
    auto* rb = proto->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->setVelocity({0, 0, 3});
    rb->mass = 7;
    GameObject* copy = Instantiate(proto);
    copy->SetActive(true);
    auto* crb = copy->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(crb->mass, 7);
    // Copying must not turn the computed centre of mass into one that counts as set by hand.
    EXPECT_TRUE(crb->automaticCenterOfMass());
    Seconds(w, 1);
    EXPECT_NEAR(copy->transform()->position().z, 3, 1e-3f);
}

TEST(Body, CentreOfMassFollowsCollidersUnlessSet) {
    TestWorld w;
    Rigidbody* rb = Box(w, "Body", {0, 0, 0}, {2, 1, 1});
    GameObject* tail = w.Create("Tail");
    tail->transform()->SetParent(rb->transform(), false);
    tail->transform()->setLocalPosition({3, 0, 0});
    tail->AddComponent<BoxCollider>()->size = {2, 1, 1};
    // Both boxes have the same volume, so the centre lies midway: (0 + 3) / 2 = 1.5. It is right
    // before the first step has run.
    EXPECT_NEAR(rb->centerOfMass().x, 1.5f, 1e-4f);  // two equal boxes at 0 and 3
    rb->setCenterOfMass({0, -1, 0});
    Steps(w, 1);
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, -1, 0));
    // Gives up the value set by hand, so the centre is worked out from the colliders again.
    rb->ResetCenterOfMass();
    Steps(w, 1);
    EXPECT_NEAR(rb->centerOfMass().x, 1.5f, 1e-4f);
}

TEST(Body, InterpolatedBodyIsDrawnBetweenItsLastTwoPoses) {
    TestWorld w;
    Rigidbody* rb = Box(w, "Box", {0, 0, 0});
    rb->useGravity = false;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    rb->setVelocity({1, 0, 0});
    // The first frame runs one physics step, to x = 0.02. The second is too short for another, so
    // the drawn position is halfway from 0 to 0.02.
    w.Step(1, 0.02);
    w.Step(1, 0.01);  // half a step owed: drawn halfway between the last two poses
    Transform* t = rb->transform();
    ASSERT_TRUE(t->hasRenderCorrection());
    float drawn = t->renderMatrix().m[3][0];
    // The Transform keeps the simulated position for scripts; the correction shows in the render
    // matrix alone.
    EXPECT_NEAR(t->position().x, 0.02f, 1e-4f);
    EXPECT_NEAR(drawn, 0.01f, 1e-4f);
    rb->interpolation = RigidbodyInterpolation::None;
    w.Step(1, 0.02);
    EXPECT_FALSE(t->hasRenderCorrection());
}

TEST(Body, LogsRestOnTheTerrainAndRollDownItsSlopes) {
    // Flat ground on x < 0, a ridge along z at x = 20, and a slope beyond it.
    auto data = std::make_shared<TerrainData>();
    // 65 samples over 128 m lie 2 m apart, and the terrain is moved by -64 so that its middle is
    // at the world's origin.
    data->Allocate(65, {128, 20, 128});
    for (int z = 0; z < 65; ++z)
        for (int x = 0; x < 65; ++x) {
            float wx = x * 2.0f - 64;
            // Heights are fractions of 20 m. The plain is 0.1 * 20 = 2 m high, and the ridge rises
            // another 2 m at x = 20, losing 0.2 m for each metre away from it.
            data->heights[z * 65 + x] = 0.1f + (wx > 10 ? std::max(0.0f, 0.1f - std::fabs(wx - 20) * 0.01f) : 0);
        }
    // Turns world coordinates into the 0..1 range the terrain data is sampled with.
    auto groundAt = [&](float x, float z) { return data->GetInterpolatedHeight((x + 64) / 128, (z + 64) / 128); };
    struct Case {
        float x, yaw;  // where the log is dropped, lying across z or along it
        // At x = 20 the log lies balanced on the crest and stays, whichever way it points. At x =
        // 25 with yaw 90 it lies parallel to the ridge on the slope, so it is free to roll.
        bool rolls;
    } cases[] = {{-20, 0, false}, {-30, 45, false}, {20, 90, false}, {20, 0, false}, {25, 90, true}};
    for (const Case& c : cases) {
        TestWorld w;
        GameObject* terrain = w.Create("Terrain");
        terrain->transform()->setPosition({-64, 0, -64});
        terrain->AddComponent<TerrainCollider>()->terrainData = data;
        GameObject* log = w.Create("Log");
        // The turn of 90 about z lays the upright capsule on its side before yaw points it. It
        // starts 2 m above the ground at that spot.
        log->transform()->SetPositionAndRotation({c.x, groundAt(c.x, 0) + 2, 0}, Quaternion::Euler(0, c.yaw, 90));
        auto* capsule = log->AddComponent<CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 6;
        auto* rb = log->AddComponent<Rigidbody>();
        rb->mass = 300;
        Seconds(w, 4);
        Vector3 p = log->transform()->position();
        SCOPED_TRACE(c.x);
        if (c.rolls) {
            EXPECT_GT(p.x, c.x + 1);  // off down the slope
        } else {
            EXPECT_NEAR(p.x, c.x, 0.05f);
            EXPECT_NEAR(p.y, groundAt(p.x, p.z) + 0.3f, 0.03f);  // lying on the ground, not in it
            EXPECT_TRUE(rb->IsSleeping());
        }
    }
}
