#pragma once
#include <vector>

namespace th {

class Collider;

// Whether a contact is the player's vehicle: the collider's own object is
// tagged "Player", or the body it belongs to is (a vehicle's colliders sit
// on untagged children of its tagged root).
bool IsPlayer(const Collider& other);

// The player's colliders inside one trigger volume, so that a vehicle made of
// several colliders enters once and leaves once.
class PlayerPresence {
public:
    // True when this contact brings the player in (its first collider).
    bool Enter(const Collider& other);
    // True when this contact takes the player out (its last collider).
    bool Exit(const Collider& other);
    // The volume was switched off: its contacts are gone.
    void Clear() { inside_.clear(); }
    bool inside() const { return !inside_.empty(); }

private:
    std::vector<int> inside_;  // instance ids of the player's colliders
};

}  // namespace th
