// Deep mud holds a heavy truck driven in at full throttle and lets a light car through.
#include <gtest/gtest.h>

#include "support/game/DrivingKit.hpp"
#include "world/MudTrap.hpp"
#include "world/SurfaceTriggers.hpp"

using namespace th;
using namespace th::test;

TEST(MudTrap, AHeavyTruckDrivenInAtFullThrottleSticksAndALightCarGetsThrough) {
    struct Case {
        const char* prefab;
        bool held;
    } cases[] = {{"logging_truck", true}, {"uaz", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefab);
        DrivingKit k({.prefab = c.prefab});
        k.Start();
        Vector3 start = k.position();
        Vector3 trap = start + Vector3(0, 0, 45);
        // Both volumes share one box, 30 m long and centred 45 m ahead, so the mud runs from 30 to
        // 60 m past the start.
        k.Volume<DirtTrigger>("Mud", trap, {10, 6, 30});
        auto* mud = k.Volume<MudTrap>("Trap", trap, {10, 6, 30});
        Input::SetVirtualAxis("Vertical", 1);
        // The approach and any sinking in happen in these 12 s, so the reading after them leaves
        // only the last 10 s to count as headway.
        k.Seconds(12);
        float in = k.position().z;
        k.Seconds(10);
        float moved = k.position().z - in;
        std::printf("%s: entered at z %.1f, %.2f m in the last 10 s at full throttle\n", c.prefab, in - start.z, moved);
        if (c.held) {
            EXPECT_LT(moved, 0.5f) << "no headway";
            EXPECT_LT(std::fabs(k.position().z - trap.z), 15.0f) << "inside the trap";
            EXPECT_TRUE(mud->Holds(k.vehicle->GetComponent<Rigidbody>()));
        } else {
            // Half the box is 15 m, so this is past its far edge.
            EXPECT_GT(k.position().z, trap.z + 15) << "through it";
        }
        // Releases the throttle so that the next case does not start with what this one left in
        // the static Input.
        Input::SetVirtualAxis("Vertical", 0);
    }
}
