// The chase camera behind a driven truck, the camera manager's views on the
// camera button, and the orbit camera under a finger.
#include "engine/render/Camera.hpp"
#include "support/VehicleFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// Puts a chase camera on the main camera, aimed at a driven truck. The camera manager is left out
// until a test calls AddManager, so the chase camera can also be tested alone.
class Cameras : public ::testing::Test {
protected:
    void SetUp() override {
        d.Ground();
        d.Spawn("logging_truck");
        camera = d.w.Create("Main Camera");
        camera->setTag("MainCamera");
        camera->AddComponent<Camera>()->fieldOfView = 50;
        chase = camera->AddComponent<ChaseCamera>();
        chase->target = d.vehicle->transform();
    }
    // Call this before the world is stepped: the tests still change the manager's fields and rely
    // on its start work happening during Settle.
    CameraManager* AddManager() {
        auto* m = camera->AddComponent<CameraManager>();
        Transform* mounts = d.vehicle->transform()->Find("CameraMounts");
        // Another vehicle's mounts come first in the lists, as in a scene with many vehicles.
        GameObject* other = InstantiatePrefab("vehicles/uaz");
        other->transform()->setPosition({30, 0, 0});
        Transform* theirs = other->transform()->Find("CameraMounts");
        // The truck's own mount is second in these lists, so a manager that simply took the first
        // entry would put the camera in the other vehicle.
        m->cabMounts = {theirs->Find("Cab"), mounts->Find("Cab")};
        m->overheadMounts = {theirs->Find("Top"), mounts->Find("Top")};
        m->fourthViewMounts = {mounts->Find("Fourth")};
        return m;
    }
    // The key is held for one step and released for another, so that the next call counts as a new
    // press.
    void PressCameraButton() {
        Input::SimulateKey(KeyCode::C, true);
        Steps(d.w, 1);
        Input::SimulateKey(KeyCode::C, false);
        Steps(d.w, 1);
    }
    Vector3 offset() const { return camera->transform()->position() - d.position(); }
    Drive d;
    GameObject* camera = nullptr;
    ChaseCamera* chase = nullptr;
};
}  // namespace

TEST_F(Cameras, ChaseCameraFollowsBehindAndAboveTakingTheVehiclesSettings) {
    d.Settle();
    auto* config = d.vehicle->GetComponent<VehicleCameraConfig>();
    // SetUp gives the chase camera no distance or height, so these values have to come from the
    // vehicle's config once the world has run.
    EXPECT_FLOAT_EQ(chase->distance, config->distance);
    EXPECT_FLOAT_EQ(chase->height, config->height);
    d.Throttle(1);
    d.Steer(0.3f);
    Seconds(d.w, 6);
    d.Steer(0);
    Seconds(d.w, 4);  // a straight stretch to swing in behind
    Transform& truck = *d.vehicle->transform();
    // The height is taken out first, so that the angle and the distance are measured along the
    // ground and the height is checked separately below.
    Vector3 flat = Vector3::ProjectOnPlane(offset(), Vector3::up);
    EXPECT_LT(Vector3::Angle(flat, -truck.forward()), 15) << "behind the truck";
    EXPECT_NEAR(flat.magnitude(), chase->distance, 3);
    EXPECT_NEAR(offset().y, chase->height, 1.5f);
    // The camera aims at a point heightOffset above the truck's position, not at the position
    // itself. A dot product of 0.99 allows about 8 degrees of error.
    Vector3 look = (d.position() + Vector3::up * chase->heightOffset - camera->transform()->position()).normalized();
    EXPECT_GT(Vector3::Dot(camera->transform()->forward(), look), 0.99f) << "looking at the truck";
}

TEST_F(Cameras, ChaseCameraStartHookPicksTargetAndSettings) {
    GameObject* other = InstantiatePrefab("vehicles/uaz");
    other->transform()->setPosition({20, 0, 0});
    // Setting the hook here is early enough, although SetUp has already added the camera: its
    // start work waits for the first steps, which Settle runs.
    VehicleHooks::chaseCameraStart = [&](ChaseCamera& c) {
        c.target = other->transform();
        c.distance = 8.89f;
        c.height = 2.5f;
    };
    d.Settle();
    EXPECT_EQ(chase->target.get(), other->transform());
    EXPECT_FLOAT_EQ(chase->distance, 8.89f) << "the vehicle's own config did not override the hook";
    EXPECT_NEAR((camera->transform()->position() - other->transform()->position()).y, 2.5f, 0.3f);
}

