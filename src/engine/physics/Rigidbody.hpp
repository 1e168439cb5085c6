#pragma once
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/scene/Component.hpp"

namespace th {

namespace phys {
struct BodyRec;
class PhysicsWorld;
}  // namespace phys

// A simulated body made of the colliders on its object and below it. Fields
// written by game code take effect at once for the calls below and for the
// next physics step otherwise. Drag follows v' = v / (1 + drag * dt).
class Rigidbody : public Component {
    TH_COMPONENT(Rigidbody, Component)
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    bool detectCollisions = true;
    float sleepThreshold = 0.005f;  // mass-normalised kinetic energy below which the body may sleep
    float maxAngularVelocity = 7;   // rad/s
    // Its contacts keep their place while friction holds them: a load on a
    // moving bed does not creep on the jolts of the road.
    bool frictionAnchors = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("mass", mass);
        v.field("drag", drag);
        v.field("angularDrag", angularDrag);
        v.field("useGravity", useGravity);
        v.field("isKinematic", isKinematic);
        v.field("constraints", constraints);
        v.field("interpolation", interpolation);
        v.field("collisionDetectionMode", collisionDetectionMode);
        v.field("detectCollisions", detectCollisions);
        v.field("sleepThreshold", sleepThreshold);
        v.field("maxAngularVelocity", maxAngularVelocity);
        v.field("frictionAnchors", frictionAnchors);
        // Setting the centre makes it custom; the flag after it restores automatic when copied.
        v.property("centerOfMass", &Rigidbody::customCenterOfMass, &Rigidbody::setCenterOfMass);
        v.field("automaticCenterOfMass", automaticCenterOfMass_);
        v.property("velocity", &Rigidbody::velocity, &Rigidbody::setVelocity);
        v.property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::setAngularVelocity);
        v.method("Sleep", &Rigidbody::Sleep);
        v.method("WakeUp", &Rigidbody::WakeUp);
    }

    Vector3 velocity() const;
    void setVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // rad/s, world axes
    void setAngularVelocity(Vector3 w);

    // In the object's local space; computed from the colliders unless set.
    Vector3 centerOfMass() const;
    void setCenterOfMass(Vector3 c);
    void ResetCenterOfMass();
    bool automaticCenterOfMass() const { return automaticCenterOfMass_; }
    // The centre given to setCenterOfMass, used while automaticCenterOfMass() is false.
    Vector3 customCenterOfMass() const { return customCenterOfMass_; }
    Vector3 worldCenterOfMass() const;
    // Principal moments of inertia (kg m^2).
    Vector3 inertiaTensor() const;

    // The body's pose, which the transform follows after each step.
    Vector3 position() const;
    Quaternion rotation() const;

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
    Vector3 GetPointVelocity(Vector3 worldPoint) const;
    Vector3 GetRelativePointVelocity(Vector3 localPoint) const;

    // Moves the body to a pose during the next step: a kinematic body sweeps
    // there and pushes what is in the way; a dynamic one is placed there.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

    phys::BodyRec* physicsRecord() const { return rec_; }

private:
    friend class phys::PhysicsWorld;

    phys::BodyRec* rec_ = nullptr;
    Vector3 customCenterOfMass_;
    bool automaticCenterOfMass_ = true;
    // Values written before the body exists, handed over when it is made.
    Vector3 pendingVelocity_;
    Vector3 pendingAngularVelocity_;
};

}  // namespace th
