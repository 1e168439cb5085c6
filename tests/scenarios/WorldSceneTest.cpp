// The game scene's day and night: the morning start, the lamps of the three
// yards lit at nightfall with the camera's night distances, and pressable
// ground over the mud and snow zones.
#include <gtest/gtest.h>

#include "core/PlayerData.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Renderer.hpp"
#include "support/TestWorld.hpp"
#include "world/DayNight.hpp"
#include "world/Deformable.hpp"
#include "world/MudTrap.hpp"

using namespace th;
using th::test::TestWorld;

TEST(WorldScene, TheDayStartsInTheMorningAndTheYardsLightUpAtNight) {
    TestWorld w;
    PlayerData::ResetClassState();
    PlayerData::SetGameRegime(GameRegime::Free);
    w.LoadScene(std::string("game"));
    w.Step(90);
    auto* cycle = FindObjectOfType<DayNightController>();
    ASSERT_TRUE(cycle);
    EXPECT_EQ(cycle->currentPhase, DayPhase::Day);
    EXPECT_NEAR(cycle->dayCycleLength, 20 * 60, 1);
    EXPECT_EQ(cycle->worldTimeHour, 11) << "eleven in the morning";
    GameObject* lamps = cycle->NightLights.get();
    ASSERT_TRUE(lamps);
    EXPECT_FALSE(lamps->activeSelf());
    std::map<std::string, int> perYard;
    // The lamps' object is still switched off here, so the search has to take in inactive
    // children; without the true it could come back empty and fail the yard counts.
    for (Light* l : lamps->GetComponentsInChildren<Light>(true)) {
        std::string name = l->gameObject()->name();
        // The yard is whatever follows the last space in the light's name: "Lamp 2 sawmill" counts
        // under "sawmill". A name with no space counts whole, since npos + 1 wraps round to 0.
        ++perYard[name.substr(name.rfind(' ') + 1)];
    }
    // A yard with no lamps gets a zero from operator[], so it fails the bound and its name is
    // printed.
    for (const char* yard : {"base", "sawmill", "far_yard"}) EXPECT_GE(perYard[yard], 3) << yard;
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    float dayProps = cam->layerCullDistances[LayerMask::NameToLayer("Props")];

    // On through the day at a hundred times the pace.
    Time::setTimeScale(100);
    // The cap of 2000 frames keeps a stuck clock from hanging the run. The loop leaves on the
    // first night frame, and the assertion after it tells nightfall from a spent cap.
    for (int i = 0; i < 2000 && cycle->currentPhase != DayPhase::Night; ++i) w.Step(1);
    Time::setTimeScale(1);
    ASSERT_EQ(cycle->currentPhase, DayPhase::Night);
    EXPECT_TRUE(lamps->activeSelf());
    EXPECT_LT(RenderSettings::ambientLight().r, 0.3f);
    w.Step(330);  // the camera looks every five seconds
    EXPECT_LT(cam->layerCullDistances[LayerMask::NameToLayer("Props")], dayProps);
}

TEST(WorldScene, EveryMudAndSnowZoneButTheDeepMudHasGroundToPress) {
    TestWorld w;
    PlayerData::ResetClassState();
    PlayerData::SetGameRegime(GameRegime::Free);
    w.LoadScene(std::string("game"));
    w.Step(2);
    auto* controller = FindObjectOfType<DeformableController>();
    ASSERT_TRUE(controller);
    size_t zones = 0;
    for (const char* set : {"/Mud Zones", "/Snow Zones"})
        if (GameObject* g = GameObject::Find(set)) zones += static_cast<size_t>(g->transform()->childCount());
    // Guards the next comparison, which would also hold as 0 == 0 if neither set were found.
    EXPECT_GT(zones, 10u);
    // The deep mud keeps its hold: no pressable ground there.
    EXPECT_EQ(controller->deformablesContainers.size(), zones - FindObjectsOfType<MudTrap>(true).size());
    int tiles = 0;
    for (auto& group : controller->deformablesContainers) {
        ASSERT_TRUE(group);
        for (Deformable* d : group->gameObject()->GetComponentsInChildren<Deformable>(true)) {
            ++tiles;
            const Mesh* m = d->GetComponent<MeshFilter>()->sharedMesh.get();
            // This has to stop the test, because the next check reads through m.
            ASSERT_TRUE(m && m->vertexCount() > 100) << group->gameObject()->name();
            EXPECT_EQ(m->colors.size(), m->vertexCount());
        }
    }
    // The loops above pass when there is nothing to visit, so the count proves that tiles were
    // checked.
    EXPECT_GT(tiles, 60);
    EXPECT_FALSE(TestWorld::LogContains("Missing vertex")) << "the patches are built with colours and normals";
}
