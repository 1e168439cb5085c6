#pragma once
#include <btBulletDynamicsCommon.h>

#include <memory>

namespace th::phys {

// Capsules (logs) against terrain, straight from the height samples near the
// capsule's segment: several times cheaper than Bullet's general convex test
// against every triangle under the capsule's box, and one-sided, so a log is
// always pushed up out of the ground.
class CapsuleTerrainContacts {
public:
    explicit CapsuleTerrainContacts(btCollisionDispatcher& dispatcher);
    ~CapsuleTerrainContacts();

private:
    struct Funcs;
    std::unique_ptr<Funcs> funcs_;
};

}  // namespace th::phys
