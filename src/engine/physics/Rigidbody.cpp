/*
 * Connects the component to the Bullet body that its record holds. Calls that read velocity or
 * drive motion go through live(), which hands the public fields to the physics world first, so a
 * field changed just before a call already counts in it. While there is no body, velocities wait
 * in the pending members, moves go straight to the transform, and forces are dropped. Enabling and
 * disabling the component ask the world to add or remove the body.
 */
#include "engine/physics/Rigidbody.hpp"

#include "engine/physics/internal/PhysicsSystem.hpp"
#include "engine/physics/internal/PhysicsWorld.hpp"

namespace th {

TH_REGISTER(Rigidbody)

namespace {
// The Bullet body with this component's fields handed over, or null before it exists.
btRigidBody* live(const Rigidbody& rb) {
    phys::BodyRec* r = rb.physicsRecord();
    if (!r) return nullptr;
    // Must come before r->body is read, so the caller gets the pointer as it stands once the
    // fields are applied.
    PhysicsSystem::Of(rb).world().ApplySettings(*r);
    return r->body.get();
}
}  // namespace

void Rigidbody::OnEnable() { PhysicsSystem::Of(*this).world().AddBody(*this); }
void Rigidbody::OnDisable() {
    if (rec_) PhysicsSystem::Of(*this).world().RemoveBody(*this);
}

Vector3 Rigidbody::velocity() const {
    btRigidBody* b = live(*this);
    return b ? phys::FromBt(b->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::setVelocity(Vector3 v) {
    btRigidBody* b = live(*this);
    // With no body yet the value is only stored, and velocity() reads it back from there.
    if (!b) {
        pendingVelocity_ = v;
        return;
    }
    // A kinematic body ignores the call: the value is neither applied nor kept as pending.
    if (isKinematic) return;
    // The linear factor scales each world axis, and setLinearVelocity does not apply it by itself.
    // With a factor of (1, 0, 1), a request for (3, 5, 2) becomes (3, 0, 2).
    b->setLinearVelocity(phys::ToBt(v) * b->getLinearFactor());
    // Bullet does not move a sleeping body, so without this the new velocity would have no effect
    // until something else woke it.
    b->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    btRigidBody* b = live(*this);
    return b ? phys::FromBt(b->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::setAngularVelocity(Vector3 w) {
    btRigidBody* b = live(*this);
    if (!b) {
        pendingAngularVelocity_ = w;
        return;
    }
    if (isKinematic) return;
    b->setAngularVelocity(phys::ToBt(w) * b->getAngularFactor());
    b->activate(true);
}

Vector3 Rigidbody::centerOfMass() const {
    if (!rec_) return automaticCenterOfMass_ ? Vector3() : customCenterOfMass_;
    // Flush runs before the record is read, and rec_ is tested again afterwards instead of being
    // assumed unchanged.
    PhysicsSystem::Of(*this).world().Flush();
    return rec_ ? phys::FromBt(rec_->principal.getOrigin()) : customCenterOfMass_;
}

void Rigidbody::setCenterOfMass(Vector3 c) {
    // Only the fields change here. ResetCenterOfMass flips the flag back but leaves this value
    // stored.
    customCenterOfMass_ = c;
    automaticCenterOfMass_ = false;
}

void Rigidbody::ResetCenterOfMass() { automaticCenterOfMass_ = true; }

Vector3 Rigidbody::worldCenterOfMass() const {
    return transform()->position() + transform()->rotation() * centerOfMass();
}

Vector3 Rigidbody::inertiaTensor() const {
    if (!rec_) return Vector3::one * mass;
    PhysicsSystem::Of(*this).world().Flush();
    // The record keeps inertia per unit of mass, so a new mass shows here at once: a unit inertia
    // of 0.4 with mass 5 reads 2.
    return rec_ ? phys::FromBt(rec_->unitInertia) * mass : Vector3::one * mass;
}

Vector3 Rigidbody::position() const {
    return rec_ ? phys::FromBt(rec_->objectPose().getOrigin()) : transform()->position();
}

Quaternion Rigidbody::rotation() const {
    return rec_ ? phys::FromBt(rec_->objectPose().getRotation()) : transform()->rotation();
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    btRigidBody* b = live(*this);
    if (!b || isKinematic) return;
    btVector3 f = phys::ToBt(force);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(f); break;
        // Bullet divides force by mass, so multiplying first cancels it: acceleration 2 on mass 4
        // is applied as force 8.
        case ForceMode::Acceleration: b->applyCentralForce(f * mass); break;
        case ForceMode::Impulse: b->applyCentralImpulse(f); break;
        // Writes the velocity directly, so the linear factor has to be applied by hand; Bullet's
        // force and impulse calls apply it themselves.
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor()); break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(transform()->TransformDirection(force), mode); }

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    btRigidBody* b = live(*this);
    if (!b || isKinematic) return;
    btVector3 t = phys::ToBt(torque);
    switch (mode) {
        case ForceMode::Force: b->applyTorque(t); break;
        // Inverting the world inverse inertia gives the inertia itself, and inertia times angular
        // acceleration is the torque that produces it.
        case ForceMode::Acceleration: b->applyTorque(b->getInvInertiaTensorWorld().inverse() * t); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor()); break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) { AddTorque(transform()->TransformDirection(torque), mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    btRigidBody* b = live(*this);
    if (!b || isKinematic) return;
    // Bullet wants the point as an offset from the centre of mass in world axes, not as a world
    // position.
    btVector3 f = phys::ToBt(force), arm = phys::ToBt(position) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: b->applyForce(f, arm); break;
        case ForceMode::Acceleration: b->applyForce(f * mass, arm); break;
        case ForceMode::Impulse: b->applyImpulse(f, arm); break;
        // An impulse of mass times velocity changes the centre's speed by exactly f: 3 on mass 2
        // is impulse 6, which gives 3 again. The arm adds spin on top.
        case ForceMode::VelocityChange: b->applyImpulse(f * mass, arm); break;
    }
    b->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    btRigidBody* b = live(*this);
    if (!b) return pendingVelocity_;
    // Adds spin cross arm to the linear velocity: spin (0, 0, 2) at arm (1, 0, 0) contributes (0,
    // 2, 0).
    return phys::FromBt(b->getVelocityInLocalPoint(phys::ToBt(worldPoint) - b->getCenterOfMassPosition()));
}

Vector3 Rigidbody::GetRelativePointVelocity(Vector3 localPoint) const {
    return GetPointVelocity(transform()->TransformPoint(localPoint));
}

void Rigidbody::MovePosition(Vector3 p) {
    if (!rec_) {
        transform()->setPosition(p);
        return;
    }
    // Only a request is left in the record; a second call before it is consumed replaces the
    // target. Rotation has its own flag, so either can be moved alone.
    rec_->movePosition = true;
    rec_->movePositionTarget = p;
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (!rec_) {
        transform()->setRotation(q);
        return;
    }
    rec_->moveRotation = true;
    rec_->moveRotationTarget = q.normalized();
}

void Rigidbody::Sleep() {
    btRigidBody* b = live(*this);
    if (!b) return;
    // Both velocities are cleared first, so the body does not resume its old motion when woken.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = live(*this)) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = live(*this);
    // Bullet's intermediate state of wanting to deactivate still counts as awake, and so does
    // having no body.
    return b && b->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace th
