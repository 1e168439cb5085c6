#pragma once
// The tow truck's crane: a boom that pitches, a telescopic hand that slides,
// and a rope whose two hooks hang at the rope's ends, or on the coupled car.
#include "engine/Engine.hpp"
#include "logging/Modifications.hpp"
#include "logging/PitchDrive.hpp"

namespace th {

class ConfigurableJoint;
class LineRenderer;
class ManipulatorScrollbar;
class MeshRenderer;
class TowController;

class Manipulator : public LeverCrane {
    TH_COMPONENT(Manipulator, LeverCrane)
    // ---- scene fields ----
    float handSensitivity = 0.3f;
    Ref<ManipulatorScrollbar> craneScrollbar, handScrollbar, ropeScrollbar;
    Ref<Transform> craneUnit;  // pitches about its local X
    Ref<Transform> handUnit;   // slides along its local Z
    Ref<Transform> ropeUnit;   // its local Y scale is the rope's length
    Ref<GameObject> leftRope, rightRope;  // a first child marks each hook point
    Ref<Transform> leftCrook, rightCrook;
    // ---- run-time ----
    float craneDefaultVal = 0;
    Ref<ConfigurableJoint> leftRopeJoint, rightRopeJoint;  // where the rope ends hang on joints
    Ref<MeshRenderer> leftRopeMeshRenderer;
    float meshSize = 0;
    Ref<VehicleController> vehicleController;
    Ref<TowController> towController;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("handSensitivity", handSensitivity);
        v.field("craneScrollbar", craneScrollbar);
        v.field("handScrollbar", handScrollbar);
        v.field("ropeScrollbar", ropeScrollbar);
        v.field("craneUnit", craneUnit);
        v.field("handUnit", handUnit);
        v.field("ropeUnit", ropeUnit);
        v.field("leftRope", leftRope);
        v.field("rightRope", rightRope);
        v.field("leftCrook", leftCrook);
        v.field("rightCrook", rightCrook);
        v.field("craneDefaultVal", craneDefaultVal);
        v.field("meshSize", meshSize);
    }

    void Start() override;
    void FixedUpdate() override;

    void MoveAlongAxis(float min, float max, Transform* unit, const ManipulatorScrollbar* lever);
    void StretchRope(float input);

private:
    void HangHooks();
    float RopeHeight() const;
};

// The tow truck's upgrades: engine and brakes as every vehicle's, and the
// steering level speeding its crane.
class TowTruckModification : public Modifications {
    TH_COMPONENT(TowTruckModification, Modifications)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
    void DoModification() override;

protected:
    // The record of the vehicle being driven: a mission's tow truck that the
    // table does not hold has no upgrades, not those of the free-ride vehicle.
    const PlayerCar* Record() const override;
};

}  // namespace th
