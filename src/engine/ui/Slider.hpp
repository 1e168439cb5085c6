#pragma once
#include "engine/ui/Selectable.hpp"

namespace th {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A bar with a value between minValue and maxValue: the fill (inside the
// "Fill Area" child by convention) grows with it and the handle sits at it.
// Dragging sets the value when interactable. `value` read from scene data
// or the console is set quietly; SetValue from code runs onValueChanged.
class Slider : public Selectable, public IDragHandler {
    TH_COMPONENT(Slider, Selectable)
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    ActionListOf<float> onValueChanged;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("fillRect", fillRect);
        v.field("handleRect", handleRect);
        v.field("direction", direction);
        v.field("minValue", minValue);
        v.field("maxValue", maxValue);
        v.field("wholeNumbers", wholeNumbers);
        v.property("value", &Slider::value, &Slider::SetValueWithoutNotify);
        v.field("onValueChanged", onValueChanged);
        v.method("SetValue", &Slider::SetValue);
    }

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void Awake() override { UpdateVisuals(); }
    void LateUpdate() override { UpdateVisuals(); }

private:
    bool Set(float v, bool notify);
    void FromPointer(const PointerEventData& e);
    void UpdateVisuals();
    float value_ = 0;
};

// A handle that slides along its track with a value 0..1: the crane levers
// are these. `keyAxis` names an input axis that holds the handle off centre
// (0.5 + 0.5 * axis) as a held finger would, pressing and releasing it.
class Scrollbar : public Selectable, public IDragHandler {
    TH_COMPONENT(Scrollbar, Selectable)
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::BottomToTop;
    float size = 0.2f;  // the handle's share of the track
    int numberOfSteps = 0;
    std::string keyAxis;
    ActionListOf<float> onValueChanged;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("handleRect", handleRect);
        v.field("direction", direction);
        v.field("size", size);
        v.field("numberOfSteps", numberOfSteps);
        v.field("keyAxis", keyAxis);
        v.property("value", &Scrollbar::value, &Scrollbar::SetValueWithoutNotify);
        v.field("onValueChanged", onValueChanged);
        v.method("SetValue", &Scrollbar::SetValue);
    }

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void Awake() override { UpdateVisuals(); }
    // Switched off while its key is held, it forgets the key: shown again with
    // the key still held, it is pressed anew.
    void OnDisable() override {
        Selectable::OnDisable();
        keyHeld_ = false;
    }
    void Update() override;
    void LateUpdate() override { UpdateVisuals(); }

private:
    bool Set(float v, bool notify);
    void FromPointer(const PointerEventData& e, bool press);
    void UpdateVisuals();
    float value_ = 0;
    Vector2 grabOffset_;  // where on the handle the finger took it, so the handle does not jump
    bool keyHeld_ = false;
};

enum class JoystickAxes { Both, OnlyHorizontal, OnlyVertical };

// An on-screen stick: a finger drags the handle within movementRange of the
// centre, and the offset (-1..1 each way, within a circle) is published to
// two named input axes every change; on release, or when switched off, the
// handle springs back and both axes read 0.
class Joystick : public MonoBehaviour, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
    TH_COMPONENT(Joystick, MonoBehaviour)
    Ref<RectTransform> handle;
    float movementRange = 0;  // canvas units; half the smaller side of the rect when 0
    JoystickAxes axesToUse = JoystickAxes::Both;
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("handle", handle);
        v.field("movementRange", movementRange);
        v.field("axesToUse", axesToUse);
        v.field("horizontalAxisName", horizontalAxisName);
        v.field("verticalAxisName", verticalAxisName);
    }

    Vector2 value() const { return value_; }
    bool isHeld() const { return pointerId_ != kNone; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEnable() override { Publish({}); }
    void OnDisable() override;
    void LateUpdate() override;

private:
    static constexpr int kNone = -1000;
    void FromPointer(const PointerEventData& e);
    void Publish(Vector2 v);
    float range() const;
    Vector2 value_;
    int pointerId_ = kNone;
};

}  // namespace th

TH_ENUM_NAMES(th::SliderDirection, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom")
TH_ENUM_NAMES(th::JoystickAxes, "Both", "OnlyHorizontal", "OnlyVertical")
