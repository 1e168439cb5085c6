#pragma once
#include <btBulletDynamicsCommon.h>

#include <vector>

#include "platform/physics/ConfigurableJoint.hpp"

namespace th::phys {

// The joint's fields as numbers, to notice changes; the first
// kPlacementValues of them place the joint (anchors and axes).
std::vector<float> JointConfigOf(const ConfigurableJoint& j);
constexpr size_t kPlacementValues = 13;

// The joint's frame (anchor and axes) in its object's unscaled frame.
btTransform JointFrame(const ConfigurableJoint& j);

// Limits, springs and bounce of the six axes.
void ConfigureConstraint(const ConfigurableJoint& j, btGeneric6DofSpring2Constraint& c, float dt);

}  // namespace th::phys
