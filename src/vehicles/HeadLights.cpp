/*
 * Steps the headlights through off, near and far, setting the light sources and the lamps' glow
 * together. ChangeLight holds the cycle, and Shine applies each state to the lights and lamps that
 * are present.
 */
#include "vehicles/HeadLights.hpp"

#include "engine/render/Material.hpp"

namespace th {

TH_REGISTER(HeadLights)

void HeadLights::OnEnable() {
    // FAR is the state before OFF in the cycle, so one step from it switches everything off by the
    // usual path.
    lightState = LightStates::FAR;
    ChangeLight();
}

LightStates HeadLights::ChangeLight() {
    switch (lightState) {
        case LightStates::OFF:
            Shine(true, 40, 4, nearGlow);
            lightState = LightStates::NEAR;
            break;
        case LightStates::NEAR:
            Shine(true, 70, 9, farGlow);
            lightState = LightStates::FAR;
            break;
        case LightStates::FAR:
            Shine(false, 0, 0, offGlow);
            lightState = LightStates::OFF;
            break;
    }
    return lightState;
}

void HeadLights::Shine(bool on, float range, float intensity, Color glow) {
    for (auto& l : lights) {
        Light* light = l.get();
        if (!light) continue;
        // Switching off leaves range and intensity as they were; the next step sets both again.
        if (on) {
            light->range = range;
            light->intensity = intensity;
        }
        light->setEnabled(on);
    }
    for (auto& r : lamps)
        if (Renderer* lamp = r.get())
            if (Material* m = lamp->material()) m->SetColor("_EmissionColor", glow);
}

}  // namespace th
