#pragma once
#include <vector>

#include "core/SceneLinks.hpp"
#include "engine/Engine.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"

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
class SliderKostil : public MonoBehaviour {
    TH_COMPONENT(SliderKostil, MonoBehaviour)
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
