#pragma once
#include <vector>

#include "core/SceneLinks.hpp"
#include "engine/Engine.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Renderer.hpp"

namespace th {

// A vehicle's headlights: one button cycles them off, near, far. The lamp
// meshes glow with them so the light's source shows in daylight too.
class HeadLights : public MonoBehaviour, public IHeadLights {
    TH_COMPONENT(HeadLights, MonoBehaviour)
    std::vector<Ref<Light>> lights;
    std::vector<Ref<Renderer>> lamps;
    Color offGlow{0.1f, 0.1f, 0.09f, 1};  // the lamps' emission in each state
    Color nearGlow{1.6f, 1.5f, 1.2f, 1};
    Color farGlow{3.0f, 2.9f, 2.5f, 1};
    LightStates lightState = LightStates::OFF;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("lights", lights);
        v.field("lamps", lamps);
        v.field("offGlow", offGlow);
        v.field("nearGlow", nearGlow);
        v.field("farGlow", farGlow);
        v.field("lightState", lightState);
        v.method("ChangeLight", &HeadLights::ChangeLight);
    }

    // Advances the cycle and returns the new state.
    LightStates ChangeLight() override;
    // A vehicle starts with its lights off.
    void OnEnable() override;

private:
    void Shine(bool on, float range, float intensity, Color glow);
};

}  // namespace th
