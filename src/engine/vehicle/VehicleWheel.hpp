#pragma once
#include <vector>

#include "engine/loop/MonoBehaviour.hpp"
#include "engine/physics/WheelCollider.hpp"

namespace th {

class Rigidbody;
class VehicleController;

// One wheel of a vehicle or trailer, on the object of its WheelCollider: its
// place in the drivetrain, its tyre's grip (scaled by the ground's material
// every physics step) and its mesh, which its owner places in its frame work.
class VehicleWheel : public MonoBehaviour {
    TH_COMPONENT(VehicleWheel, MonoBehaviour)
    Ref<Transform> model;       // the visible wheel; placed and spun, never parented
    bool powered = false;       // takes drive torque
    float steerFactor = 0;      // share of the steering angle: 1 front, 0 fixed, negative for rear steer
    bool handbrake = false;     // held by the handbrake (and when parked)
    float forwardStiffness = 1;   // tyre grip along and across on a ground of ordinary friction
    float sidewaysStiffness = 1;
    float width = 0.4f;         // m, the tyre's width when fitModel scales the model
    bool fitModel = true;       // scale the model to the collider's radius and this width at start
    // Run time.
    float rotationAngle = 0;    // deg, the visible spin
    float groundGrip = 1;       // the ground's friction against an ordinary one, last step

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("model", model);
        v.field("powered", powered);
        v.field("steerFactor", steerFactor);
        v.field("handbrake", handbrake);
        v.field("forwardStiffness", forwardStiffness);
        v.field("sidewaysStiffness", sidewaysStiffness);
        v.field("width", width);
        v.field("fitModel", fitModel);
        v.field("rotationAngle", rotationAngle);
        v.field("groundGrip", groundGrip);
    }

    // The friction of a PhysicMaterial that counts as ordinary ground.
    static constexpr float kReferenceFriction = 0.6f;

    WheelCollider* collider() const { return collider_; }
    // The body this wheel carries: the nearest Rigidbody above it.
    Rigidbody* body() const;
    // The controller on that body, if it is a driven vehicle (not a trailer).
    VehicleController* vehicle() const;

    // Turns the visible wheel on by its rpm over dt.
    void Spin(float dt);
    // Puts the mesh at its pose (the wheelPose hook may move it).
    void PlaceModel();
    // The mesh's pose by the package's rule: at the wheel collider's pose.
    void DefaultPose(Vector3& position, Quaternion& rotation) const;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

private:
    WheelCollider* collider_ = nullptr;
};

// The nearest Rigidbody on `t` or above it.
Rigidbody* BodyAbove(const Transform* t);

// Couples the left and right wheels of an axle: the more compressed side
// pushes the body up and the other pulls it down, which keeps a tall load
// from leaning out of a turn.
struct AntiRollBar {
    VehicleWheel* left = nullptr;
    VehicleWheel* right = nullptr;

    // The bars of a set of wheels: each left wheel with the right one level with it.
    static std::vector<AntiRollBar> Pair(const std::vector<VehicleWheel*>& wheels, const Transform& frame);
    // Pushes `body` with `stiffness` N per m of travel difference.
    void Apply(Rigidbody& body, float stiffness) const;
};

}  // namespace th
