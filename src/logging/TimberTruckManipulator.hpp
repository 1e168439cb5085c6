#pragma once
#include "logging/CraneRoutine.hpp"
#include "logging/PitchDrive.hpp"

namespace th {

class Button;
class ManipulatorScrollbar;

// The timber harvester's crane: a slewing base and the head worked by two
// joysticks (named input axes), the boom, the stick and the jaws by levers
// through the pitch drive, and three commands that set whole poses. Acts once
// per physics step.
class TimberTruckManipulator : public LeverCrane, public CraneRigSource {
    TH_COMPONENT(TimberTruckManipulator, LeverCrane)
    Ref<ManipulatorScrollbar> unit1Scroll, unit2Scroll, unit4Scroll;  // boom, stick, jaws
    Ref<Transform> rotTransform;               // slewing base: yaw
    Ref<Transform> unit1, unit2;               // boom, stick: pitch
    Ref<Transform> unit3;                      // head: roll, held at a world pitch
    Ref<Transform> unit4_top, unit4_bottom;    // the jaws: pitch in opposite senses
    float minRotHand = 30, maxRotHand = 30;    // opening travel of each jaw
    float smoothReleaseTime = 1;               // seconds the smooth release takes
    Ref<Button> releaseUpButton, releaseAllButton, releaseSmoothButton;  // the pose controls
    Ref<Transform> grabPoint;                  // the middle of the grab, for the crane routine
    bool referencesFromStartPose = false;      // the references from the pose the crane starts in

    // References taken from the pose by CheckDefaults.
    float unit3rotX = 0;
    float unit1def = 0, unit2def = 0, unit4tdef = 0, unit4bdef = 0;
    float rotTransformY = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("unit1Scroll", unit1Scroll);
        v.field("unit2Scroll", unit2Scroll);
        v.field("unit4Scroll", unit4Scroll);
        v.field("rotTransform", rotTransform);
        v.field("unit1", unit1);
        v.field("unit2", unit2);
        v.field("unit3", unit3);
        v.field("unit4_top", unit4_top);
        v.field("unit4_bottom", unit4_bottom);
        v.field("minRotHand", minRotHand);
        v.field("maxRotHand", maxRotHand);
        v.field("smoothReleaseTime", smoothReleaseTime);
        v.field("releaseUpButton", releaseUpButton);
        v.field("releaseAllButton", releaseAllButton);
        v.field("releaseSmoothButton", releaseSmoothButton);
        v.field("grabPoint", grabPoint);
        v.field("referencesFromStartPose", referencesFromStartPose);
        v.field("unit3rotX", unit3rotX);
        v.field("unit1def", unit1def);
        v.field("unit2def", unit2def);
        v.field("unit4tdef", unit4tdef);
        v.field("unit4bdef", unit4bdef);
        v.field("rotTransformY", rotTransformY);
        v.method("ReleaseAll", &TimberTruckManipulator::ReleaseAll);
        v.method("ReleaseUp", &TimberTruckManipulator::ReleaseUp);
        v.method("ReleaseSmoothAll", &TimberTruckManipulator::ReleaseSmoothAll);
        v.method("CheckDefaults", &TimberTruckManipulator::CheckDefaults);
    }

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;

    CraneRig Rig() override;

    void ReleaseAll();
    void ReleaseUp();
    void ReleaseSmoothAll();
    void CheckDefaults();

    static constexpr float kSlewRate = 20;      // degrees a second
    static constexpr float kSlewDeadZone = 0.6f;
    static constexpr float kSlewRange = 120;    // either side of the reference yaw
    static constexpr float kRollRate = 30;      // degrees a second

private:
    Joints Crane() const;
};

}  // namespace th
