#pragma once
#include <set>

#include "engine/scene/ActionList.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

enum class SelectableState { Normal, Highlighted, Pressed, Disabled };

// Base of the controls: the interactable flag (a canvas group above can also
// switch it off), the state colours tinting the target graphic, a press
// that shrinks the control a little, and `keyBinding`, the named input
// button (assets/input.json) that presses it from a keyboard or gamepad as
// if a finger did.
class Selectable : public MonoBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
    TH_COMPONENT(Selectable, MonoBehaviour)
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // the object's own graphic when unset
    Color normalColor = Color::white;
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float fadeDuration = 0.1f;
    float pressedScale = 1;
    std::string keyBinding;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("interactable", interactable);
        v.field("targetGraphic", targetGraphic);
        v.field("normalColor", normalColor);
        v.field("highlightedColor", highlightedColor);
        v.field("pressedColor", pressedColor);
        v.field("disabledColor", disabledColor);
        v.field("fadeDuration", fadeDuration);
        v.field("pressedScale", pressedScale);
        v.field("keyBinding", keyBinding);
    }

    // Interactable here and not switched off by a canvas group above.
    bool IsInteractable() const;
    SelectableState state() const;
    bool isPressed() const { return !pressedBy_.empty(); }
    // The scale the control is drawn at now (1, or pressedScale while held).
    float visualScale() const { return visualScale_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    Graphic* graphic() const;
    void ApplyState(bool instant);
    void ApplyState(SelectableState st, bool instant);

private:
    std::set<int> pressedBy_;
    std::set<int> hoveredBy_;
    bool keyHeld_ = false;
    Color tintFrom_ = Color::white, tintTo_ = Color::white;
    float tintT_ = 1;
    float visualScale_ = 1;
};

// A control that runs its click list when pressed and released over it.
class Button : public Selectable, public IPointerClickHandler {
    TH_COMPONENT(Button, Selectable)
    ActionList onClick;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("onClick", onClick);
        v.method("Press", &Button::Press);
    }
    // Runs the click list when the button is active and interactable.
    void Press();
    void OnPointerClick(PointerEventData& e) override;
};

// An on/off switch; `graphic` (the check mark) shows while on.
class Toggle : public Selectable, public IPointerClickHandler {
    TH_COMPONENT(Toggle, Selectable)
    Ref<Graphic> graphic;
    ActionListOf<bool> onValueChanged;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify);
        v.field("graphic", graphic);
        v.field("onValueChanged", onValueChanged);
    }
    bool isOn() const { return isOn_; }
    void setIsOn(bool on);  // runs onValueChanged when it changes
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;

private:
    bool isOn_ = false;
};

}  // namespace th
