#pragma once
#include "engine/physics/Physics.hpp"

namespace th::phys {

class PhysicsWorld;
struct BodyRec;

struct QueryFilter {
    int layerMask = Physics::DefaultRaycastLayers;
    bool hitTriggers = true;
    const BodyRec* ignoreBody = nullptr;  // skip this body's own colliders
    int collisionLayer = -1;              // also skip layers this one ignores in the layer matrix
    bool Accepts(const Collider& c) const;
};

bool HitsTriggers(QueryTriggerInteraction q);
// The nearest accepted hit along a ray of length maxDistance.
bool RayClosest(PhysicsWorld& world, Vector3 origin, Vector3 direction, float maxDistance, const QueryFilter& filter,
                RaycastHit& hit);

}  // namespace th::phys
