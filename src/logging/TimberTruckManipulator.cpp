#include "logging/TimberTruckManipulator.hpp"

#include <cmath>

#include "core/GameManager.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"
#include "logging/HarvesterHand.hpp"
#include "logging/ManipulatorScrollbar.hpp"

namespace th {

namespace {


bool Pressed(const Ref<ManipulatorScrollbar>& lever) { return lever && lever->pressed; }

}  // namespace

void TimberTruckManipulator::Start() {
    // A crane that starts in its raised pose has that pose's ranges from the
    // first step, as after ReleaseUp, not those of a pose at all zeros.
    if (referencesFromStartPose) CheckDefaults();
    auto bind = [this](Button* b, void (TimberTruckManipulator::*command)()) {
        if (b) b->onClick.AddListener([this, command] { (this->*command)(); });
    };
    bind(releaseUpButton.get(), &TimberTruckManipulator::ReleaseUp);
    bind(releaseAllButton.get(), &TimberTruckManipulator::ReleaseAll);
    bind(releaseSmoothButton.get(), &TimberTruckManipulator::ReleaseSmoothAll);
}

void TimberTruckManipulator::FixedUpdate() {
    playSound = false;
    float dt = Time::deltaTime();

    // Slew: a dead zone on the stick, a steady rate, within the range either
    // side of the reference yaw, measured from the reference so that a range
    // across 180 degrees holds too.
    if (Transform* base = rotTransform.get()) {
        float h = Input::GetAxis("RotationStickHor2");
        if (std::fabs(h) > kSlewDeadZone) {
            float y = base->localEulerAngles().y;
            float a = Mathf::Lerp(y, y + (h > 0 ? kSlewRate : -kSlewRate), dt);
            a = rotTransformY + Mathf::Clamp(Mathf::DeltaAngle(rotTransformY, a), -kSlewRange, kSlewRange);
            if (std::fabs(Mathf::DeltaAngle(y, a)) > 1e-4f) {
                base->setLocalEulerAngles({0, a, 0});
                playSound = true;
            }
        }
    }

    if (Transform* head = unit3.get()) {
        // Roll, only while the stick is pushed more sideways than up or down.
        float hh = Input::GetAxis("RotationHandHor2"), hv = Input::GetAxis("RotationHandVer2");
        Vector3 e = head->localEulerAngles();
        float r = 0;
        if (std::fabs(hh) > std::fabs(hv)) {
            if (hh > 0) r = Mathf::Lerp(e.z, e.z - kRollRate, dt);
            else if (hh < 0) r = Mathf::Lerp(e.z, e.z + kRollRate, dt);
        }
        if (r != 0) {
            head->setLocalEulerAngles({e.x, e.y, r});
            playSound = true;
        }
        // The head hangs level whatever the boom and stick do.
        Vector3 w = head->eulerAngles();
        if (w.x != unit3rotX) head->setEulerAngles({unit3rotX, w.y, w.z});
    }

    if (Pressed(unit1Scroll)) RotateTransform(unit1def - 69.7f, unit1def, unit1.get(), unit1Scroll.get(), false);
    if (Pressed(unit2Scroll) && unit2) {
        // Past 90 degrees the stick's angles read back with yaw 180 and a folded pitch.
        if (std::fabs(SignedAngle(unit2->localEulerAngles().y)) < 90)
            RotateTransform(-60, 123.5f, unit2.get(), unit2Scroll.get(), false);
        else
            RotateTransform(unit2def, unit2def + 183.5f, unit2.get(), unit2Scroll.get(), true);
    }
    if (Pressed(unit4Scroll)) {
        RotateTransform(unit4tdef - minRotHand, unit4tdef, unit4_top.get(), unit4Scroll.get(), false);
        RotateTransform(unit4bdef, unit4bdef + maxRotHand, unit4_bottom.get(), unit4Scroll.get(), true);
    }

    GameManager* gm = GameManager::instance.get();
    GameObject* gui = gm ? gm->timberTruckCraneGUI.get() : nullptr;
    HydraulicSound(playSound && gui && gui->activeInHierarchy());
}

CraneRig TimberTruckManipulator::Rig() {
    auto keys = [](const Ref<ManipulatorScrollbar>& lever) {
        const Scrollbar* bar = lever ? lever->GetComponent<Scrollbar>() : nullptr;
        return bar ? bar->keyAxis : std::string();
    };
    CraneRig rig;
    rig.joints = {{rotTransform, Vector3::up, "RotationStickHor2", 1},
                  {unit1, Vector3::right, keys(unit1Scroll), 1},
                  {unit2, Vector3::right, keys(unit2Scroll), 1}};
    rig.tip = grabPoint ? grabPoint : unit3;
    rig.grabAxis = keys(unit4Scroll);
    rig.grabClose = 1;  // towards the reference pose: shut
    rig.grabJoints = {unit4_top, unit4_bottom};
    Ref<HarvesterHandHandler> hand = GetComponent<HarvesterHandHandler>();
    rig.holding = [hand] { return hand && hand->AllHold(); };
    return rig;
}

void TimberTruckManipulator::OnDisable() { HydraulicSound(false); }

// The references as signed angles: a jaw at -4 read back as 356 would give
// it the range 356..386, through which it opens on past its stop without end.
void TimberTruckManipulator::CheckDefaults() {
    if (unit3) unit3rotX = unit3->eulerAngles().x;
    if (unit1) unit1def = SignedAngle(unit1->localEulerAngles().x);
    if (unit2) unit2def = SignedAngle(unit2->localEulerAngles().x);
    if (unit4_top) unit4tdef = SignedAngle(unit4_top->localEulerAngles().x);
    if (unit4_bottom) unit4bdef = SignedAngle(unit4_bottom->localEulerAngles().x);
    if (rotTransform) rotTransformY = rotTransform->localEulerAngles().y;
}

void TimberTruckManipulator::ReleaseAll() {
    SetPitch(unit1.get(), 44.7f);
    SetPitch(unit2.get(), 123.5f);
    SetPitch(unit3.get(), -153);
    SetPitch(unit4_top.get(), 30);
    SetPitch(unit4_bottom.get(), -34);
    CheckDefaults();
}

void TimberTruckManipulator::ReleaseUp() {
    SetRaisedPose(Crane());
    CheckDefaults();
}

// Everything eases back to the raised pose over about a second; the
// references follow when it is done, as after ReleaseUp.
void TimberTruckManipulator::ReleaseSmoothAll() {
    EaseToRaisedPose(Crane(), smoothReleaseTime, true, [this] { CheckDefaults(); });
}

LeverCrane::Joints TimberTruckManipulator::Crane() const {
    return {rotTransform, unit1, unit2, unit3, unit4_top, unit4_bottom};
}

TH_REGISTER(TimberTruckManipulator)

}  // namespace th
