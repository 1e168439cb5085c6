// The day-night cycle and the view distances that follow it.
#include <gtest/gtest.h>

#include "engine/app/PlayerPrefs.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Material.hpp"
#include "support/TestWorld.hpp"
#include "world/DayNight.hpp"

using namespace th;
using namespace th::test;

namespace {

constexpr double kDt = 0.25;

std::shared_ptr<Material> sky(const char* name) {
    auto m = std::make_shared<Material>(Shader::Find("Skybox"));
    m->name = name;
    return m;
}

// A 240 s day on a sun of intensity 1.2, with night lights and the three skies.
struct Cycle {
    TestWorld w;
    DayNightController* dnc = nullptr;
    Light* sun = nullptr;
    GameObject* lights = nullptr;
    std::vector<DayPhase> changes;

    // dayLength: the stored setting in minutes, none when negative.
    explicit Cycle(DayPhase start = DayPhase::Day, int dayLength = -1) {
        // Render settings are static, so a sky or fog left by an earlier cycle is cleared first.
        RenderSettings::Reset();
        if (dayLength >= 0) PlayerPrefs::SetInt(DayLengthSetting::kKey, dayLength);
        lights = w.Create("Night Lights");
        lights->SetActive(false);
        GameObject* g = w.Create("Sun");
        // The object stays inactive until its fields, the start phase and the listener are in
        // place, so the controller wakes with them set. The stored day length is written before
        // that for the same reason.
        g->SetActive(false);
        sun = g->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->intensity = 1.2f;
        dnc = g->AddComponent<DayNightController>();
        dnc->dayCycleLength = 240;
        dnc->NightLights = lights;
        dnc->dawnDuskSkybox = sky("dawn/dusk");
        dnc->daySkybox = sky("day");
        dnc->nightSkybox = sky("night");
        dnc->currentPhase = start;
        dnc->DayPhaseChanged.Add([this] { changes.push_back(dnc->currentPhase); });
        g->SetActive(true);
        w.Step(1, kDt);
    }
    // Runs the clock on to `t` seconds into the day (the wrap included when t is smaller).
    void RunTo(float t) {
        // 4000 steps of 0.25 s are 1000 s, more than four days of 240 s.
        for (int guard = 0; guard < 4000; ++guard) {
            float before = dnc->currentCycleTime;
            w.Step(1, kDt);
            float now = dnc->currentCycleTime;
            // Stops on the first step that reaches t, so the clock may be a fraction of a step
            // beyond it. A t already behind is reached through the wrap: from 181, RunTo(1) runs
            // out the day and stops as the clock reaches 1. The second condition covers a wrap
            // that lands on or past t at once, where before is larger than t and the first cannot
            // match.
            if ((before < t && now >= t) || (now < before && now >= t)) return;
        }
        FAIL() << "the clock never reached " << t;
    }
};

}  // namespace

// The phases take a quarter of the day each: dawn from 0, day from 60, dusk from 120 and night
// from 180.
TEST(DayNight, ADayOf240sStartsAt80AndTurnsToDuskNightAndAtTheWrapToDawn) {
    Cycle c;
    EXPECT_NEAR(c.dnc->currentCycleTime, 80 + kDt, 1e-3);
    EXPECT_EQ(c.dnc->currentPhase, DayPhase::Day);
    c.RunTo(119.5f);
    EXPECT_EQ(c.dnc->currentPhase, DayPhase::Day);
    EXPECT_FLOAT_EQ(c.sun->intensity, 1.2f);
    c.RunTo(121);
    EXPECT_EQ(c.dnc->currentPhase, DayPhase::Dusk);
    EXPECT_EQ(RenderSettings::skybox()->name, "dawn/dusk");
    c.RunTo(150);
    EXPECT_NEAR(c.sun->intensity, 1.2f * 0.5f, 0.03f) << "fading through the dusk";
    c.RunTo(179.5f);
    EXPECT_FALSE(c.lights->activeSelf());
    c.RunTo(181);
    EXPECT_EQ(c.dnc->currentPhase, DayPhase::Night);
    EXPECT_TRUE(c.lights->activeSelf());
    EXPECT_EQ(RenderSettings::skybox()->name, "night");
    EXPECT_FLOAT_EQ(c.sun->intensity, 0.1f);
    EXPECT_EQ(RenderSettings::ambientLight(), c.dnc->fullDark);
    c.RunTo(1);
    EXPECT_EQ(c.dnc->currentPhase, DayPhase::Dawn);
    EXPECT_FALSE(c.lights->activeSelf());
    c.RunTo(60);
    EXPECT_NEAR(c.sun->intensity, 1.2f, 0.03f);
    c.RunTo(61);
    EXPECT_EQ(c.dnc->currentPhase, DayPhase::Day);
    // The starting phase is not announced, so the list opens with dusk.
    std::vector<DayPhase> expected{DayPhase::Dusk, DayPhase::Night, DayPhase::Dawn, DayPhase::Day};
    EXPECT_EQ(c.changes, expected);
}

