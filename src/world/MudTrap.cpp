/*
 * Slows heavy vehicles inside a trigger volume. Stay callbacks gather each body once in inside_,
 * however many colliders it has. The next FixedUpdate moves that list to held_, brakes its bodies
 * and leaves it for Holds.
 */
#include "world/MudTrap.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.hpp"
#include "engine/vehicle/VehicleController.hpp"

namespace th {

void MudTrap::OnTriggerStay(Collider& other) {
    Rigidbody* b = other.attachedRigidbody();
    if (!b || b->isKinematic || b->mass < minMass || !b->GetComponent<VehicleController>()) return;
    for (auto& r : inside_)
        if (r.get() == b) return;
    inside_.push_back(b);
}

// Like friction, it slows what moves and never pushes what stands.
void MudTrap::FixedUpdate() {
    held_ = std::move(inside_);
    inside_.clear();
    float most = hold * Time::deltaTime();
    for (auto& r : held_) {
        Rigidbody* b = r.get();
        if (!b) continue;
        Vector3 v = b->velocity();
        float ground = std::sqrt(v.x * v.x + v.z * v.z);
        if (ground <= 0) continue;
        // With hold 6 and a 0.02 s step, most is 0.12: 3 m/s keeps a factor of 0.96, and 0.1 m/s
        // drops to zero.
        float keep = std::max(0.0f, ground - most) / ground;
        b->setVelocity({v.x * keep, v.y, v.z * keep});
    }
}

bool MudTrap::Holds(const Rigidbody* body) const {
    return std::any_of(held_.begin(), held_.end(), [&](const Ref<Rigidbody>& r) { return r.get() == body; });
}

TH_REGISTER(MudTrap)

}  // namespace th
