#pragma once
// The logging truck's loading crane: a slewing base and a head turned from
// two joysticks, boom, stick and jaws worked by levers. It acts once a
// rendered frame, and not at all while the game is paused.
#include "engine/Engine.hpp"
#include "logging/ManipulatorScrollbar.hpp"
#include "logging/PitchDrive.hpp"

namespace th {

class AudioSource;

// The logging truck's lever: behaves as every crane lever does.
class LoggingTruckManipulatorScrollbar : public ManipulatorScrollbar {
    TH_COMPONENT(LoggingTruckManipulatorScrollbar, ManipulatorScrollbar)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
};

class LoggingTruckManipulator : public LeverCrane {
    TH_COMPONENT(LoggingTruckManipulator, LeverCrane)
    static constexpr float PausedBelow = 0.05f;  // time scale
    static constexpr float TurnRate = 30;        // degrees a second, base and head
    static constexpr float BoomTravel = 69.7f, BoomAboveStart = 30, JawTravel = 30;
    static constexpr float smoothReleaseTime = 1.0f;

    Ref<LoggingTruckManipulatorScrollbar> unit1Scroll, unit2Scroll, unit4Scroll;
    Ref<Transform> rotTransform, unit1, unit2, unit3, unit4_top, unit4_bottom;
    Ref<AudioSource> hydSound;
    Ref<GameObject> rotateJoystick;  // the head's stick on screen; the axes are what is read
    float unit3rotX = 0, unit3rotZ = 0;
    float unit1def = 0, unit2def = 0, unit4tdef = 0, unit4bdef = 0;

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
        v.field("hydSound", hydSound);
        v.field("rotateJoystick", rotateJoystick);
        v.field("unit3rotX", unit3rotX);
        v.field("unit3rotZ", unit3rotZ);
        v.field("unit1def", unit1def);
        v.field("unit2def", unit2def);
        v.field("unit4tdef", unit4tdef);
        v.field("unit4bdef", unit4bdef);
        v.method("ReleaseAll", &LoggingTruckManipulator::ReleaseAll);
        v.method("ReleaseUp", &LoggingTruckManipulator::ReleaseUp);
        v.method("ReleaseSmoothAll", &LoggingTruckManipulator::ReleaseSmoothAll);
    }

    void Start() override { CheckDefaults(); }
    void Update() override;
    void OnDisable() override;

    // The lever-driven pitch without the harvester's slow side and step cap:
    // the joint takes the eased value itself.
    void RotateTransform(float minRot, float maxRot, Transform* unit, const ManipulatorScrollbar* scrollbar,
                         bool invert);
    void CheckDefaults();
    void ReleaseAll();
    void ReleaseUp();
    void ReleaseSmoothAll();

};

}  // namespace th
