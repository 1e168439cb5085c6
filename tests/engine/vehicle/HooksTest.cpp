// The package's own behaviour at the places a game can change it, and that
// an installed hook runs there instead.
#include "support/VehicleFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// A wall across the track at z, 3 m high.
void Wall(Drive& d, float z) {
    GameObject* g = d.w.Create("Wall");
    // Half the wall's height, so that it stands on the ground instead of sinking into it.
    g->transform()->setPosition({0, 1.5f, z});
    g->AddComponent<BoxCollider>()->size = {10, 3, 1};
}

// The truck driven up to `kmh` and let roll into a wall just ahead.
void RollIntoWall(Drive& d, float kmh) {
    d.Throttle(1);
    // In gtest a failed ASSERT leaves this function alone, and the calling test carries on.
    ASSERT_TRUE(d.RunUntilSpeed(kmh, 15));
    // The wall goes up once the speed is reached, so the truck meets it after the same short roll
    // whatever run-up it needed.
    Wall(d, d.position().z + 8);
    d.Throttle(0);
    Seconds(d.w, 5);
}

// Where the nose points, in degrees about the vertical.
float heading(const Drive& d) {
    // Worked out from the forward vector because the Euler angles of a truck on its roof can be
    // written in more than one way.
    Vector3 f = d.vehicle->transform()->forward();
    return Mathf::Atan2(f.x, f.z) * Mathf::Rad2Deg;
}

float displaced(const MeshFilter& f, const std::vector<Vector3>& before) {
    // The largest shift of a vertex, in the mesh's own units. The vertices are paired by index, so
    // the copy in `before` has to be made after the first step, when the mesh has been subdivided.
    float most = 0;
    const Mesh& m = *f.sharedMesh;
    for (size_t i = 0; i < before.size() && i < m.vertices.size(); ++i)
        most = std::max(most, Vector3::Distance(before[i], m.vertices[i]));
    return most;
}
}  // namespace

TEST(Hooks, WheelFrictionComesFromTheGroundThenTheHookThenTheWheel) {
    Drive d;
    d.Ground(0.3f);  // half an ordinary ground's friction
    d.Spawn("logging_truck");
    int calls = 0;
    float seen = 0;
    // The hook gets the curves by reference once the package has worked them out, and what it
    // leaves in them is what the wheel colliders receive.
    VehicleHooks::afterWheelFriction = [&](VehicleWheel&, WheelFrictionCurve& forward, WheelFrictionCurve& sideways) {
        ++calls;
        seen = forward.stiffness;
        forward.stiffness = 0.2f;
        sideways.stiffness = 0.33f;
    };
    d.Settle(1);
    // The hook also ran while the truck settled, so calls are counted from here.
    int before = calls;
    Steps(d.w, 10);
    EXPECT_EQ(calls - before, 10 * static_cast<int>(d.car->wheels().size())) << "every wheel, every physics step";
    // The ground's friction of 0.3 against an ordinary 0.6 scales the tyre to 0.5.
    EXPECT_NEAR(seen, 0.5f, 1e-3f) << "the package has scaled the tyre by the ground";
    for (VehicleWheel* w : d.car->wheels()) {
        EXPECT_FLOAT_EQ(w->collider()->forwardFriction.stiffness, 0.2f);
        EXPECT_FLOAT_EQ(w->collider()->sidewaysFriction.stiffness, 0.33f);
    }
    VehicleHooks::afterWheelFriction = nullptr;
    // One step without the hook brings back 0.5, so the curves are worked out anew each time and
    // the hook's 0.2 does not stay.
    Steps(d.w, 1);
    EXPECT_NEAR(d.car->wheels()[0]->collider()->forwardFriction.stiffness, 0.5f, 1e-3f);
}

