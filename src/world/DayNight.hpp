#pragma once
#include <memory>
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class Camera;
class Light;
class Material;

enum class DayPhase { Night, Dawn, Day, Dusk };

}  // namespace th
TH_ENUM_NAMES(th::DayPhase, "Night", "Dawn", "Day", "Dusk")

namespace th {

// The day-night cycle, on the sun's object: four equal phases from dawn to
// night, each with its sky, ambient light, sun strength and fog colour, the
// sun turning once a day and the night lights on from night until dawn.
class DayNightController : public MonoBehaviour {
    TH_COMPONENT(DayNightController, MonoBehaviour)
    Ref<GameObject> NightLights;
    float dayCycleLength = 1200;  // seconds of game time
    int hoursPerDay = 24;
    float dawnTimeOffset = 1;  // hours
    Color fullLight{0.44f, 0.48f, 0.52f, 1};
    Color fullDark{0.1f, 0.11f, 0.16f, 1};
    std::shared_ptr<Material> dawnDuskSkybox, daySkybox, nightSkybox;
    Color dawnDuskFog{0.8f, 0.6f, 0.5f, 1}, dayFog{0.68f, 0.76f, 0.8f, 1}, nightFog{0.05f, 0.06f, 0.1f, 1};
    DayPhase currentPhase = DayPhase::Day;

    float currentCycleTime = 0;
    int worldTimeHour = 0;
    float dawnTime = 0, dayTime = 0, duskTime = 0, nightTime = 0, quarterDay = 0;
    float lightIntensity = 1;
    Ref<Light> lightComponent;
    Event<> DayPhaseChanged;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("NightLights", NightLights);
        v.field("dayCycleLength", dayCycleLength);
        v.field("hoursPerDay", hoursPerDay);
        v.field("dawnTimeOffset", dawnTimeOffset);
        v.field("fullLight", fullLight);
        v.field("fullDark", fullDark);
        v.field("dawnDuskSkybox", dawnDuskSkybox);
        v.field("daySkybox", daySkybox);
        v.field("nightSkybox", nightSkybox);
        v.field("dawnDuskFog", dawnDuskFog);
        v.field("dayFog", dayFog);
        v.field("nightFog", nightFog);
        v.field("currentPhase", currentPhase);
        v.field("currentCycleTime", currentCycleTime);
        v.field("worldTimeHour", worldTimeHour);
        v.field("lightIntensity", lightIntensity);
    }

    void Start() override;
    void Update() override;

    // The grey the sky is tinted with a share f of the way through the day
    // (f exactly 0.5 keeps the last one: returns a negative value).
    static float SkyTint(float f);

private:
    void SetPhase(DayPhase phase);
};

// The camera's per-layer view distances, by day and by night, checked every
// five seconds.
class CullDistances : public MonoBehaviour {
    TH_COMPONENT(CullDistances, MonoBehaviour)
    std::vector<float> distances = std::vector<float>(32, 0.0f);
    std::vector<float> nightDistances = std::vector<float>(32, 0.0f);
    Ref<DayNightController> dnc;
    // The far plane by day and by night.
    float farClip = 150;
    float nightFarClip = 220;
    Ref<Camera> cameraComponent;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("distances", distances);
        v.field("nightDistances", nightDistances);
        v.field("dnc", dnc);
        v.field("farClip", farClip);
        v.field("nightFarClip", nightFarClip);
    }

    void Start() override;

private:
    Coroutine Follow();
};

// The length of the day from the settings: the key "DayLength" holds
// minutes of game time, 0 for a day that never ends.
struct DayLengthSetting {
    static constexpr const char* kKey = "DayLength";
    static constexpr int kDefaultMinutes = 20;
    static int Minutes();
};

}  // namespace th
