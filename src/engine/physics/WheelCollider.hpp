#pragma once
#include "engine/physics/Collider.hpp"

namespace th {

namespace phys {
class WheelSolver;
}

// Spring of a wheel's suspension. targetPosition is where the wheel sits
// under its share of the body's weight: 0 fully compressed, 1 fully extended.
struct JointSpring {
    TH_RECORD(JointSpring)
    float spring = 0;  // N/m
    float damper = 0;  // N s/m
    float targetPosition = 0;

    template <class V>
    void Reflect(V& v) {
        v.field("spring", spring);
        v.field("damper", damper);
        v.field("targetPosition", targetPosition);
    }
};

// Grip against slip: full grip (extremumValue) up to extremumSlip, then down
// to asymptoteValue at asymptoteSlip and flat after it; the force is at most
// the wheel's load times this value times stiffness.
struct WheelFrictionCurve {
    TH_RECORD(WheelFrictionCurve)
    float extremumSlip = 0.4f;
    float extremumValue = 1;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1;

    template <class V>
    void Reflect(V& v) {
        v.field("extremumSlip", extremumSlip);
        v.field("extremumValue", extremumValue);
        v.field("asymptoteSlip", asymptoteSlip);
        v.field("asymptoteValue", asymptoteValue);
        v.field("stiffness", stiffness);
    }
    // Grip factor at a slip (either sign), stiffness included.
    float Evaluate(float slip) const;
};

struct WheelHit {
    Ref<Collider> collider;
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;
    Vector3 sidewaysDir;
    float force = 0;         // suspension force, N
    float forwardSlip = 0;   // (rim speed - ground speed) / max(|ground speed|, 1 m/s)
    float sidewaysSlip = 0;  // slip angle, radians
};

// A wheel on ray casts: it hangs from `center` along the object's -up by up to
// suspensionDistance, presses the ground with its spring and damper, and
// grips through the friction curves. Forces go to the attached body.
class WheelCollider : public Collider {
    TH_COMPONENT(WheelCollider, Collider)
    Vector3 center;
    float radius = 0.5f;
    float mass = 20;  // kg, sets the wheel's spin inertia
    float wheelDampingRate = 0.25f;  // N m s per rad of spin
    float suspensionDistance = 0.3f;
    float forceAppPointDistance = 0;  // height above the contact where forces act
    JointSpring suspensionSpring{35000, 4500, 0.5f};
    WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
    WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
    float motorTorque = 0;  // N m, positive drives forward
    float brakeTorque = 0;  // N m
    float steerAngle = 0;   // degrees about the object's up, positive to the right

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("center", center);
        v.field("radius", radius);
        v.field("mass", mass);
        v.field("wheelDampingRate", wheelDampingRate);
        v.field("suspensionDistance", suspensionDistance);
        v.field("forceAppPointDistance", forceAppPointDistance);
        v.field("suspensionSpring", suspensionSpring);
        v.field("forwardFriction", forwardFriction);
        v.field("sidewaysFriction", sidewaysFriction);
        v.field("motorTorque", motorTorque);
        v.field("brakeTorque", brakeTorque);
        v.field("steerAngle", steerAngle);
    }

    float rpm() const { return spin_ * 9.5492966f; }
    bool isGrounded() const { return grounded_; }
    // The share of the body's mass this wheel carries at rest.
    float sprungMass() const { return sprungMass_; }
    bool GetGroundHit(WheelHit& hit) const;
    // The wheel's centre and rotation (steer and spin) for drawing it.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;

    void DescribeShape(ColliderShape& out) const override;

private:
    friend class phys::WheelSolver;
    float spin_ = 0;       // rad/s
    float spinAngle_ = 0;  // degrees, for drawing
    float travel_ = 0;     // distance from the top of the suspension to the wheel centre
    bool grounded_ = false;
    bool hasPose_ = false;
    float sprungMass_ = 0;
    WheelHit hit_;
};

}  // namespace th
