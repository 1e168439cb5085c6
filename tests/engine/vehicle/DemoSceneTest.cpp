// The vehicle demo scene drawn offscreen: a truck on the terrain, seen from
// behind by the chase camera.
#include "engine/render/Camera.hpp"
#include "engine/render/RenderSystem.hpp"
#include "support/VehicleFixtures.hpp"

using namespace th;
using namespace th::test;

TEST(DemoScene, TheChaseCameraShowsTheTruckDrivingOnTheTerrain) {
    constexpr int kWidth = 320, kHeight = 180;
    TestWorld w;
    w.LoadScene(std::string("vehicle_demo"));
    GameObject* truck = GameObject::Find("PlayerLoggingTruck");
    ASSERT_NE(truck, nullptr);
    Vector3 start = truck->transform()->position();
    Input::SetVirtualAxis("Vertical", 0.8f);
    w.Step(240);
    // Drawn only from here on, which keeps the test quick.
    std::string error;
    RenderSystem* r = InstallOffscreenRenderer(w.world(), kWidth, kHeight, error);
    // The renderer is null where none can be made, and the skip then covers the driving checks
    // below as well.
    if (!r) GTEST_SKIP() << "no offscreen GL here: " << error;
    w.Step(1);

    auto* car = truck->GetComponent<VehicleController>();
    EXPECT_GT(Vector3::Distance(truck->transform()->position(), start), 8) << "it drove off";
    for (VehicleWheel* wheel : car->wheels()) {
        WheelHit hit;
        // The hit is filled in only for a wheel that touches something, so a wheel in the air has
        // to end the test before its collider is read.
        ASSERT_TRUE(wheel->collider()->GetGroundHit(hit));
        EXPECT_EQ(hit.collider->gameObject()->name(), "Terrain");
    }
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    // Aimed at a point 1.5 m above the truck's origin. z is the distance ahead of the camera, and
    // y counts from the bottom of the view. No step may come between this and the first
    // ReadScreen, or the point and the picture would belong to different frames.
    Vector3 s = cam->WorldToScreenPoint(truck->transform()->position() + Vector3::up * 1.5f);
    EXPECT_GT(s.z, 5) << "in front of the camera";
    EXPECT_NEAR(s.x, kWidth / 2.0f, kWidth / 6.0f) << "in the middle";
    EXPECT_LT(s.y, kHeight * 0.6f) << "in the lower part of the view";

    // The pixels around it change when the truck is taken away.
    std::vector<uint8_t> with, without;
    int wd = 0, ht = 0;
    ASSERT_TRUE(r->ReadScreen(with, wd, ht));
    truck->SetActive(false);
    // The picture changes only when a new frame is drawn, so the world has to step after the truck
    // is hidden.
    w.Step(1);
    ASSERT_TRUE(r->ReadScreen(without, wd, ht));
    int changed = 0, total = 0;
    for (int y = static_cast<int>(s.y) - 12; y < static_cast<int>(s.y) + 12; ++y)
        for (int x = static_cast<int>(s.x) - 12; x < static_cast<int>(s.x) + 12; ++x) {
            if (x < 0 || y < 0 || x >= wd || y >= ht) continue;
            // The picture's rows start at the top while s.y counts from the bottom, hence the
            // flip: y = 0 reads row ht - 1. Each pixel takes four bytes, of which the three
            // colours are compared.
            size_t i = (static_cast<size_t>(ht - 1 - y) * wd + x) * 4;
            int diff = std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) + std::abs(with[i + 2] - without[i + 2]);
            changed += diff > 30;
            // Pixels outside the picture are in neither count, so the share stays right when the
            // 24 x 24 square is cut by an edge.
            ++total;
        }
    EXPECT_GT(changed, total / 3) << "the truck is drawn there";
}