TEST_F(Cameras, CameraButtonStepsThroughTheViewsTheVehicleHas) {
    CameraManager* m = AddManager();
    d.Settle();
    EXPECT_EQ(m->cameraChangeCount, 0);
    EXPECT_EQ(m->currentCabMount.get(), m->cabMounts[0].get()) << "each list starts at its first mount";
    // Orbit, (no fixed camera), the wheel marker, fourth view, (5, 6 unused), cab, overhead, (no wheel mounts), chase.
    Transform* mounts = d.vehicle->transform()->Find("CameraMounts");
    // The modes in the order the presses should reach them. A null parent means that the camera
    // hangs on nothing and is moved by the orbit or chase script instead.
    struct Step {
        int mode;
        Transform* parent;
    } expected[] = {{1, nullptr},
                    {3, d.vehicle->transform()->Find("WheelCamera")},
                    {4, mounts->Find("Fourth")},
                    {7, mounts->Find("Cab")},
                    {8, mounts->Find("Top")},
                    {0, nullptr}};
    for (const Step& s : expected) {
        PressCameraButton();
        EXPECT_EQ(m->cameraChangeCount, s.mode);
        EXPECT_EQ(camera->transform()->parent(), s.parent) << "mode " << s.mode;
        EXPECT_EQ(chase->enabled(), s.mode == 0) << "mode " << s.mode;
        EXPECT_EQ(m->orbitCamera->enabled(), s.mode == 1) << "mode " << s.mode;
        if (s.parent) {
            EXPECT_LT(Vector3::Distance(camera->transform()->position(), s.parent->position()), 1e-3f);
            // SetUp chose 50, so 60 shows that the view's own field of view was applied.
            EXPECT_FLOAT_EQ(camera->GetComponent<Camera>()->fieldOfView, 60);
        }
    }
}

TEST_F(Cameras, OnlyTheEnabledViewsAreUsed) {
    CameraManager* m = AddManager();
    // One flag for each mode number. With only 0 and 7 on, each step must skip the rest and wrap
    // round: 7, 0, 7, 0.
    m->enabledCams = std::vector<bool>(10, false);
    m->enabledCams[0] = m->enabledCams[7] = true;
    d.Settle();
    Transform* cab = d.vehicle->transform()->Find("CameraMounts/Cab");
    for (int i = 0; i < 4; ++i) {
        m->NextCamera();
        Steps(d.w, 1);
        bool inCab = i % 2 == 0;
        EXPECT_EQ(m->cameraChangeCount, inCab ? 7 : 0);
        EXPECT_EQ(camera->transform()->parent(), inCab ? cab : nullptr);
    }
}

TEST_F(Cameras, ManagerHooksReplaceItsStartAndNextCamera) {
    int starts = 0, nexts = 0;
    VehicleHooks::cameraManagerStart = [&](CameraManager& m) {
        // A start hook stands in for the default start, so it calls DefaultStart itself and then
        // changes the mode. The built-in step would move on from 5, so finding 5 after a press
        // shows that only the hook ran.
        ++starts;
        m.DefaultStart();
        m.cameraChangeCount = 5;
    };
    VehicleHooks::nextCamera = [&](CameraManager&) { ++nexts; };
    CameraManager* m = AddManager();
    d.Settle();
    PressCameraButton();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(m->cameraChangeCount, 5);
    EXPECT_TRUE(chase->enabled()) << "the hook chose to change nothing";
}

TEST_F(Cameras, OrbitCameraCirclesTheTargetUnderAFinger) {
    CameraManager* m = AddManager();
    d.Settle();
    PressCameraButton();
    ASSERT_EQ(m->cameraChangeCount, 1);
    OrbitCamera& orbit = *m->orbitCamera;
    float startX = orbit.x;
    Input::SimulateTouch(0, {800, 400}, true);
    // The finger rests before it moves, so that the drag is measured from a touch already under
    // way.
    Steps(d.w, 2);
    for (int i = 1; i <= 10; ++i) {
        Input::SimulateTouch(0, {800.0f + 30 * i, 400}, true);
        Steps(d.w, 1);
    }
    // Lifted where the last move ended, so the release adds no travel: ten moves of 30 pixels make
    // the 300 expected below.
    Input::SimulateTouch(0, {1100, 400}, false);
    Steps(d.w, 2);
    EXPECT_NEAR(orbit.x - startX, 300 * orbit.xSpeed, 1);
    Vector3 centre = d.position() + Vector3::up * orbit.heightOffset;
    EXPECT_NEAR(Vector3::Distance(camera->transform()->position(), centre), orbit.distance, 0.05f);
}

