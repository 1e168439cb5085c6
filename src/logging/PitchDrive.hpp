#pragma once
#include <functional>

#include "engine/Engine.hpp"

namespace th {

class ManipulatorScrollbar;

// `angle` as a signed angle (-180..180), clamped to min..max (each brought
// into that range first): ClampAngle(350, -10, 10) is -10.
float ClampAngle(float angle, float min, float max);
// An angle in degrees read in -180..180 (a Euler angle reads 0..360).
float SignedAngle(float a);

// One step of a lever-driven joint: eases the unit's local pitch towards
// minRot (lever below the middle) or maxRot (above), more slowly on the side
// where the pitch reads wrapped past 360, and never more than 0.12 degrees in
// a step, so a limit is approached ever more slowly and never passed. A lever
// at exactly 0.5 does nothing. Returns whether the unit was written.
bool PitchStep(Transform& unit, float minRot, float maxRot, float leverValue, bool invert, float sensitivity,
               float dt);

// What every lever-worked crane shares: its speed factor and the flag of a
// step in which a joint moved (the hydraulic sound follows it).
class LeverCrane : public MonoBehaviour {
    TH_COMPONENT(LeverCrane, MonoBehaviour)
    float sensitivity = 1;
    bool playSound = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("sensitivity", sensitivity);
        v.field("playSound", playSound);
    }

    // The pitch drive, once per step for each joint whose lever is held: the
    // step's duration and this crane's sensitivity; sets playSound on a move.
    void RotateTransform(float minRot, float maxRot, Transform* unit, const ManipulatorScrollbar* scrollbar,
                         bool invert);

protected:
    // The joints of a slewing crane with a two-jawed grab, for the poses such cranes share.
    struct Joints {
        Ref<Transform> base, boom, stick, head, top, bottom;
    };
    static void SetPitch(Transform* t, float pitch);  // local Euler angles (pitch, 0, 0)
    // ReleaseUp's pose: the base straight, boom and stick at zero, head and jaws raised.
    static void SetRaisedPose(const Joints& j);
    // Eases the joints to the raised pose over `seconds`, the base the shorter way
    // round and the head (if given) set at the end, then calls `done`; stepped with
    // physics or once a frame. A second call while one runs does nothing.
    void EaseToRaisedPose(const Joints& j, float seconds, bool physicsSteps, std::function<void()> done);

    // Turns a unit's local pitch to `target` degrees over `seconds`, smoothed at both
    // ends; stepped with physics or once a frame, as the crane works its joints.
    Coroutine EasePitch(Ref<Transform> unit, float target, float seconds, bool physicsSteps);

    // The hydraulic loop on the audio manager while `on`: started once when a
    // joint starts moving, stopped when none moves, and only this crane's
    // loop is stopped (never another sound on the shared source).
    void HydraulicSound(bool on);

private:
    Coroutine EaseBase(Joints j, float seconds, bool physicsSteps, std::function<void()> done);
    bool hydraulicPlaying_ = false;
    bool smoothing_ = false;
};

}  // namespace th
