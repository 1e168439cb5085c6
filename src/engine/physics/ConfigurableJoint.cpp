/*
 * Keeps the joint in the physics world while it is enabled, and first gives its object a Rigidbody
 * if it has none.
 */
#include "engine/physics/ConfigurableJoint.hpp"

#include "engine/physics/internal/PhysicsSystem.hpp"
#include "engine/physics/internal/PhysicsWorld.hpp"

namespace th {

TH_REGISTER(ConfigurableJoint)

void ConfigurableJoint::Awake() {
    if (!GetComponent<Rigidbody>()) gameObject()->AddComponent<Rigidbody>();
}

void ConfigurableJoint::OnEnable() { PhysicsSystem::Of(*this).world().AddJoint(*this); }

void ConfigurableJoint::OnDisable() {
    // Without a record there is nothing to take out.
    if (rec_) PhysicsSystem::Of(*this).world().RemoveJoint(*this);
}

}  // namespace th