TEST(Hooks, WheelMeshesStandOnTheGroundUnlessTheHookMovesThem) {
    struct Case {
        const char* layer;
        bool sinks;
    } cases[] = {{"Default", false}, {"Dirt", true}};
    for (const Case& c : cases) {
        Drive d;
        d.Ground(0.6f, c.layer);
        d.Spawn("logging_truck");
        // The rule a game may want: wheels sink into soft ground by their whole travel.
        VehicleHooks::wheelPose = [](VehicleWheel& w, const WheelHit* hit, Vector3& position, Quaternion&) {
            // The hit can be null for a wheel in the air. On other layers the position is left
            // alone, and the package's own pose stands.
            if (hit && hit->collider->gameObject()->layer() == LayerMask::NameToLayer("Dirt"))
                position = w.transform()->TransformPoint(w.collider()->center) -
                           w.transform()->up() * w.collider()->suspensionDistance;
        };
        d.Settle();
        for (VehicleWheel* w : d.car->wheels()) {
            float y = w->model->position().y, r = w->collider()->radius;
            // On plain ground the mesh's centre is one radius up. At rest the spring is pressed in
            // by half its travel, so a mesh hung at full travel ends up half the travel lower.
            if (c.sinks) EXPECT_NEAR(y, r - w->collider()->suspensionDistance / 2, 0.02f) << w->gameObject()->name();
            else EXPECT_NEAR(y, r, 0.02f) << w->gameObject()->name() << " stands on the ground";
        }
    }
}

TEST(Hooks, WheelMeshesRollWithTheWheelsAndTurnTogetherWithTheLockIn) {
    Drive d;
    d.Ground();
    d.Spawn("logging_truck");
    d.Settle();
    d.Throttle(0.5f);
    d.Steer(1);
    Seconds(d.w, 2);
    VehicleWheel* front = d.car->wheels()[0];
    Vector3 p;
    Quaternion q;
    front->collider()->GetWorldPose(p, q);
    // The collider turns on each step but the mesh follows on every second one, so the two may be
    // a little roll apart.
    EXPECT_LT(Quaternion::Angle(front->model->rotation(), q), 10) << "the mesh shows the wheel's steer and roll";
    EXPECT_NE(front->rotationAngle, 0);
    d.car->diffLock = true;
    // Two steps, because the wheel meshes belong to the frame work and one step could fall on a
    // frame that skips it.
    Steps(d.w, 2);
    for (VehicleWheel* w : d.car->wheels())
        EXPECT_FLOAT_EQ(w->rotationAngle, front->rotationAngle) << "all six take one angle";
}

TEST(Hooks, ATippedVehicleIsRightedByThePackageUnlessTheGameChecksInstead) {
    struct Case {
        bool hooked;
        bool righted;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        Drive d;
        d.Ground();
        // Dropped upside down from just above its lying height, with a yaw of 30 that the righting
        // has to keep.
        d.Spawn("logging_truck", {0, 3.1f, 0}, Quaternion::Euler(0, 30, 180));
        float hookTime = 0;
        if (c.hooked) VehicleHooks::resetCheck = [&](VehicleController&, float dt) { hookTime += dt; };
        Seconds(d.w, 2);
        ASSERT_LT(d.upright(), -0.9f) << "it lies on its roof";
        Seconds(d.w, d.car->resetTime + 1);
        if (c.righted) {
            EXPECT_GT(d.upright(), 0.98f);
            EXPECT_NEAR(Mathf::DeltaAngle(heading(d), 30), 0, 2) << "facing the way it lay";
        } else {
            EXPECT_LT(d.upright(), -0.9f);
            // The truck has been there for 2 + resetTime + 1 seconds, and the hook hears of half
            // of it: it is called on every second step with the time of one.
            EXPECT_NEAR(hookTime, (d.car->resetTime + 3) / 2, 0.1f) << "half the frames' time";
        }
    }
}

