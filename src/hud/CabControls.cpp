/*
 * Runs the horn, the steering wheel picture and the fill of a bar. The horn's pointer handlers
 * only set a flag, and Update brings the audio source in line with it on each frame. The wheel
 * picture is switched through its game object, and the fill follows the slider's value-changed
 * event.
 */
#include "hud/CabControls.hpp"

namespace th {

TH_REGISTER(HornButton)
TH_REGISTER(HideSteeringWheel)
TH_REGISTER(HideEmptyFill)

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
    // Play and Stop are called only when the source's state differs from the flag, as a Play on
    // each held frame would restart the clip.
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

void HideEmptyFill::Start() {
    Slider* bar = GetComponent<Slider>();
    if (!bar) return;
    for (Transform* c : transform()->children())
        if (c->gameObject()->name() == "Fill Area") fillArea_ = c->gameObject();
    Ref<HideEmptyFill> self(this);
    bar->onValueChanged.AddListener([self](float v) {
        if (self) self->Show(v);
    });
    // The listener hears later changes only, so the starting value is applied here.
    Show(bar->value());
}

void HideEmptyFill::OnDisable() {
    if (Slider* bar = GetComponent<Slider>()) bar->onValueChanged.RemoveAllListeners();
}

// The value widened to double: 0.02f itself lies just below 0.02.
void HideEmptyFill::Show(float value) {
    if (GameObject* fill = fillArea_.get()) fill->SetActive(static_cast<double>(value) >= 0.02);
}

}  // namespace th
