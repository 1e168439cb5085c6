/*
 * Turns touches on the driving controls into virtual input axes and calls on the game manager or
 * camera. Pedals and steering buttons publish a shared sum for their axis, while the steering
 * wheel keeps an angle that a finger, or else the key axis, moves and Show publishes. Another
 * component polls the steering type in use and shows the controls that match it.
 */
#include "hud/DriveControls.hpp"

#include <cmath>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/input/Input.hpp"
#include "engine/vehicle/VehicleCameras.hpp"
#include "hud/CabControls.hpp"

namespace th {

TH_REGISTER(HoldAxisButton)
TH_REGISTER(SteeringWheelControl)
TH_REGISTER(SteeringChoiceView)
TH_REGISTER(CabButtons)

// ---------------------------------------------------------------- pedals and steering buttons

void HoldAxisButton::OnPointerDown(PointerEventData&) {
    ++pointers_;
    held = true;
    Publish();
}

void HoldAxisButton::OnPointerUp(PointerEventData&) {
    // Held until the last finger lifts. The floor at 0 covers a release that arrives after
    // OnDisable has already reset the count.
    pointers_ = std::max(0, pointers_ - 1);
    held = pointers_ > 0;
    Publish();
}

void HoldAxisButton::OnDisable() {
    pointers_ = 0;
    // A button that was not held leaves its axis alone; a held one clears its flag first, so that
    // the new sum leaves it out.
    if (!held) return;
    held = false;
    Publish();
}

// Adds up afresh all held buttons of this axis, so releasing one keeps the others' share: 1 and -1
// together give 0, and two at 1 are clamped to 1.
void HoldAxisButton::Publish() const {
    float sum = 0;
    for (HoldAxisButton* b : FindObjectsOfType<HoldAxisButton>())
        if (b->held && b->axis == axis) sum += b->value;
    Input::SetVirtualAxis(axis, Mathf::Clamp(sum, -1.0f, 1.0f));
}

// ---------------------------------------------------------------- steering wheel

float SteeringWheelControl::PointerAngle(Vector2 p) const {
    auto* rt = GetComponent<RectTransform>();
    Vector2 c = rt ? rt->screenCenter() : Vector2();
    return Mathf::Atan2(p.y - c.y, p.x - c.x) * Mathf::Rad2Deg;
}

void SteeringWheelControl::OnPointerDown(PointerEventData& e) {
    // The first finger owns the wheel until it lifts; a second one is ignored here, and its drags
    // and release fail the pointer id test.
    if (isHeld()) return;
    pointer_ = e.pointerId;
    lastPointerAngle_ = PointerAngle(e.position);
    e.useDragThreshold = false;
}

// Screen angles grow anticlockwise; the wheel turns right as the finger goes clockwise.
void SteeringWheelControl::OnDrag(PointerEventData& e) {
    if (e.pointerId != pointer_) return;
    float a = PointerAngle(e.position);
    // DeltaAngle keeps the step small where Atan2 wraps: from 179 to -179 is 2 degrees, not -358.
    // A finger going from 90 to 80 adds 10 to the wheel.
    angle = Mathf::Clamp(angle - Mathf::DeltaAngle(lastPointerAngle_, a), -maxAngle, maxAngle);
    // Stored even when the wheel is at its limit, so turning the finger back moves the wheel at
    // once.
    lastPointerAngle_ = a;
    Show();
}

void SteeringWheelControl::OnPointerUp(PointerEventData& e) {
    if (e.pointerId == pointer_) pointer_ = kNone;
}

void SteeringWheelControl::OnDisable() {
    pointer_ = kNone;
    // Centred and published again, so the axis doesn't keep the last turn while the wheel is
    // disabled.
    angle = 0;
    Show();
}

void SteeringWheelControl::Update() {
    if (!isHeld()) {
        float target = keyAxis.empty() ? 0.0f : Input::GetAxis(keyAxis) * maxAngle;
        angle = Mathf::MoveTowards(angle, target, returnSpeed * Time::unscaledDeltaTime());
    }
    Show();
}

void SteeringWheelControl::Show() {
    RectTransform* rt = wheel ? wheel.get() : GetComponent<RectTransform>();
    if (rt) rt->transform()->setLocalRotation(Quaternion::Euler(0, 0, -angle));
    // Scales the angle to -1..1, 110 of 220 degrees giving 0.5; a maxAngle of 0 gives 0 rather
    // than a division by zero.
    Input::SetVirtualAxis(axis, maxAngle > 0 ? angle / maxAngle : 0.0f);
}

// ---------------------------------------------------------------- steering choice

void SteeringChoiceView::OnEnable() { Apply(PlayerData::SteeringInUse()); }

void SteeringChoiceView::Update() {
    if (PlayerData::SteeringInUse() != shown_) Apply(PlayerData::SteeringInUse());
}

void SteeringChoiceView::Apply(int type) {
    shown_ = type;
    if (HideSteeringWheel* w = wheel.get()) {
        if (type == 1) w->SetActive();
        else w->SetInactive();
    }
    // Any type other than 1 and 2 falls back to the buttons, so there is always a way to steer on
    // show.
    if (GameObject* b = buttons.get()) b->SetActive(type != 1 && type != 2);
    if (GameObject* t = tiltHint.get()) t->SetActive(type == 2);
}

// ---------------------------------------------------------------- cab buttons

namespace {
// Runs the call on the live manager, and does nothing while there is none.
template <class F>
void onManager(F f) {
    if (GameManager* gm = GameManager::instance.get()) f(*gm);
}
}  // namespace

void CabButtons::ChangeLight() {
    onManager([](GameManager& gm) { gm.ChangeLight(); });
}
void CabButtons::LowGear() {
    onManager([](GameManager& gm) { gm.LowGear(); });
}
void CabButtons::DiffLock() {
    onManager([](GameManager& gm) { gm.DiffLock(); });
}
void CabButtons::RescueButton() {
    onManager([](GameManager& gm) { gm.RescueButton(); });
}

void CabButtons::NextCamera() {
    if (auto* cameras = FindObjectOfType<CameraManager>()) cameras->NextCamera();
}

}  // namespace th
