#pragma once
#include <vector>

#include "engine/Engine.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"

namespace th {

// The horn: sounds for as long as the button is held, its clip repeating.
class HornButton : public MonoBehaviour, public IPointerDownHandler, public IPointerUpHandler {
    TH_COMPONENT(HornButton, MonoBehaviour)
    Ref<Button> hornBtn;
    Ref<AudioSource> hornSound;  // the source on this object, found when enabled
    bool playSound = false;      // held

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("hornBtn", hornBtn);
        v.field("playSound", playSound);
    }

    void OnEnable() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void Update() override;
};

// Shows or hides the on-screen steering wheel, for controls and animations.
class HideSteeringWheel : public MonoBehaviour {
    TH_COMPONENT(HideSteeringWheel, MonoBehaviour)
    Ref<Image> steeringWheelImage;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("steeringWheelImage", steeringWheelImage);
        v.method("SetActive", &HideSteeringWheel::SetActive);
        v.method("SetInactive", &HideSteeringWheel::SetInactive);
    }

    void SetActive();
    void SetInactive();
};

// On a bar: hides its "Fill Area" while the value is below 0.02, where the
// rounded fill would otherwise draw as a blot wider than the value.
class HideEmptyFill : public MonoBehaviour {
    TH_COMPONENT(HideEmptyFill, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }

    void Start() override;
    // Takes every handler off the bar's value-changed list, its own and any others.
    void OnDisable() override;

private:
    void Show(float value);
    Ref<GameObject> fillArea_;
};

}  // namespace th
