#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/physics/Collision.hpp"

class btDispatcher;

namespace th::phys {

class PhysicsWorld;

// Contacts of each step, by collider pair: collected from Bullet's manifolds
// after the step, compared with the pairs of the step before, and sent as
// enter, stay and exit. Game code is only ever called from Dispatch and
// ColliderGone, never from inside Bullet.
class ContactTracker {
public:
    void Collect(PhysicsWorld& world, btDispatcher& dispatcher);
    void Dispatch();
    // A collider switched off or destroyed: its pairs end now, and the other
    // sides (and its own object, if still live) hear the exit.
    void ColliderGone(Collider& c);
    size_t pairCount() const { return previous_.size(); }

private:
    struct Point {
        Vector3 point;
        Vector3 normal;  // towards collider a
        float separation = 0;
        float impulse = 0;
    };
    struct Pair {
        uint64_t key = 0;  // the two instance ids, lower first
        Ref<Collider> a, b;  // a has the lower instance id
        bool trigger = false;
        bool gone = false;  // ended early by ColliderGone
        Vector3 velocityA, velocityB;
        std::vector<Point> points;
    };
    enum class Phase { Enter, Stay, Exit };

    static const Pair* Find(const std::vector<Pair>& sorted, uint64_t key);
    static void Send(Phase phase, const Pair& p);
    static void SendTo(Phase phase, const Pair& p, bool fromA);

    std::vector<Pair> previous_;  // the pairs of the last step, sorted by key
    std::vector<Pair> current_;   // being collected; during Dispatch, the pairs that ended
    std::unordered_map<uint64_t, size_t> index_;
};

}  // namespace th::phys
