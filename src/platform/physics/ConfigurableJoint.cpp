/*
 * Keeps a joint in the physics world while it is enabled, and gives its object a Rigidbody on
 * waking if there is none.
 */
#include "platform/physics/ConfigurableJoint.hpp"

#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/internal/PhysicsWorld.hpp"

namespace th {

TH_REGISTER(ConfigurableJoint)

void ConfigurableJoint::Awake() {
    if (!GetComponent<Rigidbody>()) gameObject()->AddComponent<Rigidbody>();
}

void ConfigurableJoint::OnEnable() { PhysicsSystem::Of(*this).world().AddJoint(*this); }

void ConfigurableJoint::OnDisable() {
    // Nothing is removed when rec_ is empty.
    if (rec_) PhysicsSystem::Of(*this).world().RemoveJoint(*this);
}

}  // namespace th
