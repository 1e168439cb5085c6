/*
 * Copies a Rigidbody's fields into a plain BodySettings value and writes such a value onto a
 * Bullet body. SettingsOf takes the snapshot, with the step length and global gravity added, and
 * ApplyToBody works from it without touching the component. An earlier snapshot, if passed, shows
 * whether the kinematic state flipped and causes the body to be woken.
 */
#include "engine/physics/internal/BodySettings.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.hpp"
#include "engine/physics/internal/BulletMath.hpp"

namespace th::phys {

namespace {
// Bullet damps by (1 - d)^dt each step; drag is v' = v / (1 + drag * dt).
btScalar dampingFor(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    // With drag 1 and dt 0.02, d = 1 - 1.02^-50, about 0.63; Bullet's (1 - d)^0.02 then gives back
    // 1 / 1.02 per step.
    return std::clamp<btScalar>(1 - std::pow(1 + drag * dt, -1.0f / dt), 0, 1);
}

btVector3 freeAxes(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
    return btVector3(HasFlag(c, x) ? 0 : 1, HasFlag(c, y) ? 0 : 1, HasFlag(c, z) ? 0 : 1);
}
}  // namespace

BodySettings SettingsOf(const Rigidbody& rb, float dt) {
    BodySettings s;
    s.mass = rb.mass;
    s.drag = rb.drag;
    s.angularDrag = rb.angularDrag;
    s.sleepThreshold = rb.sleepThreshold;
    s.dt = dt;
    s.useGravity = rb.useGravity;
    s.isKinematic = rb.isKinematic;
    s.detectCollisions = rb.detectCollisions;
    s.frictionAnchors = rb.frictionAnchors;
    s.automaticCenterOfMass = rb.automaticCenterOfMass();
    s.centerOfMass = rb.automaticCenterOfMass() ? Vector3() : rb.customCenterOfMass();
    s.constraints = rb.constraints;
    s.collisionDetectionMode = rb.collisionDetectionMode;
    s.gravity = Physics::gravity;
    return s;
}

void ApplyToBody(btRigidBody& body, const BodySettings& s, const BodySettings* before, const btVector3& unitInertia,
                 btScalar minExtent) {
    int flags = body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (s.isKinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        // Not "static": a kinematic body may sleep and wake like a dynamic one.
        flags = (flags | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT;
    } else {
        // Bullet takes zero mass to mean immovable, so a dynamic body keeps a tiny positive one.
        btScalar mass = std::max(s.mass, 1e-7f);
        body.setMassProps(mass, unitInertia * mass);
        flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    }
    if (s.frictionAnchors) flags |= btCollisionObject::CF_HAS_FRICTION_ANCHOR;
    else flags &= ~btCollisionObject::CF_HAS_FRICTION_ANCHOR;
    // Must follow setMassProps, which changes the static flag itself.
    body.setCollisionFlags(flags);
    body.updateInertiaTensor();
    if (before && s.isKinematic != before->isKinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setInterpolationWorldTransform(body.getWorldTransform());
    }

    // Keeps the world from replacing the gravity set on this body.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(s.useGravity && !s.isKinematic ? ToBt(s.gravity) : btVector3(0, 0, 0));
    body.setDamping(dampingFor(s.drag, s.dt), dampingFor(s.angularDrag, s.dt));

    using C = RigidbodyConstraints;
    btVector3 lf = freeAxes(s.constraints, C::FreezePositionX, C::FreezePositionY, C::FreezePositionZ);
    btVector3 af = freeAxes(s.constraints, C::FreezeRotationX, C::FreezeRotationY, C::FreezeRotationZ);
    body.setLinearFactor(lf);
    body.setAngularFactor(af);
    // The factors only mask later impulses, so speed already held along a frozen axis is removed
    // here: with Y frozen, (3, -2, 1) becomes (3, 0, 1).
    body.setLinearVelocity(body.getLinearVelocity() * lf);
    body.setAngularVelocity(body.getAngularVelocity() * af);

    if (s.collisionDetectionMode == CollisionDetectionMode::Discrete) {
        // Zero turns the sweep off, so the swept radius can stay as it was.
        body.setCcdMotionThreshold(0);
    } else {
        body.setCcdMotionThreshold(minExtent * 0.5);
        body.setCcdSweptSphereRadius(minExtent * 0.4);
    }
    // Energy per kilogram below which the body may sleep, as a speed.
    btScalar sleep = std::sqrt(2 * std::max(0.0f, s.sleepThreshold));
    // From v = sqrt(2E), a threshold of 0.005 gives 0.1, used for both linear and angular speed.
    body.setSleepingThresholds(sleep, sleep);
    if (before) body.activate(true);
}

}  // namespace th::phys
