// The view from a vehicle's cab, drawn offscreen: the driver sees the ground
// ahead through the windscreen, not the back of the glass.
#include "engine/loop/SceneLoader.hpp"
#include "engine/vehicle/Vehicle.hpp"
#include "support/RenderFixture.hpp"

using namespace th;
using th::test::RenderTest;

namespace {
class CabView : public RenderTest {};
}  // namespace

TEST_F(CabView, TheCabViewShowsTheGroundAheadAndTheOtherViewsStillShowTheGlass) {
    AddLight(LightType::Directional, {}, {50, 30, 0});
    AddMesh(Primitives::Plane(), Make("Standard", {0.35f, 0.7f, 0.3f, 1}), {0, 0, 0}, {20, 1, 20});
    GameObject* car = InstantiatePrefab("vehicles/uaz");
    // Keeps the car from falling or rolling, so the cab mount stays where it is between frames.
    car->GetComponent<Rigidbody>()->isKinematic = true;
    Camera* cam = AddCamera({0, 3, -8}, {10, 0, 0});
    auto* chase = cam->gameObject()->AddComponent<ChaseCamera>();
    chase->target = car->transform();
    auto* views = cam->gameObject()->AddComponent<CameraManager>();
    views->cabMounts = {car->transform()->Find("CameraMounts/Cab")};
    // With only modes 0 and 7 enabled, one NextCamera call must skip from 0 to 7 and the next must
    // wrap round to 0.
    views->enabledCams.assign(CameraManager::kModes, false);
    views->enabledCams[0] = views->enabledCams[7] = true;
    views->hiddenFromCab = LayerMask::GetMask({"Glass"});
    Frame();
    Transform* windscreen = car->transform()->FindDeep("Windscreen");
    ASSERT_NE(windscreen, nullptr);
    // Hiding works by layer, so the view is clear only if the prefab's windscreen is really on the
    // Glass layer.
    EXPECT_EQ(windscreen->gameObject()->layer(), LayerMask::NameToLayer("Glass"));

    views->NextCamera();
    ASSERT_EQ(views->cameraChangeCount, 7);
    Frame();
    // Straight ahead, a little down: the field beyond the bonnet.
    Color ahead = At(*cam, cam->transform()->position() + cam->transform()->forward() * 10 - Vector3::up * 1.2f);
    EXPECT_GT(ahead.g, 0.25f) << "the green field, not the dark glass";
    // The field's colour has far more green (0.7) than blue (0.3), and the lit picture must keep
    // that order.
    EXPECT_GT(ahead.g, ahead.b);

    views->NextCamera();
    ASSERT_EQ(views->cameraChangeCount, 0);
    // Leaving the cab has to put the glass layer back into the camera's mask.
    EXPECT_TRUE(cam->cullingMask.Contains(LayerMask::NameToLayer("Glass"))) << "outside the cab the glass shows";
}
