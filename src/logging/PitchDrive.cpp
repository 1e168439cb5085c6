/*
 * Moves crane joints in two ways: step by step from a held lever, or as a timed return to a fixed
 * raised pose. Lever input passes through PitchStep, which writes the joint, and a move raises
 * playSound. The timed return runs one coroutine per joint, and the one for the base also closes
 * the sequence.
 */
#include "logging/PitchDrive.hpp"

#include "core/AudioManager.hpp"
#include "logging/ManipulatorScrollbar.hpp"

namespace th {

// 350 gives -10, while 180 stays 180.
float SignedAngle(float a) {
    while (a > 360) a -= 360;
    while (a < 0) a += 360;
    return a > 180 ? a - 360 : a;
}

// The limits are folded separately, so a range must not straddle 180: 170..190 would turn into
// 170..-170.
float ClampAngle(float angle, float min, float max) {
    angle = SignedAngle(angle);
    min = SignedAngle(min);
    max = SignedAngle(max);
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
        // With minRot -60, a pitch reading 297 is 3 degrees under the limit and is left alone; the
        // lever can still raise it.
        float past = Mathf::DeltaAngle(minRot, x);  // how far below the lower limit
        if (past < 0 && past > -90) return false;
        target = below ? wrapped : minRot;
        // In a range across 0, moving away from 0 takes the 0.4 factor and moving back towards it
        // the full rate.
        rate = below ? sensitivity * dt * 0.4f : sensitivity * dt;
    } else {
        target = below ? maxRot + 360 : maxRot;
        rate = below ? sensitivity * dt : sensitivity * dt * 0.4f;
    }
    float n = Mathf::Lerp(x, target, rate);
    if (n == 0) return false;
    // With minRot -60, sensitivity 1 and dt 0.02, lowering from 350 eases towards 300 by 50 *
    // 0.008 = 0.4, which is cut to 0.12: the joint gets 349.88.
    n = Mathf::Clamp(n, x - kMaxStep, x + kMaxStep);
    unit.setLocalEulerAngles({n, e.y, e.z});
    return true;
}

// Whether the lever is pressed is not checked here; the caller must do that, as a released lever
// keeps its last value.
void LeverCrane::RotateTransform(float minRot, float maxRot, Transform* unit, const ManipulatorScrollbar* scrollbar,
                                 bool invert) {
    if (!unit || !scrollbar) return;
    if (PitchStep(*unit, minRot, maxRot, scrollbar->value, invert, sensitivity, Time::deltaTime())) playSound = true;
}

void LeverCrane::HydraulicSound(bool on) {
    AudioManager* audio = AudioManager::instance.get();
    if (!audio) audio = FindObjectOfType<AudioManager>();
    if (!audio) return;
    // True for a loop that another crane started as well. This crane then does not mark it as its
    // own, and so will not stop it.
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
        // The unit may be destroyed during the wait, so it is checked again before each write.
        if (!unit) co_return;
        t += Time::deltaTime();
        // The clamp makes the last step land on k = 1, exactly the target, even when t overshoots.
        float k = Mathf::SmoothStep(0, 1, Mathf::Clamp01(t / seconds));
        unit->setLocalRotation(Quaternion::Slerp(from, to, k));
    }
}

namespace {
constexpr float kUpHead = 20.9f, kUpTop = 30, kUpBottom = -4;
}

void LeverCrane::SetPitch(Transform* t, float pitch) {
    if (t) t->setLocalEulerAngles({pitch, 0, 0});
}

void LeverCrane::SetRaisedPose(const Joints& j) {
    if (j.base) j.base->setLocalRotation(Quaternion::identity);
    SetPitch(j.boom.get(), 0);
    SetPitch(j.stick.get(), 0);
    SetPitch(j.head.get(), kUpHead);
    SetPitch(j.top.get(), kUpTop);
    SetPitch(j.bottom.get(), kUpBottom);
}

void LeverCrane::EaseToRaisedPose(const Joints& j, float seconds, bool physicsSteps, std::function<void()> done) {
    if (smoothing_) return;
    smoothing_ = true;
    StartCoroutine(EasePitch(j.top, kUpTop, seconds, physicsSteps));
    StartCoroutine(EasePitch(j.bottom, kUpBottom, seconds, physicsSteps));
    StartCoroutine(EasePitch(j.stick, 0, seconds, physicsSteps));
    StartCoroutine(EasePitch(j.boom, 0, seconds, physicsSteps));
    StartCoroutine(EaseBase(j, seconds, physicsSteps, std::move(done)));
}

Coroutine LeverCrane::EaseBase(Joints j, float seconds, bool physicsSteps, std::function<void()> done) {
    if (Transform* base = j.base.get()) {
        // Signed, so that a base at 350 turns back 10 degrees instead of 350.
        float from = SignedAngle(base->localEulerAngles().y);
        for (float t = 0; t < seconds;) {
            if (physicsSteps) co_await WaitForFixedUpdate{};
            else co_await NextFrame{};
            // Leaves only the loop: the head, the callback and the smoothing_ reset below must
            // still have their turn.
            if (!j.base) break;
            t += Time::deltaTime();
            float k = Mathf::SmoothStep(0, 1, Mathf::Clamp01(t / seconds));
            j.base->setLocalEulerAngles({0, from * (1 - k), 0});
        }
    }
    // The base finishes last of the five (they all take the same time).
    if (physicsSteps) co_await WaitForFixedUpdate{};
    else co_await NextFrame{};
    // Set before done runs, so that a callback recording reference angles reads the head's final
    // pose.
    SetPitch(j.head.get(), kUpHead);
    if (done) done();
    smoothing_ = false;
}

}  // namespace th
