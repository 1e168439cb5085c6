/*
 * Checks ConfigurableJoint by simulating small worlds and measuring where the bodies end up.
 * Except for the test that ties two bodies together, the tests start from LockedToWorld, which
 * holds a body on all six axes, and then loosen, drive, remove or overload that joint. A new
 * TestWorld is built for each test, or for each case of a loop, so no motion carries over. The
 * results are read after a stretch of simulated time and compared with tolerances or with simple
 * mechanics.
 */
#include "support/PhysicsFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
using M = ConfigurableJointMotion;

// The axis indexes the table directly, so it must be 0 to 5: linear x, y, z first, then angular x,
// y, z.
void setMotion(ConfigurableJoint& j, int axis, M m) {
    ConfigurableJointMotion* motions[] = {&j.xMotion, &j.yMotion, &j.zMotion,
                                          &j.angularXMotion, &j.angularYMotion, &j.angularZMotion};
    *motions[axis] = m;
}

// No connectedBody is set, so the body is held to the world where it stands. Tests then free
// single axes on the returned joint.
ConfigurableJoint* LockedToWorld(Rigidbody& rb) {
    auto* j = rb.gameObject()->AddComponent<ConfigurableJoint>();
    for (int a = 0; a < 6; ++a) setMotion(*j, a, M::Locked);
    return j;
}
}  // namespace

TEST(Joint, EachAxisIsLockedLimitedOrFreeAsTold) {
    struct Case {
        int axis;  // 0..2 linear x y z, 3..5 angular x y z
        M motion;
        float moved;  // metres or degrees reached, or -1 for "keeps going"
    } cases[] = {
        {0, M::Locked, 0}, {0, M::Limited, 0.5f}, {0, M::Free, -1}, {1, M::Limited, 0.5f}, {2, M::Free, -1},
        {3, M::Locked, 0}, {3, M::Limited, 40}, {4, M::Limited, 30}, {5, M::Free, -1},
    };
    for (const Case& c : cases) {
        TestWorld w;
        Rigidbody* rb = Box(w, "Body", {0, 0, 0});
        // With gravity on, the y case would carry the body's weight as well as the push.
        rb->useGravity = false;
        ConfigurableJoint* j = LockedToWorld(*rb);
        setMotion(*j, c.axis, c.motion);
        j->linearLimit.limit = 0.5f;
        // Angular x has a separate low and high limit. The torque is positive, so the body turns
        // to the high stop and the case expects 40, not 20.
        j->lowAngularXLimit.limit = -20;
        j->highAngularXLimit.limit = 40;
        j->angularYLimit.limit = 30;
        // Linear and angular indices share a direction: axis 1 and axis 4 both give 1 and so pick
        // up.
        Vector3 dir = c.axis % 3 == 0 ? Vector3::right : c.axis % 3 == 1 ? Vector3::up : Vector3::forward;
        // The push is repeated through the hook, so a limited axis is still pressed against its
        // stop when it is measured.
        rb->gameObject()->AddComponent<FixedHook>()->fn = [&] {
            if (c.axis < 3) rb->AddForce(dir * 20);
            else rb->AddTorque(dir * 2);
        };
        Seconds(w, 1);
        float reached = c.axis < 3 ? Vector3::Dot(rb->transform()->position(), dir)
                                   : Quaternion::Angle(rb->transform()->rotation(), Quaternion::identity);
        float speed = c.axis < 3 ? rb->velocity().magnitude() : rb->angularVelocity().magnitude();
        SCOPED_TRACE(Str("axis ", c.axis, " motion ", static_cast<int>(c.motion)));
        if (c.moved < 0) {
            EXPECT_GT(speed, 1);
        } else {
            EXPECT_NEAR(reached, c.moved, c.axis < 3 ? 0.03f : 2.0f);
            EXPECT_LT(speed, 0.2f);
        }
        // Every other axis held still.
        Vector3 p = rb->transform()->position();
        if (c.axis >= 3) {
            EXPECT_LT(p.magnitude(), 0.01f);
        } else {
            // Taking away the part along dir leaves only the sideways drift: (0.5, 0.002, 0) with
            // dir along x leaves (0, 0.002, 0).
            EXPECT_LT((p - dir * Vector3::Dot(p, dir)).magnitude(), 0.01f);
            EXPECT_LT(Quaternion::Angle(rb->transform()->rotation(), Quaternion::identity), 1.0f);
        }
    }
}

