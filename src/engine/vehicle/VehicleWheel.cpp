/*
 * Ties each wheel collider to the ground's friction and to its visible mesh, and links opposite
 * wheels through anti-roll bars. Every physics step the grip is rebuilt from the tuned stiffness
 * and the surface touched. Separately, Spin advances the visible angle and PlaceModel then uses it
 * to pose the mesh, so Spin should come first in a frame. Bars are paired once from wheel
 * positions and then applied to the body.
 */
#include "engine/vehicle/VehicleWheel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "engine/vehicle/VehicleHooks.hpp"

namespace th {

TH_REGISTER(VehicleWheel)

Rigidbody* BodyAbove(const Transform* t) {
    for (; t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

Rigidbody* VehicleWheel::body() const { return BodyAbove(transform()); }

VehicleController* VehicleWheel::vehicle() const {
    Rigidbody* rb = body();
    return rb ? rb->GetComponent<VehicleController>() : nullptr;
}

void VehicleWheel::Awake() { collider_ = GetComponent<WheelCollider>(); }

void VehicleWheel::Start() {
    if (!collider_) {
        Debug::LogWarning(Str("VehicleWheel on \"", transform()->path(), "\" has no WheelCollider"));
        return;
    }
    if (fitModel && model) {
        // The scale is the diameter itself, so it fits a mesh one unit across with its axle along
        // x.
        float d = 2 * collider_->radius;
        model->setLocalScale({width, d, d});
    }
    Vector3 p;
    Quaternion q;
    DefaultPose(p, q);
    if (model) model->SetPositionAndRotation(p, q);
}

void VehicleWheel::FixedUpdate() {
    if (!collider_) return;
    WheelHit hit;
    // In the air groundGrip keeps its last value until the wheel lands.
    if (collider_->GetGroundHit(hit) && hit.collider) {
        float friction = hit.collider->material.dynamicFriction;
        // Friction 0.3 gives 0.3 / 0.6 = 0.5; 0.9 and above give 1.5, and very slick ground stops
        // at 0.05.
        groundGrip = std::clamp(friction / kReferenceFriction, 0.05f, 1.5f);
    }
    WheelFrictionCurve forward = collider_->forwardFriction, sideways = collider_->sidewaysFriction;
    // Starts from the tuned field, not the collider's current stiffness, so grip does not compound
    // from step to step.
    forward.stiffness = forwardStiffness * groundGrip;
    sideways.stiffness = sidewaysStiffness * groundGrip;
    if (VehicleHooks::afterWheelFriction) VehicleHooks::afterWheelFriction(*this, forward, sideways);
    collider_->forwardFriction = forward;
    collider_->sidewaysFriction = sideways;
}

void VehicleWheel::DefaultPose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = *transform();
    float steer = collider_ ? collider_->steerAngle : 0;
    if (collider_) collider_->GetWorldPose(position, rotation);
    else position = t.position();
    // Replaces the collider's own rotation: the mesh spins about its axle first, then is steered,
    // so the axle turns with the steering.
    rotation = t.rotation() * Quaternion::AngleAxis(steer, Vector3::up) * Quaternion::AngleAxis(rotationAngle, Vector3::right);
}

void VehicleWheel::Spin(float dt) {
    // One rpm is 6 degrees per second: 60 rpm over 0.02 s adds 7.2. Backward rolling gives
    // negative angles, as fmod keeps the sign.
    if (collider_) rotationAngle = std::fmod(rotationAngle + collider_->rpm() * 6 * dt, 360.0f);
}

void VehicleWheel::PlaceModel() {
    if (!collider_ || !model) return;
    Vector3 p;
    Quaternion q;
    DefaultPose(p, q);
    if (VehicleHooks::wheelPose) {
        WheelHit hit;
        bool grounded = collider_->GetGroundHit(hit);
        VehicleHooks::wheelPose(*this, grounded ? &hit : nullptr, p, q);
    }
    model->SetPositionAndRotation(p, q);
}

std::vector<AntiRollBar> AntiRollBar::Pair(const std::vector<VehicleWheel*>& wheels, const Transform& frame) {
    std::vector<Vector3> at;
    // Positions are compared in the frame's space, where x tells left from right and z places the
    // axle. Every wheel needs its collider by now.
    for (VehicleWheel* w : wheels) at.push_back(frame.InverseTransformPoint(w->transform()->TransformPoint(w->collider()->center)));
    std::vector<AntiRollBar> bars;
    for (size_t i = 0; i < wheels.size(); ++i) {
        // A wheel on the centre line (x of 0) counts as neither side and gets no bar.
        if (at[i].x >= 0) continue;
        for (size_t j = 0; j < wheels.size(); ++j)
            if (at[j].x > 0 && std::fabs(at[j].z - at[i].z) < 0.3f) {
                bars.push_back({wheels[i], wheels[j]});
                break;
            }
    }
    return bars;
}

void AntiRollBar::Apply(Rigidbody& body, float stiffness) const {
    auto compression = [](const WheelCollider& w, Vector3& at) {
        Quaternion q;
        w.GetWorldPose(at, q);
        const Transform& t = *w.transform();
        // Travel minus how far the wheel hangs below its mount: 0.3 m of travel with a 0.1 m drop
        // is 0.2 m compressed.
        return w.suspensionDistance - Vector3::Dot(t.TransformPoint(w.center) - at, t.up());
    };
    WheelCollider& l = *left->collider();
    WheelCollider& r = *right->collider();
    Vector3 pl, pr;
    float cl = compression(l, pl), cr = compression(r, pr);
    // A wheel in the air counts as 0. With 0.2 m left, 0.1 m right and 10000 N per m, the left is
    // pushed up and the right down by 1000 N.
    float force = ((l.isGrounded() ? cl : 0) - (r.isGrounded() ? cr : 0)) * stiffness;
    Vector3 up = body.transform()->up();
    if (l.isGrounded()) body.AddForceAtPosition(up * force, pl);
    if (r.isGrounded()) body.AddForceAtPosition(up * -force, pr);
}

}  // namespace th
