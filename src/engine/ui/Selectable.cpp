/*
 * Gives controls their state colours, press scale and key binding, with Button and Toggle acting
 * on the click. Pointer handlers record which pointer ids press and hover the control, state()
 * derives the look from those ids, and ApplyState starts a fade that Update carries on each frame.
 * A bound key sends the same handler calls as a pointer, so subclasses need no key code of their
 * own.
 */
#include "engine/ui/Selectable.hpp"

#include "engine/input/Input.hpp"
#include "engine/loop/Time.hpp"
#include "engine/ui/Canvas.hpp"

namespace th {

TH_REGISTER(Selectable)
TH_REGISTER(Button)
TH_REGISTER(Toggle)

bool Selectable::IsInteractable() const { return interactable && GroupStateOf(gameObject()).interactable; }

SelectableState Selectable::state() const {
    // Disabled comes first and hides any press or hover. After that, a finger that slides off the
    // control drops it to Normal while its id stays in pressedBy_, and sliding back shows Pressed
    // again.
    if (!IsInteractable()) return SelectableState::Disabled;
    bool hovered = !hoveredBy_.empty();
    // A finger shows the press while it stays on the control; a key always does.
    for (int id : pressedBy_)
        if (id == kKeyPointerId || hoveredBy_.count(id)) return SelectableState::Pressed;
    return hovered ? SelectableState::Highlighted : SelectableState::Normal;
}

Graphic* Selectable::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::ApplyState(bool instant) { ApplyState(state(), instant); }

void Selectable::ApplyState(SelectableState st, bool instant) {
    Graphic* g = graphic();
    if (!g) return;
    Color target;
    switch (st) {
        case SelectableState::Normal: target = normalColor; break;
        case SelectableState::Highlighted: target = highlightedColor; break;
        case SelectableState::Pressed: target = pressedColor; break;
        case SelectableState::Disabled: target = disabledColor; break;
    }
    // Update calls this each frame; without the early return the fade would restart every time and
    // never finish.
    if (target == tintTo_ && !instant) return;
    // Starts from the tint now shown, so a fade interrupted halfway turns round without a jump.
    tintFrom_ = instant ? target : g->tint();
    tintTo_ = target;
    tintT_ = instant || fadeDuration <= 0 ? 1.0f : 0.0f;
    if (tintT_ >= 1) g->SetTint(target);
}

void Selectable::OnPointerDown(PointerEventData& e) {
    pressedBy_.insert(e.pointerId);
    ApplyState(false);
}
void Selectable::OnPointerUp(PointerEventData& e) {
    pressedBy_.erase(e.pointerId);
    ApplyState(false);
}
void Selectable::OnPointerEnter(PointerEventData& e) {
    hoveredBy_.insert(e.pointerId);
    ApplyState(false);
}
void Selectable::OnPointerExit(PointerEventData& e) {
    hoveredBy_.erase(e.pointerId);
    ApplyState(false);
}

void Selectable::OnEnable() {
    visualScale_ = 1;
    ApplyState(true);
}

void Selectable::OnDisable() {
    // ExecuteEvents skips components that are not live, so an up or exit may never arrive; ids
    // left here would show as pressed or hovered after the next enable.
    pressedBy_.clear();
    hoveredBy_.clear();
    keyHeld_ = false;
    visualScale_ = 1;
    if (Graphic* g = graphic()) g->SetTint(Color::white);
    tintTo_ = tintFrom_ = Color::white;
}

void Selectable::Update() {
    if (!keyBinding.empty()) {
        PointerEventData e;
        e.pointerId = kKeyPointerId;
        if (auto* rt = GetComponent<RectTransform>()) e.position = e.pressPosition = rt->screenCenter();
        // Only the press asks whether the control is interactable. The release below goes out
        // regardless, so a control disabled while the key is held does not stay pressed; Button
        // and Toggle check again on the click.
        if (!keyHeld_ && Input::GetButtonDown(keyBinding) && IsInteractable()) {
            keyHeld_ = true;
            e.pressed = true;
            ExecuteEvents::Execute<IPointerDownHandler>(gameObject(), [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
        } else if (keyHeld_ && !Input::GetButton(keyBinding)) {
            keyHeld_ = false;
            ExecuteEvents::Execute<IPointerUpHandler>(gameObject(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
            ExecuteEvents::Execute<IPointerClickHandler>(gameObject(), [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
        }
    }
    SelectableState st = state();
    ApplyState(st, false);  // the interactable flag or a group above may have changed
    float dt = Time::unscaledDeltaTime();
    if (tintT_ < 1) {
        // With a fadeDuration of 0.1 and frames of 0.02, each frame adds 0.2 and the fade ends
        // after about five.
        tintT_ = fadeDuration > 0 ? Mathf::Min(1.0f, tintT_ + dt / fadeDuration) : 1.0f;
        if (Graphic* g = graphic()) g->SetTint(Color::Lerp(tintFrom_, tintTo_, tintT_));
    }
    float targetScale = st == SelectableState::Pressed ? pressedScale : 1.0f;
    // The exponential makes the speed independent of the frame rate: a step of 1/60 closes about
    // 39% of the gap, and two of them about 63%, the same as one step of 1/30.
    visualScale_ = Mathf::Lerp(visualScale_, targetScale, 1 - std::exp(-dt * 30));
    // The approach only ever nears its target, so the last thousandth is snapped.
    if (std::fabs(visualScale_ - targetScale) < 1e-3f) visualScale_ = targetScale;
}

void Button::Press() {
    // Code can call this directly, so the checks stand here and not in OnPointerClick.
    if (isLive() && IsInteractable()) onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Toggle::setIsOn(bool on) {
    // Setting the current value notifies nobody, so a listener that writes the same value back
    // does not loop.
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    // `graphic` is the toggle's own member here and hides Selectable::graphic(), which still picks
    // the object that is tinted.
    if (Graphic* g = graphic.get()) g->setEnabled(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (isLive() && IsInteractable()) setIsOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // Matches the graphic to the stored value without telling listeners, since nothing has
    // changed.
    SetIsOnWithoutNotify(isOn_);
}

}  // namespace th
