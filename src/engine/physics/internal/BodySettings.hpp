#pragma once
#include <btBulletDynamicsCommon.h>

#include "engine/physics/Rigidbody.hpp"

namespace th::phys {

// The Rigidbody fields as handed to Bullet.
struct BodySettings {
    float mass = 0, drag = 0, angularDrag = 0, sleepThreshold = 0, dt = 0;
    bool useGravity = false, isKinematic = false, detectCollisions = false, automaticCenterOfMass = true,
         frictionAnchors = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    Vector3 centerOfMass, gravity;
    bool operator==(const BodySettings&) const = default;
};

BodySettings SettingsOf(const Rigidbody& rb, float dt);

// Mass, flags, gravity, drag, frozen axes, sweeps and sleep of a Bullet body;
// `before` (null the first time) tells what changed. `unitInertia` is the
// body's inertia at mass 1, `minExtent` its thinnest half size.
void ApplyToBody(btRigidBody& body, const BodySettings& s, const BodySettings* before, const btVector3& unitInertia,
                 btScalar minExtent);

}  // namespace th::phys
