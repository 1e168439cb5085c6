#pragma once
// The driving interface's own controls: pedals and steering buttons, the
// on-screen steering wheel, the choice between them, and the buttons that
// reach the game manager and the camera from a prefab of their own.
#include <string>

#include "engine/Engine.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/RectTransform.hpp"

namespace th {

class HideSteeringWheel;

// Holds a named input axis at `value` while pressed (the gas pedal at 1 on
// "Vertical", the brake at -1, a steering button at -1 or 1 on
// "Horizontal"). Buttons of one axis held together add up.
class HoldAxisButton : public MonoBehaviour, public IPointerDownHandler, public IPointerUpHandler {
    TH_COMPONENT(HoldAxisButton, MonoBehaviour)
    std::string axis = "Vertical";
    float value = 1;
    bool held = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("axis", axis);
        v.field("value", value);
        v.field("held", held);
    }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDisable() override;

private:
    void Publish() const;
    int pointers_ = 0;  // fingers on it
};

// A steering wheel turned by a finger circling its centre, up to maxAngle
// either way; let go, it springs back. Keys and sticks on `keyAxis` turn it
// too, so the wheel shows what the driver does. It publishes its turn
// (-1 left .. 1 right) on `axis`, which the vehicle reads when steered by wheel.
class SteeringWheelControl : public MonoBehaviour,
                             public IPointerDownHandler,
                             public IPointerUpHandler,
                             public IDragHandler {
    TH_COMPONENT(SteeringWheelControl, MonoBehaviour)
    Ref<RectTransform> wheel;  // the picture that turns; this object's own when unset
    std::string axis = "SteeringWheel";
    std::string keyAxis = "Horizontal";
    float maxAngle = 220;     // deg of wheel for a full lock
    float returnSpeed = 540;  // deg/s back to the centre, and under the keys
    float angle = 0;          // deg, positive turned right

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("wheel", wheel);
        v.field("axis", axis);
        v.field("keyAxis", keyAxis);
        v.field("maxAngle", maxAngle);
        v.field("returnSpeed", returnSpeed);
        v.field("angle", angle);
    }

    bool isHeld() const { return pointer_ != kNone; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnDisable() override;
    void Update() override;

private:
    static constexpr int kNone = -1000;
    float PointerAngle(Vector2 screenPoint) const;
    void Show();
    int pointer_ = kNone;
    float lastPointerAngle_ = 0;
};

// Shows the steering the player chose: the wheel (1), a tilt hint (2), or
// the left and right buttons (3, and before any choice).
class SteeringChoiceView : public MonoBehaviour {
    TH_COMPONENT(SteeringChoiceView, MonoBehaviour)
    Ref<HideSteeringWheel> wheel;
    Ref<GameObject> buttons;
    Ref<GameObject> tiltHint;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("wheel", wheel);
        v.field("buttons", buttons);
        v.field("tiltHint", tiltHint);
    }

    void OnEnable() override;
    void Update() override;

private:
    void Apply(int type);
    int shown_ = -1;
};

// The cab's buttons in the interface prefab: each goes to the live game
// manager (or the camera), so the prefab needs no path out of itself.
class CabButtons : public MonoBehaviour {
    TH_COMPONENT(CabButtons, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.method("ChangeLight", &CabButtons::ChangeLight);
        v.method("LowGear", &CabButtons::LowGear);
        v.method("DiffLock", &CabButtons::DiffLock);
        v.method("RescueButton", &CabButtons::RescueButton);
        v.method("NextCamera", &CabButtons::NextCamera);
    }
    void ChangeLight();
    void LowGear();
    void DiffLock();
    void RescueButton();
    // The camera's own key (C) already steps it; this is the on-screen button.
    void NextCamera();
};

}  // namespace th
