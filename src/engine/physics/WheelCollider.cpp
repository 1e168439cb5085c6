/*
 * Evaluates tyre grip curves and answers queries about a wheel from the state WheelSolver last
 * stored in it; nothing here casts rays or applies forces.
 */
#include "engine/physics/WheelCollider.hpp"

#include <cmath>
#include "engine/scene/Transform.hpp"

namespace th {

TH_REGISTER(WheelCollider)

float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::fabs(slip);
    float value;
    // The default curve gives 0.75 at slip 0.6, halfway down. An asymptoteSlip not beyond
    // extremumSlip drops straight to the asymptote, which avoids dividing by zero.
    if (s <= extremumSlip) value = extremumValue;
    else if (s >= asymptoteSlip || asymptoteSlip <= extremumSlip) value = asymptoteValue;
    else value = Mathf::Lerp(extremumValue, asymptoteValue, (s - extremumSlip) / (asymptoteSlip - extremumSlip));
    return std::max(0.0f, value * stiffness);
}

void WheelCollider::DescribeShape(ColliderShape& out) const { out.kind = ColliderShape::Kind::Wheel; }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = *transform();
    // Until a probe or step has measured the travel, the suspension counts as fully extended.
    float travel = hasPose_ ? travel_ : std::max(0.0f, suspensionDistance);
    position = t.TransformPoint(center) - t.up() * travel;
    rotation = t.rotation() * Quaternion::AngleAxis(steerAngle, Vector3::up) * Quaternion::AngleAxis(spinAngle_, Vector3::right);
}

}  // namespace th
