/*
 * Arithmetic on the tuning records: torque share, gear ratio and steering, each worked out from
 * the arguments and the record's own fields.
 */
#include "engine/vehicle/Drivetrain.hpp"

#include <cmath>

namespace th {

float Engine::TorqueShare(float rpm) const {
    if (rpm > maxRpm * 1.02f) return 0;
    if (torqueCurve.empty()) return 1;
    if (rpm <= torqueCurve.front().x) return torqueCurve.front().y;
    for (size_t i = 1; i < torqueCurve.size(); ++i) {
        const Vector2 a = torqueCurve[i - 1], b = torqueCurve[i];
        // At 900 rpm the default curve gives 0.85, halfway between 0.7 and 1. Two points at the
        // same rpm skip the division by zero.
        if (rpm <= b.x) return b.x > a.x ? Mathf::Lerp(a.y, b.y, (rpm - a.x) / (b.x - a.x)) : b.y;
    }
    return torqueCurve.back().y;
}

float Gearbox::Ratio(int gear, bool reverse) const {
    if (reverse) return -std::fabs(reverseRatio) * finalDrive;
    if (ratios.empty()) return finalDrive;
    return ratios[static_cast<size_t>(Mathf::Clamp(gear, 0, gearCount() - 1))] * finalDrive;
}

float Steering::AngleAt(float speedKmh) const {
    float t = highSpeed > 0 ? Mathf::Clamp01(std::fabs(speedKmh) / highSpeed) : 1.0f;
    // By default 35 km/h gives 21.5 degrees.
    return Mathf::Lerp(maxSteerAngle, std::min(maxSteerAngle, highSpeedSteerAngle), t);
}

float DriverInput::TiltSteer(float x) const {
    // Subtracting the dead zone lets steering start from zero at its edge instead of jumping.
    float beyond = std::max(0.0f, std::fabs(x) - tiltDeadZone);
    return Mathf::Clamp(std::copysign(beyond * tiltSensitivity, x), -1.0f, 1.0f);
}

}  // namespace th