TEST(DayNight, TheSunTurnsOnceADayAndTheHourCountsOn) {
    Cycle c;
    Quaternion start = c.sun->transform()->rotation();
    c.RunTo(140);
    // From 80.25 to 140 are 59.75 s, about 89.6 degrees of a full turn in 240 s, which the
    // tolerance of 1 allows for.
    EXPECT_NEAR(Quaternion::Angle(start, c.sun->transform()->rotation()), 90, 1);
    c.dnc->hoursPerDay = 24;
    c.dnc->dawnTimeOffset = 1;
    c.RunTo(201);
    c.w.Step(1, kDt);
    // 201 s of 240 are 20.1 hours, counted as 21. The offset of 1 makes 22, which the modulo
    // leaves alone, and the last 1 puts the hours in 1 to 24, so 23 is expected.
    EXPECT_EQ(c.dnc->worldTimeHour, (21 + 1) % 24 + 1);
}

TEST(DayNight, TheSkyIsTintedGreyByTheTimeOfDay) {
    EXPECT_NEAR(DayNightController::SkyTint(0.3f), 0.4f, 1e-5f);
    EXPECT_NEAR(DayNightController::SkyTint(0.7f), 0.2f, 1e-5f);
    EXPECT_LT(DayNightController::SkyTint(0.5f), 0) << "left as it was";
    Cycle c;
    // 72 s lies behind the start at 80, so this runs through the night and the wrap into the next
    // day.
    c.RunTo(0.3f * 240);
    EXPECT_NEAR(RenderSettings::skybox()->GetColor("_Tint").r, 0.4f, 0.002f);
    c.RunTo(0.7f * 240);
    EXPECT_NEAR(RenderSettings::skybox()->GetColor("_Tint").g, 0.2f, 0.002f);
}

TEST(DayNight, AStartAtNightWaitsForItsRuleAndTheFogFollowsThePhase) {
    Cycle c(DayPhase::Night);
    c.RunTo(100);
    EXPECT_EQ(c.dnc->currentPhase, DayPhase::Night) << "no rule matches until the wrap";
    EXPECT_TRUE(c.changes.empty());
    c.RunTo(1);
    EXPECT_EQ(c.dnc->currentPhase, DayPhase::Dawn);
    c.RunTo(30);
    Color mid = Color::Lerp(c.dnc->dawnDuskFog, c.dnc->dayFog, 0.5f);
    EXPECT_NEAR(RenderSettings::fogColor().g, mid.g, 0.01f);
}

TEST(DayNight, AlwaysDayInTheSettingsStopsTheClock) {
    {
        Cycle c(DayPhase::Day, 0);
        // 100 s, enough to carry a running clock from 80 past dusk at 120.
        c.w.Step(400, kDt);
        EXPECT_EQ(c.dnc->currentPhase, DayPhase::Day);
        EXPECT_FALSE(c.dnc->enabled());
    }
    Cycle c(DayPhase::Day, 10);
    // The stored 10 minutes replace the 240 s set on the controller.
    EXPECT_FLOAT_EQ(c.dnc->dayCycleLength, 600);
}

TEST(CullDistances, FollowTheNightWithinFiveSeconds) {
    Cycle c;
    GameObject* g = c.w.Create("Camera");
    g->SetActive(false);
    auto* cam = g->AddComponent<Camera>();
    auto* cull = g->AddComponent<CullDistances>();
    cull->distances.assign(32, 0);
    cull->distances[15] = 300;
    cull->nightDistances.assign(32, 0);
    cull->nightDistances[15] = 120;
    cull->dnc = c.dnc;
    g->SetActive(true);
    c.w.Step(1, kDt);
    EXPECT_EQ(cam->layerCullDistances[15], 300);
    // Night falls (by hand, the clock stopped) a moment after the routine last looked.
    c.dnc->setEnabled(false);
    c.dnc->currentPhase = DayPhase::Night;
    c.w.Step(1, kDt);
    EXPECT_EQ(cam->layerCullDistances[15], 300) << "not at once";
    float waited = kDt;
    // The bound of 10 s ends the loop if the distance never changes, and the check after it then
    // fails.
    while (cam->layerCullDistances[15] != 120 && waited < 10) {
        c.w.Step(1, kDt);
        waited += kDt;
    }
    EXPECT_LE(waited, 5.0f);
    EXPECT_EQ(cam->farClipPlane, cull->nightFarClip);
    c.dnc->currentPhase = DayPhase::Dawn;
    // 21 steps are 5.25 s, just over the five seconds the change may take.
    c.w.Step(21, kDt);
    EXPECT_EQ(cam->layerCullDistances[15], 300);
    EXPECT_EQ(cam->farClipPlane, cull->farClip);
}
