/*
 * Turns pointer drags and input axes into control values, and moves the handles and fills to
 * match. For the slider and scroll bar, a pointer event becomes a fraction of an area in
 * fractionIn; the setter then clamps it, stores it, redraws and tells the listeners, in that
 * order. The scroll bar can also be pressed by an input axis, which it polls in Update. The
 * joystick goes the other way: it writes its offset to virtual input axes and, while no finger
 * holds it, draws its handle from those same axes.
 */
#include "engine/ui/Slider.hpp"

#include "engine/input/Input.hpp"
#include "engine/scene/GameObject.hpp"

namespace th {

TH_REGISTER(Slider)
TH_REGISTER(Scrollbar)
TH_REGISTER(Joystick)

namespace {
int axisOf(SliderDirection d) {
    // The result indexes a Vector2: 0 is x, 1 is y.
    return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}
// Anchors grow rightwards and upwards, so these two directions have to be flipped to 1 - t.
bool reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }

// A screen point as a 0..1 fraction along `axis` of `area`, after taking `offset` off.
bool fractionIn(const RectTransform* area, Vector2 screen, Vector2 offset, int axis, float shrink, float& out) {
    Vector2 local;
    // On failure `out` is left unset, so callers must stop on false.
    if (!area || !area->ScreenToLocal(screen, local)) return false;
    Rect r = area->rect();
    // `shrink` narrows the range to what the centre of a handle of that share can travel. On a 200
    // wide area with shrink 0.2 the span is 160 and begins 20 in, so a point 100 from the left
    // gives (100 - 20) / 160 = 0.5.
    float span = (axis == 0 ? r.width : r.height) * (1 - shrink);
    if (span <= 0) return false;
    float from = (axis == 0 ? r.xMin() : r.yMin()) + (axis == 0 ? r.width : r.height) * shrink * 0.5f;
    // Not clamped: a point outside the area gives less than 0 or more than 1, and the callers
    // clamp it.
    out = ((local - offset)[axis] - from) / span;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- slider

float Slider::normalizedValue() const {
    return minValue == maxValue ? 0.0f : Mathf::InverseLerp(minValue, maxValue, value_);
}
void Slider::SetNormalizedValue(float t) { SetValue(Mathf::Lerp(minValue, maxValue, t)); }
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

bool Slider::Set(float v, bool notify) {
    // Min and Max let minValue be the larger of the two, for a slider that counts down.
    v = Mathf::Clamp(v, Mathf::Min(minValue, maxValue), Mathf::Max(minValue, maxValue));
    if (wholeNumbers) v = Mathf::Round(v);
    // An unchanged value stops here, so a listener that sets the same value again does not loop.
    if (v == value_) return false;
    value_ = v;
    UpdateVisuals();
    // Runs last, so a listener already reads the new value and sees the handle in place.
    if (notify) onValueChanged.Invoke(v);
    return true;
}

void Slider::UpdateVisuals() {
    int axis = axisOf(direction);
    float t = normalizedValue();
    // The fill stretches from the starting edge. At t = 0.3 it spans anchors 0 to 0.3, or 0.7 to 1
    // when reversed.
    if (RectTransform* fill = fillRect.get()) {
        fill->anchorMin = {0, 0};
        fill->anchorMax = {1, 1};
        if (reversed(direction)) fill->anchorMin[axis] = 1 - t;
        else fill->anchorMax[axis] = t;
    }
    if (RectTransform* h = handleRect.get()) {
        h->anchorMin = {0, 0};
        h->anchorMax = {1, 1};
        // Equal anchors pin the handle to one point along the axis, while it still stretches
        // across the other.
        h->anchorMin[axis] = h->anchorMax[axis] = reversed(direction) ? 1 - t : t;
    }
}

void Slider::FromPointer(const PointerEventData& e) {
    const RectTransform* area = nullptr;
    // Anchors are fractions of the parent's rect, so the finger is measured in the parent of the
    // handle, or else of the fill. The slider's own rect is the last resort.
    if (RectTransform* h = handleRect.get(); h && h->transform()->parent())
        area = h->transform()->parent()->gameObject()->GetComponent<RectTransform>();
    if (!area && fillRect && fillRect->transform()->parent())
        area = fillRect->transform()->parent()->gameObject()->GetComponent<RectTransform>();
    if (!area) area = GetComponent<RectTransform>();
    float t;
    if (!fractionIn(area, e.position, {}, axisOf(direction), 0, t)) return;
    t = Mathf::Clamp01(t);
    SetNormalizedValue(reversed(direction) ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // A key press has no finger position to follow, so it shows as pressed but leaves the value
    // alone.
    if (!IsInteractable() || e.pointerId == kKeyPointerId) return;
    e.useDragThreshold = false;
    FromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
    // Checked on each drag, so a slider switched off under the finger stops following it.
    if (IsInteractable()) FromPointer(e);
}

// ---------------------------------------------------------------- scroll bar

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

bool Scrollbar::Set(float v, bool notify) {
    v = Mathf::Clamp01(v);
    // Snaps to evenly spaced stops, both ends included: with 5 steps, 0.6 becomes round(2.4) / 4 =
    // 0.5. With 0 or 1 steps the value stays smooth, which also avoids dividing by zero.
    if (numberOfSteps > 1) v = Mathf::Round(v * (numberOfSteps - 1)) / (numberOfSteps - 1);
    if (v == value_) return false;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(v);
    return true;
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect.get();
    if (!h) return;
    int axis = axisOf(direction);
    float s = Mathf::Clamp01(size);
    // The handle covers `s` of the track, leaving 1 - s to travel. With size 0.2 and value 0.5 it
    // spans 0.4 to 0.6.
    float moved = value_ * (1 - s);
    h->anchorMin = {0, 0};
    h->anchorMax = {1, 1};
    if (reversed(direction)) {
        h->anchorMin[axis] = 1 - moved - s;
        h->anchorMax[axis] = 1 - moved;
    } else {
        h->anchorMin[axis] = moved;
        h->anchorMax[axis] = moved + s;
    }
}

// `press` marks the first touch, which records the grip; later drags reuse it.
void Scrollbar::FromPointer(const PointerEventData& e, bool press) {
    RectTransform* h = handleRect.get();
    if (!h || !h->transform()->parent()) return;
    const RectTransform* track = h->transform()->parent()->gameObject()->GetComponent<RectTransform>();
    if (press) {
        // Taken by the handle: keep the grip. Elsewhere on the track: the handle jumps under the finger.
        Vector2 onHandle;
        grabOffset_ = {};
        // The offset is measured in the handle's own axes, which match the track's only when the
        // handle is not rotated; otherwise its centre goes to the finger.
        if (h->ContainsScreenPoint(e.position) && h->ScreenToLocal(e.position, onHandle))
            grabOffset_ = h->transform()->localRotation() == Quaternion::identity ? onHandle - h->rect().center() : Vector2();
    }
    float t;
    // Passing the handle size as the shrink makes this the inverse of UpdateVisuals, so a gripped
    // handle stays put until the finger moves.
    if (!fractionIn(track, e.position, grabOffset_, axisOf(direction), Mathf::Clamp01(size), t)) return;
    SetValue(reversed(direction) ? 1 - t : t);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable() || e.pointerId == kKeyPointerId) return;
    e.useDragThreshold = false;
    FromPointer(e, true);
}

void Scrollbar::OnPointerUp(PointerEventData& e) { Selectable::OnPointerUp(e); }

void Scrollbar::OnDrag(PointerEventData& e) {
    if (IsInteractable() && e.pointerId != kKeyPointerId) FromPointer(e, false);
}

void Scrollbar::Update() {
    Selectable::Update();
    if (keyAxis.empty()) return;
    float a = Input::GetAxis(keyAxis);
    PointerEventData e;
    e.pointerId = kKeyPointerId;
    if (auto* rt = GetComponent<RectTransform>()) e.position = e.pressPosition = rt->screenCenter();
    // A press starts only while interactable, but one already held lasts until the axis is back
    // within 0.01 of zero.
    if (std::fabs(a) > 0.01f && (keyHeld_ || IsInteractable())) {
        if (!keyHeld_) {
            keyHeld_ = true;
            e.pressed = true;
            ExecuteEvents::Execute<IPointerDownHandler>(gameObject(), [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
        }
        // Axis -1, 0 and 1 map to 0, 0.5 and 1.
        SetValue(0.5f + 0.5f * a);
    } else if (keyHeld_) {
        keyHeld_ = false;
        ExecuteEvents::Execute<IPointerUpHandler>(gameObject(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    }
}

// ---------------------------------------------------------------- joystick

float Joystick::range() const {
    // The result is above zero in every case, as FromPointer divides by it. A 200 x 120 rect gives
    // 60.
    if (movementRange > 0) return movementRange;
    const RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) return 1;
    Rect r = rt->rect();
    return Mathf::Max(1.0f, Mathf::Min(r.width, r.height) * 0.5f);
}

void Joystick::Publish(Vector2 v) {
    value_ = v;
    // An axis the stick does not use is left unwritten, free for other input.
    if (axesToUse != JoystickAxes::OnlyVertical) Input::SetVirtualAxis(horizontalAxisName, v.x);
    if (axesToUse != JoystickAxes::OnlyHorizontal) Input::SetVirtualAxis(verticalAxisName, v.y);
    if (RectTransform* h = handle.get()) h->anchoredPosition = v * range();
}

void Joystick::FromPointer(const PointerEventData& e) {
    const RectTransform* rt = GetComponent<RectTransform>();
    Vector2 local;
    if (!rt || !rt->ScreenToLocal(e.position, local)) return;
    Vector2 d = (local - rt->rect().center()) / range();
    // Dropped before the clamp, so sideways drift does not shorten the axis in use: (1, 1) gives a
    // full 1, not 0.71.
    if (axesToUse == JoystickAxes::OnlyHorizontal) d.y = 0;
    if (axesToUse == JoystickAxes::OnlyVertical) d.x = 0;
    Publish(Vector2::ClampMagnitude(d, 1));
}

void Joystick::OnPointerDown(PointerEventData& e) {
    if (pointerId_ != kNone || e.pointerId == kKeyPointerId) return;  // one finger at a time
    pointerId_ = e.pointerId;
    e.useDragThreshold = false;
    FromPointer(e);
}

void Joystick::OnDrag(PointerEventData& e) {
    if (e.pointerId == pointerId_) FromPointer(e);
}

void Joystick::OnPointerUp(PointerEventData& e) {
    // Another finger lifting must not release the stick.
    if (e.pointerId != pointerId_) return;
    pointerId_ = kNone;
    Publish({});
}

void Joystick::OnDisable() {
    // No release is handled for this finger afterwards, so the axes are zeroed here or they would
    // stay at the last offset.
    pointerId_ = kNone;
    Publish({});
}

void Joystick::LateUpdate() {
    // Not held: the handle shows what keys or a gamepad do to the same axes.
    if (isHeld()) return;
    RectTransform* h = handle.get();
    if (!h) return;
    // Moves only the handle. Publishing these readings would feed the axes back into themselves.
    Vector2 v(axesToUse == JoystickAxes::OnlyVertical ? 0.0f : Input::GetAxis(horizontalAxisName),
              axesToUse == JoystickAxes::OnlyHorizontal ? 0.0f : Input::GetAxis(verticalAxisName));
    h->anchoredPosition = Vector2::ClampMagnitude(v, 1) * range();
}

}  // namespace th
