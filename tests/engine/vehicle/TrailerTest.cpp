// The Kirovets and its two log trailers, each on a hitch joint behind the
// body in front of it.
#include <cmath>

#include "support/VehicleFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// Each test gets a fresh tractor on the ground with its trailers already collected. The size check
// in SetUp is an ASSERT, so with any other count the test body is not run and the indexing of
// trailers[0] and trailers[1] stays within bounds.
class Kirovets : public ::testing::Test {
protected:
    void SetUp() override {
        d.Ground();
        d.Spawn("kirovets");
        trailers = d.vehicle->GetComponentsInChildren<TowedTrailer>();
        ASSERT_EQ(trailers.size(), 2u);
    }
    // How far a trailer's drawbar eye has come off the point it is hitched to.
    float hitchGap(const TowedTrailer& t) const {
        // The anchor is given in the trailer's space and connectedAnchor in that of the body in
        // front, so both are turned into world points first. The distance is 0 while the hitch is
        // fully closed.
        auto* joint = t.GetComponent<ConfigurableJoint>();
        Vector3 eye = t.transform()->TransformPoint(joint->anchor);
        Vector3 pin = joint->connectedBody->transform()->TransformPoint(joint->connectedAnchor);
        return Vector3::Distance(eye, pin);
    }
    // The angle has no sign, so a bend to the left counts the same as one to the right.
    float bend(const Transform& a, const Transform& b) const { return Vector3::Angle(a.forward(), b.forward()); }
    Drive d;
    std::vector<TowedTrailer*> trailers;
};
}  // namespace

TEST_F(Kirovets, PullsItsTwoLogTrailersThroughATurnAndStopsThem) {
    d.Settle(2);
    for (TowedTrailer* t : trailers) {
        EXPECT_EQ(t->leader.get(), d.car) << "both follow the tractor along the hitches";
        EXPECT_TRUE(t->CompareTag("Trailer"));
    }
    Vector3 start = trailers[1]->transform()->position();
    d.Throttle(1);
    // The dot product of two unit vectors is at most 1, so lowest starts there and can only go
    // down; the two maxima start at 0 for the same reason.
    float worstGap = 0, worstBend = 0, lowest = 1;
    for (int i = 0; i < 850; ++i) {
        // The run has three parts: 400 steps straight ahead, 200 steps with the wheel over, and
        // 250 steps of braking.
        if (i == 400) d.Steer(1);
        if (i == 600) {
            d.Steer(0);
            d.Throttle(-1);  // held until the train stands, then let go
        }
        if (i > 600 && d.car->forwardSpeed() < 0.05f) d.Throttle(0);
        Steps(d.w, 1);
        for (TowedTrailer* t : trailers) {
            worstGap = std::max(worstGap, hitchGap(*t));
            lowest = std::min(lowest, Vector3::Dot(t->transform()->up(), Vector3::up));
        }
        worstBend = std::max(worstBend, bend(*d.vehicle->transform(), *trailers[0]->transform()));
    }
    EXPECT_GT(Vector3::Distance(trailers[1]->transform()->position(), start), 40) << "the last trailer came along";
    EXPECT_LT(worstGap, 0.25f) << "the hitches hold";
    // An up vector with a dot product of 0.9 leans about 26 degrees, which is the most any trailer
    // may tilt at any step.
    EXPECT_GT(lowest, 0.9f) << "the loads stay upright";
    EXPECT_GT(worstBend, 15) << "the train bends through the turn";
    EXPECT_LT(worstBend, 75) << "without jackknifing";
    EXPECT_LT(d.car->speed, 0.5f) << "the brakes stopped tractor and trailers";
    for (TowedTrailer* t : trailers) EXPECT_LT(t->body()->velocity().magnitude(), 0.3f);
}

TEST_F(Kirovets, TrailerWheelsTakeTheLeadersGasOnlyWhileTheyFollow) {
    bool follow = true;
    // The hook captures follow by reference, so changing the variable later changes its answer
    // without setting the hook again.
    VehicleHooks::trailerFollows = [&](TowedTrailer&) { return follow; };
    d.Settle();
    d.Throttle(1);
    Seconds(d.w, 2);
    WheelCollider& w = *trailers[0]->wheels()[0]->collider();
    EXPECT_NEAR(w.motorTorque, d.car->gasInput * trailers[0]->torquePerWheel, 1);
    // The comparison above would also hold with both sides at zero; this bound proves that there
    // is real torque to lose.
    EXPECT_GT(w.motorTorque, 100);
    follow = false;
    Steps(d.w, 1);
    EXPECT_EQ(w.motorTorque, 0);
    EXPECT_EQ(w.brakeTorque, 0) << "a trailer that does not follow rolls free";
    EXPECT_FALSE(trailers[0]->following);
}

TEST_F(Kirovets, TheLeaderHookChoosesWhomTheTrailersFollow) {
    GameObject* other = InstantiatePrefab("vehicles/uaz");
    // This vehicle stands to the side and is hitched to nothing, so only the hook can make it the
    // leader.
    other->transform()->setPosition({20, 0, 0});
    auto* uaz = other->GetComponent<VehicleController>();
    VehicleHooks::trailerLeader = [&](TowedTrailer&) { return uaz; };
    d.Settle();
    for (TowedTrailer* t : trailers) EXPECT_EQ(t->leader.get(), uaz);
}

TEST_F(Kirovets, TrailerCentreOfMassIsAtItsMarker) {
    d.Settle(0.1);
    for (TowedTrailer* t : trailers) {
        Vector3 marker = t->centerOfMassMarker->localPosition();
        EXPECT_LT(Vector3::Distance(t->body()->centerOfMass(), marker), 1e-3f) << t->gameObject()->name();
    }
}
