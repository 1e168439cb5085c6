#include "logging/LoggingTruckManipulator.hpp"

#include <cmath>

#include "engine/audio/AudioSource.hpp"

namespace th {

TH_REGISTER(LoggingTruckManipulatorScrollbar)
TH_REGISTER(LoggingTruckManipulator)

namespace {


bool Pressed(const Ref<LoggingTruckManipulatorScrollbar>& lever) { return lever && lever->pressed; }

// One joystick turn: the slightest deflection turns at the full rate.
float Turn(float axis, float angle, float rate, float dt) {
    if (axis > 0) return Mathf::Lerp(angle, angle + rate, dt);
    if (axis < 0) return Mathf::Lerp(angle, angle - rate, dt);
    return 0;
}

}  // namespace

void LoggingTruckManipulator::Update() {
    if (Time::timeScale() < PausedBelow) return;
    playSound = false;
    float dt = Time::deltaTime();

    if (Transform* base = rotTransform.get()) {
        Input::GetAxis("RotationStickVer3");  // the stick's other axis moves nothing
        float r = Turn(Input::GetAxis("RotationStickHor3"), base->localEulerAngles().y, TurnRate, dt);
        if (r != 0) {
            base->setLocalEulerAngles({0, r, 0});
            playSound = true;
        }
    }
    if (Transform* head = unit3.get()) {
        Input::GetAxis("RotationHandVer3");
        Vector3 e = head->localEulerAngles();
        float r = Turn(Input::GetAxis("RotationHandHor3"), e.y, TurnRate, dt);
        if (r != 0) {
            head->setLocalEulerAngles({e.x, r, 0});
            playSound = true;
        }
        // The head hangs level, pitch first, then roll.
        Vector3 w = head->eulerAngles();
        if (w.x != unit3rotX) head->setEulerAngles({unit3rotX, w.y, w.z});
        w = head->eulerAngles();
        if (w.z != unit3rotZ) head->setEulerAngles({w.x, w.y, unit3rotZ});
    }

    if (Pressed(unit1Scroll))
        RotateTransform(unit1def - BoomTravel, unit1def, unit1.get(), unit1Scroll.get(), false);
    if (Pressed(unit2Scroll) && unit2) {
        // Past 90 degrees the stick's angles read back with yaw 180 and a folded pitch.
        if (std::fabs(SignedAngle(unit2->localEulerAngles().y)) < 90)
            RotateTransform(-60, 123.5f, unit2.get(), unit2Scroll.get(), false);
        else
            RotateTransform(unit2def, unit2def + 183.5f, unit2.get(), unit2Scroll.get(), true);
    }
    if (Pressed(unit4Scroll)) {
        RotateTransform(unit4tdef - JawTravel, unit4tdef, unit4_top.get(), unit4Scroll.get(), false);
        RotateTransform(unit4bdef, unit4bdef + JawTravel, unit4_bottom.get(), unit4Scroll.get(), true);
    }

    // Its own sound, whichever interface is shown.
    if (AudioSource* s = hydSound.get()) {
        if (!playSound) s->Stop();
        else if (!s->isPlaying()) s->Play();
    }
}

void LoggingTruckManipulator::OnDisable() {
    if (AudioSource* s = hydSound.get()) s->Stop();
}

void LoggingTruckManipulator::RotateTransform(float minRot, float maxRot, Transform* unit,
                                              const ManipulatorScrollbar* scrollbar, bool invert) {
    if (!unit || !scrollbar) return;
    float v = invert ? 1 - scrollbar->value : scrollbar->value;
    if (v == 0.5f) return;
    Vector3 e = unit->localEulerAngles();
    // The pitch reads 0..360; the range may lie across 0 or past 360 (a boom
    // built pointing down has its top above 360). Read the pitch in the
    // range's own turn, so that crossing 0 is no jump.
    float x = e.x;
    for (float alt : {e.x - 360, e.x + 360}) {
        auto off = [&](float a) { return a < minRot ? minRot - a : (a > maxRot ? a - maxRot : 0.0f); };
        if (off(alt) < off(x)) x = alt;
    }
    float n = Mathf::Lerp(x, v < 0.5f ? minRot : maxRot, sensitivity * Time::deltaTime());
    if (n == x) return;
    unit->setLocalEulerAngles({n, e.y, e.z});
    playSound = true;
}

void LoggingTruckManipulator::CheckDefaults() {
    if (unit3) {
        Vector3 w = unit3->eulerAngles();
        unit3rotZ = w.z;
        unit3rotX = w.x;
    }
    // The boom may rise this far above the pose it was built in.
    if (unit1) unit1def = unit1->localEulerAngles().x + BoomAboveStart;
    if (unit2) unit2def = unit2->localEulerAngles().x;
    if (unit4_top) unit4tdef = unit4_top->localEulerAngles().x;
    if (unit4_bottom) unit4bdef = unit4_bottom->localEulerAngles().x;
}

void LoggingTruckManipulator::ReleaseAll() {
    if (rotTransform) rotTransform->setLocalRotation(Quaternion::identity);
    SetPitch(unit1.get(), 0);
    SetPitch(unit2.get(), 0);
    SetPitch(unit3.get(), 0);
    SetPitch(unit4_top.get(), 30);
    SetPitch(unit4_bottom.get(), -34);
    CheckDefaults();
}

void LoggingTruckManipulator::ReleaseUp() {
    SetRaisedPose({rotTransform, unit1, unit2, unit3, unit4_top, unit4_bottom});
    CheckDefaults();
}

// Everything eases back to the raised pose over a second; the head keeps
// hanging level; the references follow, as after ReleaseUp.
void LoggingTruckManipulator::ReleaseSmoothAll() {
    EaseToRaisedPose({rotTransform, unit1, unit2, {}, unit4_top, unit4_bottom}, smoothReleaseTime, false,
                     [this] { CheckDefaults(); });
}

}  // namespace th