TEST(Hooks, HardHitsCrashAndDentTheBodyGentleOnesDoNothing) {
    struct Case {
        float kmh;
        bool crash;
    } cases[] = {{28, true}, {8, false}};
    for (const Case& c : cases) {
        Drive d;
        d.Ground();
        d.Spawn("logging_truck");
        d.Settle();
        MeshFilter* bonnet = d.vehicle->transform()->Find("Body/Bonnet")->gameObject()->GetComponent<MeshFilter>();
        // Copied after the settling, by which time the mesh has its final set of vertices.
        std::vector<Vector3> before = bonnet->sharedMesh->vertices;
        RollIntoWall(d, c.kmh);
        float dent = displaced(*bonnet, before);
        if (c.crash) {
            EXPECT_GT(dent, 0.05f) << "the bonnet is pushed in";
            EXPECT_LE(dent, d.vehicle->GetComponent<BodyDeformation>()->maxDeformation + 1e-3f);
        } else {
            // Exactly zero, since a hit below the minimum does not touch the mesh at all.
            EXPECT_EQ(dent, 0) << "below the minimum collision force";
        }
    }
}

TEST(Hooks, TheCollisionHookTakesHitsAtTheMinimumForceAndAbove) {
    struct Case {
        float kmh;
        bool hit;
    } cases[] = {{28, true}, {8, false}};
    for (const Case& c : cases) {
        Drive d;
        d.Ground();
        d.Spawn("logging_truck");
        d.Settle();
        std::vector<float> speeds;
        // A contact with the ground that got through would fail on the name, so this also shows
        // that rolling along does not count as a collision.
        VehicleHooks::collision = [&](VehicleController& car, const Collision& col) {
            EXPECT_EQ(&car, d.car);
            EXPECT_EQ(col.gameObject->name(), "Wall");
            speeds.push_back(col.relativeVelocity.magnitude());
        };
        MeshFilter* bonnet = d.vehicle->transform()->Find("Body/Bonnet")->gameObject()->GetComponent<MeshFilter>();
        std::vector<Vector3> before = bonnet->sharedMesh->vertices;
        RollIntoWall(d, c.kmh);
        if (c.hit) {
            ASSERT_FALSE(speeds.empty());
            // minCollisionForce is compared with the relative speed in metres per second. 28 km/h
            // is 7.8 m/s and 8 km/h is 2.2 m/s, and the limit lies between them.
            EXPECT_GE(speeds.front(), VehicleController::minCollisionForce);
            // The tolerance allows for the speed lost while rolling the last metres without gas.
            EXPECT_NEAR(speeds.front(), c.kmh / 3.6f, 2.5f);
            EXPECT_EQ(displaced(*bonnet, before), 0) << "the hook replaced the dent";
        } else {
            EXPECT_TRUE(speeds.empty());
        }
    }
}

TEST(Hooks, ResetPutsTheVehicleBackOnItsWheelsAtRest) {
    Drive d;
    d.Ground();
    // Placed off the origin and turned by 75 degrees, so that a reset to the starting pose or to a
    // zero heading would show.
    d.Spawn("logging_truck", {5, 3.1f, 0}, Quaternion::Euler(0, 75, 180));
    Seconds(d.w, 2);
    Vector3 lying = d.position();
    float yaw = heading(d);
    d.car->Reset();
    Steps(d.w, 1);
    EXPECT_GT(d.upright(), 0.99f);
    EXPECT_NEAR(d.position().x, lying.x, 0.1f);
    EXPECT_NEAR(Mathf::DeltaAngle(heading(d), yaw), 0, 0.5f);
    // Reset lifts the truck by resetLift above where it lay, which gives the wheels room to come
    // round underneath. One step later it has hardly begun to fall.
    EXPECT_NEAR(d.position().y, lying.y + d.car->resetLift, 0.1f);
    Seconds(d.w, 3);
    EXPECT_LT(d.car->body()->velocity().magnitude(), 0.1f);
    EXPECT_GT(d.upright(), 0.99f) << "it lands on its wheels";
}
