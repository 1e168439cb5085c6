#pragma once
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

namespace th {
class Collider;
}

namespace th::phys {

// Whether colliders on these layers may touch, from the layer matrix.
bool LayersCollide(int a, int b);
bool LayersCollide(const Collider& a, const Collider& b);
// Moves on whenever the matrix changes, so worlds can refilter their pairs.
uint64_t LayerMatrixVersion();

// Decides which Bullet objects may pair up: never parts of one body, never two
// static things, solids only with a moving body, and the layer matrix.
std::unique_ptr<btOverlapFilterCallback> MakePairFilter();
// Per-child layer filtering inside bodies and per-collider materials; set once.
void InstallBulletCallbacks();

}  // namespace th::phys
