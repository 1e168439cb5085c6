#pragma once
#include <vector>

#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/GameObject.hpp"

namespace th {

struct ContactPoint {
    Vector3 point;
    Vector3 normal;        // points from the other collider towards this one
    float separation = 0;  // negative while the shapes overlap
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

// A contact between two colliders, seen from one of them: everything names
// the other side. Sent by the physics after the step in which it happened.
struct Collision {
    Ref<Collider> collider;    // the other collider
    Ref<Rigidbody> rigidbody;  // its body, if any
    Ref<Transform> transform;  // its body's transform, else its own
    Ref<GameObject> gameObject;  // the other collider's object
    // The other side's velocity minus this side's, just before the step.
    Vector3 relativeVelocity;
    Vector3 impulse;  // total impulse the solver applied to this pair in the step
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    ContactPoint GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

}  // namespace th