// What stands behind the truck: a wall across the chase camera's way, then
// nothing again; a wall hard against the tailboard; a tree's trunk.
namespace {
// The truck is not driven in these tests, so it keeps facing along +z and "behind" is simply a
// smaller z.
class ChaseObstacles : public Cameras {
protected:
    float rear = 0;  // z of the truck's tail
    void SetUp() override {
        Cameras::SetUp();
        d.Settle();
        rear = d.position().z;
        // Triggers and wheels are left out, which leaves the solid body, as in insideTruck.
        for (Collider* c : d.vehicle->GetComponentsInChildren<Collider>())
            if (!c->isTrigger && !dynamic_cast<WheelCollider*>(c)) rear = std::min(rear, c->bounds().min().z);
    }
    // The wall is 0.5 thick and z is its middle, so the face towards the truck is at z + 0.25. It
    // reaches from the ground to a height of 10 and 15 to either side.
    GameObject* Wall(float z) {
        GameObject* wall = d.w.Create("Wall");
        wall->transform()->setPosition({0, 5, z});
        wall->AddComponent<BoxCollider>()->size = {30, 10, 0.5f};
        return wall;
    }
    float behind() const { return d.position().z - camera->transform()->position().z; }
    // Tests the box around each collider, not its exact shape, so a camera close to a slanted part
    // may count as inside.
    bool insideTruck() const {
        Vector3 p = camera->transform()->position();
        for (Collider* c : d.vehicle->GetComponentsInChildren<Collider>())
            if (!c->isTrigger && !dynamic_cast<WheelCollider*>(c) && c->bounds().Contains(p)) return true;
        return false;
    }
};
}  // namespace

TEST_F(ChaseObstacles, TheCameraPullsInBeforeAWallAndEasesBackOutWhenItIsGone) {
    ASSERT_GT(behind(), chase->distance - 1) << "at its distance to start with";
    float wallZ = rear - 4;
    GameObject* wall = Wall(wallZ);
    Steps(d.w, 2);
    Vector3 p = camera->transform()->position();
    // The camera must clear the wall's near face by its own radius after only two steps; the 0.05
    // is slack.
    EXPECT_GT(p.z, wallZ + 0.25f + chase->obstacleRadius - 0.05f) << "in front of the wall, at once";
    EXPECT_LT(behind(), d.position().z - wallZ);
    EXPECT_FALSE(insideTruck());

    DestroyImmediate(wall);
    Steps(d.w, 5);
    // Pulling in is immediate but going back is gradual: five steps after the wall has gone, the
    // camera is still more than 2 short of its distance.
    EXPECT_LT(behind(), chase->distance - 2) << "not snapping back out";
    Seconds(d.w, 5);
    EXPECT_NEAR(behind(), chase->distance, 1) << "back at its distance";
    EXPECT_FLOAT_EQ(chase->reach(), 1);
}

TEST_F(ChaseObstacles, AWallAgainstTheTailboardSendsTheCameraAboveTheRoofNotIntoTheTruck) {
    // The near face is only 0.05 behind the tail, so there is no room for the camera between wall
    // and truck and it has to go up.
    Wall(rear - 0.3f);
    Seconds(d.w, 1);
    EXPECT_FALSE(insideTruck());
    Vector3 p = camera->transform()->position();
    EXPECT_GT(p.z, rear - 0.3f + 0.25f) << "not in or behind the wall";
    float roof = -1e9f;
    for (Collider* c : d.vehicle->GetComponentsInChildren<Collider>())
        if (!c->isTrigger) roof = std::max(roof, c->bounds().max().y);
    EXPECT_GT(p.y, roof) << "looking down from above";
    Vector3 look = (d.position() + Vector3::up * chase->heightOffset - p).normalized();
    EXPECT_GT(Vector3::Dot(camera->transform()->forward(), look), 0.99f) << "at the truck";
}

TEST_F(ChaseObstacles, ATreeBehindTheTruckKeepsTheCameraOutOfItsTrunkAndCrown) {
    // A pine straight behind, where the camera would stand.
    auto data = std::make_shared<TerrainData>();
    data->Allocate(33, {200, 10, 200});
    data->treePrototypes = {{"tree:pine"}};
    TreeInstance pine;
    Vector3 spot = d.position() - Vector3::forward * chase->distance * 0.8f;
    // Tree positions are fractions of the 200 wide terrain, whose corner is at -100. A world z of
    // -8 becomes 92 / 200 = 0.46.
    pine.position = {(spot.x + 100) / 200, 0, (spot.z + 100) / 200};
    data->SetTreeInstances({pine});
    GameObject* terrain = d.w.Create("Trees");
    terrain->transform()->setPosition({-100, -0.05f, -100});
    GameObject* trunk = d.w.Create("Tree Crown");
    trunk->transform()->SetParent(terrain->transform(), false);
    auto* crown = trunk->AddComponent<TreeColliders>();
    crown->terrainData = data;
    crown->trunks = {{"tree:pine", 2, 10, 2}};
    Steps(d.w, 3);
    Vector3 p = camera->transform()->position();
    Vector2 fromTree(p.x - spot.x, p.z - spot.z);
    // Distance on the ground only, from the middle of the trunk. The check below then rules out a
    // camera that kept clear by staying on the far side.
    EXPECT_GT(fromTree.magnitude(), 2 + chase->obstacleRadius - 0.05f) << "out of the crown";
    EXPECT_GT(p.z, spot.z) << "between the tree and the truck";
    EXPECT_FALSE(insideTruck());
}
