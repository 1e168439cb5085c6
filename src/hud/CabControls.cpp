#include "hud/CabControls.hpp"

#include "engine/render/Material.hpp"

namespace th {

TH_REGISTER(HeadLights)
TH_REGISTER(HornButton)
TH_REGISTER(HideSteeringWheel)
TH_REGISTER(SliderKostil)

// ---------------------------------------------------------------- headlights

void HeadLights::OnEnable() {
    lightState = LightStates::FAR;
    ChangeLight();
}

LightStates HeadLights::ChangeLight() {
    switch (lightState) {
        case LightStates::OFF:
            Shine(true, 30, 3, nearGlow);
            lightState = LightStates::NEAR;
            break;
        case LightStates::NEAR:
            Shine(true, 50, 8, farGlow);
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

// ---------------------------------------------------------------- horn

void HornButton::OnEnable() {
    playSound = false;
    hornSound = GetComponent<AudioSource>();
}

void HornButton::OnPointerDown(PointerEventData&) { playSound = true; }
void HornButton::OnPointerUp(PointerEventData&) { playSound = false; }

void HornButton::Update() {
    AudioSource* s = hornSound.get();
    if (!s) return;
    if (!playSound) {
        if (s->isPlaying()) s->Stop();
    } else if (!s->isPlaying()) {
        s->Play();
    }
}

// ---------------------------------------------------------------- steering wheel picture

void HideSteeringWheel::SetActive() {
    if (Image* i = steeringWheelImage.get()) i->gameObject()->SetActive(true);
}

void HideSteeringWheel::SetInactive() {
    if (Image* i = steeringWheelImage.get()) i->gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- bar fill

void SliderKostil::Start() {
    Slider* bar = GetComponent<Slider>();
    if (!bar) return;
    for (Transform* c : transform()->children())
        if (c->gameObject()->name() == "Fill Area") fillArea_ = c->gameObject();
    Ref<SliderKostil> self(this);
    bar->onValueChanged.AddListener([self](float v) {
        if (self) self->Show(v);
    });
    Show(bar->value());
}

void SliderKostil::OnDisable() {
    if (Slider* bar = GetComponent<Slider>()) bar->onValueChanged.RemoveAllListeners();
}

// The value widened to double: 0.02f itself lies just below 0.02.
void SliderKostil::Show(float value) {
    if (GameObject* fill = fillArea_.get()) fill->SetActive(static_cast<double>(value) >= 0.02);
}

}  // namespace th