TEST(Joint, ConnectedBodyHangsOnTheAnchorAndFollows) {
    TestWorld w;
    Rigidbody* truck = Box(w, "Truck", {0, 1, 0}, {2, 1, 4});
    truck->isKinematic = true;
    Rigidbody* car = Box(w, "Car", {0, 1, -5}, {2, 1, 4});
    auto* j = truck->gameObject()->AddComponent<ConfigurableJoint>();
    j->xMotion = j->yMotion = j->zMotion = M::Locked;
    // In the world this is z = -2.5. The car's centre is at z = -5, so the same point is +2.5 in
    // the car's space.
    j->anchor = {0, 0, -2.5f};
    j->connectedBody = car;
    Steps(w, 1);
    EXPECT_EQ(j->connectedAnchor, Vector3(0, 0, 2.5f));  // worked out from where the car was
    truck->gameObject()->AddComponent<FixedHook>()->fn = [&] { truck->transform()->Translate({0.08f, 0, 0}, Space::World); };
    auto gap = [&] {
        return Vector3::Distance(truck->transform()->TransformPoint(j->anchor), car->transform()->TransformPoint(j->connectedAnchor));
    };
    Seconds(w, 2);
    // The truck moves only by the hook's 0.08 m, so passing 7.9 m takes at least 99 moves (7.92
    // m).
    EXPECT_GT(truck->transform()->position().x, 7.9f);
    EXPECT_GT(car->transform()->position().x, 5);
    EXPECT_LT(gap(), 0.15f);  // trailing by about one step's move
    truck->GetComponent<FixedHook>()->fn = nullptr;
    Seconds(w, 0.5);
    EXPECT_LT(gap(), 0.01f);

    // The car gone: the joint holds nothing and nothing breaks.
    Destroy(car->gameObject());
    Steps(w, 2);
    EXPECT_EQ(j->connectedBody.get(), nullptr);
    DestroyImmediate(j);
    Steps(w, 2);
}

TEST(Joint, RemovedAtRunTimeTheBodyFallsFree) {
    TestWorld w;
    Rigidbody* rb = Box(w, "Body", {0, 10, 0});
    ConfigurableJoint* j = LockedToWorld(*rb);
    Seconds(w, 0.5);
    EXPECT_NEAR(rb->transform()->position().y, 10, 0.01f);
    Destroy(j);
    Seconds(w, 0.5);
    // Half a second of free fall is 0.5 * 9.81 * 0.25, about 1.23 m, which ends near 8.77.
    EXPECT_LT(rb->transform()->position().y, 9);
}

TEST(Joint, PositionDriveHoldsTheBodyAtItsTarget) {
    TestWorld w;
    Rigidbody* rb = Box(w, "Body", {0, 0, 0}, Vector3::one, 100);
    ConfigurableJoint* j = LockedToWorld(*rb);
    j->yMotion = M::Free;
    // Critical damping for 100 kg on a spring of 1000 is 2 * sqrt(100 * 1000), about 632, so 600
    // settles well within three seconds.
    j->yDrive = {1000, 600, 1e9f};
    j->targetPosition = {0, 1.5f, 0};
    Seconds(w, 3);
    EXPECT_NEAR(rb->transform()->position().y, 1.5f - 100 * 9.81f / 1000, 0.01f);  // sags by m g / k
    j->yDrive.maximumForce = 0;  // off: it falls
    Seconds(w, 0.5);
    // From the sagged height of 0.519 m a fall of about 1.23 m ends near -0.71.
    EXPECT_LT(rb->transform()->position().y, -0.5f);
}

TEST(Joint, BreaksAboveItsBreakForce) {
    for (float mass : {1.0f, 10.0f}) {
        TestWorld w;
        Rigidbody* rb = Box(w, "Body", {0, 5, 0}, Vector3::one, mass);
        LockedToWorld(*rb)->breakForce = 50;  // holds 1 kg (9.8 N), not 10 kg (98 N)
        Seconds(w, 1);
        bool held = mass < 5;
        // A broken joint is expected to be gone from its object, so a null component is the sign
        // of breaking.
        EXPECT_EQ(rb->GetComponent<ConfigurableJoint>() != nullptr, held) << mass;
        EXPECT_EQ(rb->transform()->position().y > 4.9f, held) << mass;
    }
}
