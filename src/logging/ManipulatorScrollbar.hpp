#pragma once
#include "engine/Engine.hpp"
#include "engine/ui/EventSystem.hpp"

namespace th {

class Scrollbar;

// A crane lever: sits on a scroll bar (value 0..1, 0.5 the middle) and reports
// a direction while it is held. Let go, it springs back to the middle; `value`
// keeps its last sample, which readers ignore while `pressed` is false.
// A finger, or the scroll bar's `keyAxis` (a key pair gives full deflection,
// an analog stick or trigger a proportional one), presses it the same way.
class ManipulatorScrollbar : public MonoBehaviour, public IPointerDownHandler, public IPointerUpHandler {
    TH_COMPONENT(ManipulatorScrollbar, MonoBehaviour)
    bool pressed = false;
    float value = 0.5f;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("pressed", pressed);
        v.field("value", value);
    }

    void Awake() override { Neutral(); }
    void OnEnable() override { Neutral(); }
    void OnDisable() override { Neutral(); }
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

    // -1..1: how far and which way the lever is held; 0 when let go.
    float Deflection() const { return pressed ? 2 * value - 1 : 0.0f; }

private:
    void Neutral();
    Scrollbar* bar();
};

}  // namespace th
