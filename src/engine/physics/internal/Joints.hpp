#pragma once
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/ConfigurableJoint.hpp"

namespace th::phys {

struct BodyRec;
struct JointRec;

// The joint's fields as numbers, to notice changes; the first
// kPlacementValues of them place the joint (anchors and axes).
std::vector<float> JointConfigOf(const ConfigurableJoint& j);
constexpr size_t kPlacementValues = 13;

// Joining: the bodies' present relative pose becomes the joint's rest pose,
// against `far` (null: the world). Fills the connected anchor when automatic.
void Join(JointRec& j, Rigidbody* far);

// The Bullet joint between `own` and `far` (null: the world), limits and springs set.
std::unique_ptr<btGeneric6DofSpring2Constraint> MakeConstraint(const JointRec& j, const BodyRec& own, const BodyRec* far,
                                                               float dt);

}  // namespace th::phys
