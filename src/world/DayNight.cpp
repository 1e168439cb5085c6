/*
 * Runs a clock that wraps at the day's length and turns it into light, fog, sky and an hour
 * number, then fits the camera's view distances to the result. Start lays out the quarter marks
 * that Update compares the clock with, so it has to run first. Update moves the phase on through
 * SetPhase, blends the values that change gradually, and only then advances the clock.
 * CullDistances takes nothing from the cycle but currentPhase, which it polls.
 */
#include "world/DayNight.hpp"

#include <algorithm>
#include <cmath>

#include "engine/app/PlayerPrefs.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Material.hpp"

namespace th {

TH_REGISTER(DayNightController)
TH_REGISTER(CullDistances)

int DayLengthSetting::Minutes() {
    // A negative stored value becomes 0 and so also means a day without end; the upper limit is
    // 1440 minutes.
    return std::clamp(PlayerPrefs::GetInt(kKey, kDefaultMinutes), 0, 24 * 60);
}

void DayNightController::Start() {
    // The stored day length wins over the scene's; "always day" stops the clock where it starts.
    if (PlayerPrefs::HasKey(DayLengthSetting::kKey)) {
        int minutes = DayLengthSetting::Minutes();
        if (minutes == 0) {
            setEnabled(false);
            return;
        }
        dayCycleLength = minutes * 60.0f;
    }
    dayCycleLength = std::max(dayCycleLength, 1.0f);
    lightComponent = GetComponent<Light>();
    dawnTime = 0;
    // With 1200 seconds a quarter is 300, so day begins at 300, dusk at 600 and night at 900, and
    // the clock starts at 400, inside the day.
    quarterDay = dayCycleLength * 0.25f;
    dayTime = dawnTime + quarterDay;
    duskTime = dayTime + quarterDay;
    nightTime = duskTime + quarterDay;
    if (Light* l = lightComponent.get()) lightIntensity = l->intensity;
    currentCycleTime = dayCycleLength / 3;
}

// Climbs from 0.3 to just under 0.6 in the first half and falls from just under 0.4 to 0.1 in the
// second: 0.3 gives 0.4, 0.7 gives 0.2.
float DayNightController::SkyTint(float f) {
    if (f < 0.5f) return std::clamp(f, 0.2f, 0.5f) + 0.1f;
    if (f > 0.5f) return 1 - (std::clamp(f, 0.5f, 0.8f) + 0.1f);
    return -1;
}

void DayNightController::SetPhase(DayPhase phase) {
    Light* light = lightComponent.get();
    if (GameObject* lights = NightLights.get()) lights->SetActive(phase == DayPhase::Night);
    switch (phase) {
        case DayPhase::Dawn:
            RenderSettings::setSkybox(dawnDuskSkybox);
            if (light) light->setEnabled(true);
            break;
        case DayPhase::Day:
            RenderSettings::setSkybox(daySkybox);
            RenderSettings::setAmbientLight(fullLight);
            if (light) light->intensity = lightIntensity;
            break;
        case DayPhase::Dusk: RenderSettings::setSkybox(dawnDuskSkybox); break;
        case DayPhase::Night:
            RenderSettings::setSkybox(nightSkybox);
            RenderSettings::setAmbientLight(fullDark);
            if (light) {
                light->setEnabled(true);
                light->intensity = 0.1f;
            }
            break;
    }
    // Set before the event, so that a listener reading currentPhase gets the new phase.
    currentPhase = phase;
    DayPhaseChanged.Invoke();
}

void DayNightController::Update() {
    float t = currentCycleTime;
    // Each test also asks for the preceding phase, so phases are entered in order, at most one a
    // frame. Dawn needs its upper bound because the late hours of the night are past dawnTime too.
    if (t > nightTime && currentPhase == DayPhase::Dusk) SetPhase(DayPhase::Night);
    else if (t > duskTime && currentPhase == DayPhase::Day) SetPhase(DayPhase::Dusk);
    else if (t > dayTime && currentPhase == DayPhase::Dawn) SetPhase(DayPhase::Day);
    else if (t > dawnTime && t < dayTime && currentPhase == DayPhase::Night) SetPhase(DayPhase::Dawn);

    // At 450 of 1200 seconds, with 24 hours and an offset of 1, this is ceil(9) + 1 = 10, and the
    // last + 1 makes it 11.
    worldTimeHour = static_cast<int>(std::fmod(std::ceil(t / dayCycleLength * hoursPerDay) + dawnTimeOffset,
                                               static_cast<float>(std::max(hoursPerDay, 1)))) + 1;

    Light* light = lightComponent.get();
    float dt = Time::deltaTime();
    if (currentPhase == DayPhase::Dawn || currentPhase == DayPhase::Dusk) {
        bool dawn = currentPhase == DayPhase::Dawn;
        float r = t - (dawn ? dawnTime : duskTime);
        RenderSettings::setAmbientLight(dawn ? Color::Lerp(fullDark, fullLight, r / quarterDay)
                                             : Color::Lerp(fullLight, fullDark, r / quarterDay));
        // The floor of 0.1 is the strength SetPhase gives the night, so the blend meets it without
        // a jump. 75 seconds into a 300 second dusk the sun has 225 / 300 = 0.75 of its strength.
        if (light)
            light->intensity = std::max(0.1f, lightIntensity * (dawn ? r : quarterDay - r) / quarterDay);
    }
    transform()->Rotate(Vector3::up, dt / dayCycleLength * 360);

    switch (currentPhase) {
        case DayPhase::Night:
            RenderSettings::setFogColor(Color::Lerp(nightFog, dawnDuskFog, (t - nightTime) / quarterDay));
            break;
        case DayPhase::Dawn:
            RenderSettings::setFogColor(Color::Lerp(dawnDuskFog, dayFog, (t - dawnTime) / quarterDay));
            break;
        case DayPhase::Day: RenderSettings::setFogColor(Color::Lerp(dayFog, dawnDuskFog, (t - dayTime) / quarterDay)); break;
        case DayPhase::Dusk:
            RenderSettings::setFogColor(Color::Lerp(dawnDuskFog, nightFog, (t - duskTime) / quarterDay));
            break;
    }

    currentCycleTime = std::fmod(t + dt, dayCycleLength);

    float v = SkyTint(currentCycleTime / dayCycleLength);
    if (v >= 0)
        if (std::shared_ptr<Material> sky = RenderSettings::skybox()) sky->SetColor("_Tint", Color(v, v, v, 1));
}

void CullDistances::Start() {
    // One distance a layer, whatever the scene gave.
    distances.resize(32, 0.0f);
    nightDistances.resize(32, 0.0f);
    cameraComponent = GetComponent<Camera>();
    if (Camera* c = cameraComponent.get()) c->layerCullDistances = distances;
    StartCoroutine(Follow());
}

Coroutine CullDistances::Follow() {
    for (;;) {
        // Waiting first keeps a missing camera from turning the loop into a busy one; it also
        // means the day distances set in Start hold for the first five seconds, even at night.
        co_await WaitForSeconds(5);
        Camera* c = cameraComponent.get();
        if (!c) continue;
        DayNightController* cycle = dnc.get();
        bool night = cycle && cycle->currentPhase == DayPhase::Night;
        c->layerCullDistances = night ? nightDistances : distances;
        c->farClipPlane = night ? nightFarClip : farClip;
    }
}

}  // namespace th
