/*
 * Tells the player's colliders from others and records those inside a volume by instance id, so
 * that only the first one in and the last one out are reported.
 */
#include "tasks/PlayerContact.hpp"

#include <algorithm>

#include "engine/physics/Physics.hpp"

namespace th {

bool IsPlayer(const Collider& other) {
    if (other.gameObject()->CompareTag("Player")) return true;
    Rigidbody* body = other.attachedRigidbody();
    return body && body->gameObject()->CompareTag("Player");
}

bool PlayerPresence::Enter(const Collider& other) {
    if (!IsPlayer(other)) return false;
    int id = other.GetInstanceID();
    if (std::find(inside_.begin(), inside_.end(), id) != inside_.end()) return false;
    inside_.push_back(id);
    // For colliders 7 and 9, entering gives true, then false.
    return inside_.size() == 1;
}

bool PlayerPresence::Exit(const Collider& other) {
    // No tag test is needed, since a collider that Enter did not record is not found.
    auto it = std::find(inside_.begin(), inside_.end(), other.GetInstanceID());
    if (it == inside_.end()) return false;
    inside_.erase(it);
    return inside_.empty();
}

}  // namespace th
