#include "logging/PitchDrive.hpp"

#include "core/AudioManager.hpp"
#include "logging/ManipulatorScrollbar.hpp"

namespace th {

namespace {
float Signed(float a) {
    while (a > 360) a -= 360;
    while (a < 0) a += 360;
    return a > 180 ? a - 360 : a;
}
}  // namespace

float ClampAngle(float angle, float min, float max) {
    angle = Signed(angle);
    min = Signed(min);
    max = Signed(max);
    if (angle < min) return min;
    if (angle > max) return max;
    return angle;
}

bool PitchStep(Transform& unit, float minRot, float maxRot, float leverValue, bool invert, float sensitivity,
               float dt) {
    constexpr float kMaxStep = 0.12f;
    float v = invert ? 1 - leverValue : leverValue;
    if (v == 0.5f) return false;
    Vector3 e = unit.localEulerAngles();
    float x = e.x;
    float wrapped = minRot + 360;
    // A pitch read exactly at the wrapped lower limit counts as wrapped, and one
    // a little past the lower limit stays: eased from there towards the plain
    // limit it would run the wrong way, on past the limit without end.
    bool below = x >= wrapped;
    float target, rate;
    if (v < 0.5f) {
        float past = Mathf::DeltaAngle(minRot, x);  // how far below the lower limit
        if (past < 0 && past > -90) return false;
        target = below ? wrapped : minRot;
        rate = below ? sensitivity * dt * 0.4f : sensitivity * dt;
    } else {
        target = below ? maxRot + 360 : maxRot;
        rate = below ? sensitivity * dt : sensitivity * dt * 0.4f;
    }
    float n = Mathf::Lerp(x, target, rate);
    if (n == 0) return false;
    n = Mathf::Clamp(n, x - kMaxStep, x + kMaxStep);
    unit.setLocalEulerAngles({n, e.y, e.z});
    return true;
}

void LeverCrane::RotateTransform(float minRot, float maxRot, Transform* unit, const ManipulatorScrollbar* scrollbar,
                                 bool invert) {
    if (!unit || !scrollbar) return;
    if (PitchStep(*unit, minRot, maxRot, scrollbar->value, invert, sensitivity, Time::deltaTime())) playSound = true;
}

void LeverCrane::HydraulicSound(bool on) {
    AudioManager* audio = AudioManager::instance.get();
    if (!audio) audio = FindObjectOfType<AudioManager>();
    if (!audio) return;
    bool ours = audio->IsPlayingClip("hydraulic");
    if (on && !ours) {
        audio->PlaySoundClip("hydraulic", true);
        hydraulicPlaying_ = true;
    } else if (!on && hydraulicPlaying_) {
        if (ours) audio->StopSoundClip();
        hydraulicPlaying_ = false;
    }
}

TH_DESCRIBE(LeverCrane)

Coroutine LeverCrane::EasePitch(Ref<Transform> unit, float target, float seconds, bool physicsSteps) {
    if (!unit) co_return;
    Quaternion from = unit->localRotation();
    Quaternion to = Quaternion::Euler(target, 0, 0);
    for (float t = 0; t < seconds;) {
        if (physicsSteps) co_await WaitForFixedUpdate{};
        else co_await NextFrame{};
        if (!unit) co_return;
        t += Time::deltaTime();
        float k = Mathf::SmoothStep(0, 1, Mathf::Clamp01(t / seconds));
        unit->setLocalRotation(Quaternion::Slerp(from, to, k));
    }
}

}  // namespace th
