#pragma once
// The value parts a vehicle is tuned with, each read from its prefab with
// units, and the arithmetic that goes with them. No engine state here.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/math/Math.hpp"
#include "engine/scene/Reflect.hpp"

namespace th {

// A diesel or petrol engine. Its torque curve is a share of the
// controller's engineTorque, so that upgrades and low gear scale one figure.
struct Engine {
    TH_RECORD(Engine)
    std::vector<Vector2> torqueCurve{{600, 0.7f}, {1200, 1}, {1800, 0.95f}, {2400, 0.75f}};  // (rpm, share of peak)
    float idleRpm = 650;
    float maxRpm = 2400;          // rpm; the governor cuts fuel above it
    float launchRpm = 1100;       // rpm the engine holds while the clutch slips at full throttle
    float inertia = 2.5f;         // kg m^2 of the flywheel, with the clutch out
    float frictionTorque = 350;   // N m at maxRpm with the throttle shut: the engine brake
    float efficiency = 0.88f;     // share of the torque that reaches the wheels
    float startTime = 1.2f;       // s from the key to a running engine

    template <class V>
    void Reflect(V& v) {
        v.field("torqueCurve", torqueCurve);
        v.field("idleRpm", idleRpm);
        v.field("maxRpm", maxRpm);
        v.field("launchRpm", launchRpm);
        v.field("inertia", inertia);
        v.field("frictionTorque", frictionTorque);
        v.field("efficiency", efficiency);
        v.field("startTime", startTime);
    }

    // Share of peak torque at `rpm` (the curve's ends held flat; 0 past the governor).
    float TorqueShare(float rpm) const;
    // Engine-brake torque at the crankshaft, N m.
    float FrictionAt(float rpm) const { return frictionTorque * Mathf::Clamp01(rpm / std::max(1.0f, maxRpm)); }
};

struct Gearbox {
    TH_RECORD(Gearbox)
    std::vector<float> ratios{3.2f, 2.1f, 1.45f, 1.0f};  // first gear first
    float reverseRatio = 3.4f;
    float finalDrive = 4.7f;
    float shiftTime = 0.4f;      // s without drive while a gear changes
    float upshiftRpm = 2000;     // the automatic box changes up above this rpm
    float downshiftRpm = 1100;   // and down below this one

    template <class V>
    void Reflect(V& v) {
        v.field("ratios", ratios);
        v.field("reverseRatio", reverseRatio);
        v.field("finalDrive", finalDrive);
        v.field("shiftTime", shiftTime);
        v.field("upshiftRpm", upshiftRpm);
        v.field("downshiftRpm", downshiftRpm);
    }

    int gearCount() const { return static_cast<int>(ratios.size()); }
    // Overall ratio from the engine to the wheels, final drive included,
    // negative in reverse. A box without gears is direct drive.
    float Ratio(int gear, bool reverse) const;
};

// How the drive torque is shared between the axles, and whether the driven
// wheels are held to one speed (a locked differential climbs out of mud
// where an open one spins its unloaded wheel).
struct Differential {
    TH_RECORD(Differential)
    float frontShare = 0.5f;  // of the torque to the driven wheels ahead of the centre of mass
    bool locked = false;

    template <class V>
    void Reflect(V& v) {
        v.field("frontShare", frontShare);
        v.field("locked", locked);
    }
};

struct Brakes {
    TH_RECORD(Brakes)
    float frontShare = 0.55f;        // of the braking done by the wheels ahead of the centre of mass
    float handbrakeTorque = 20000;   // N m on each handbrake wheel; also holds a parked vehicle

    template <class V>
    void Reflect(V& v) {
        v.field("frontShare", frontShare);
        v.field("handbrakeTorque", handbrakeTorque);
    }
};

// Heavy vehicles steer less the faster they go, so that a full turn of the
// wheel at speed does not roll them.
struct Steering {
    TH_RECORD(Steering)
    float maxSteerAngle = 35;        // deg at walking pace
    float highSpeedSteerAngle = 8;   // deg at highSpeed and above
    float highSpeed = 70;            // km/h
    float steerRate = 70;            // deg/s the wheels turn at

    template <class V>
    void Reflect(V& v) {
        v.field("maxSteerAngle", maxSteerAngle);
        v.field("highSpeedSteerAngle", highSpeedSteerAngle);
        v.field("highSpeed", highSpeed);
        v.field("steerRate", steerRate);
    }

    float AngleAt(float speedKmh) const;
};

// Where the driver's hands and feet come from: the named throttle and steer
// axes (keys, gamepad, on-screen pedals and joystick), an on-screen steering
// wheel's axis, or the device's tilt.
struct DriverInput {
    TH_RECORD(DriverInput)
    std::string throttleAxis = "Vertical";         // + gas, - brake (and reverse when stopped)
    std::string steerAxis = "Horizontal";
    std::string steeringWheelAxis = "SteeringWheel";
    std::string handbrakeButton = "Brake";
    float tiltSensitivity = 2;   // full lock at half a g of sideways tilt
    float tiltDeadZone = 0.05f;  // g
    float pedalRate = 2.5f;      // pedal travel per second, so keys press gently

    template <class V>
    void Reflect(V& v) {
        v.field("throttleAxis", throttleAxis);
        v.field("steerAxis", steerAxis);
        v.field("steeringWheelAxis", steeringWheelAxis);
        v.field("handbrakeButton", handbrakeButton);
        v.field("tiltSensitivity", tiltSensitivity);
        v.field("tiltDeadZone", tiltDeadZone);
        v.field("pedalRate", pedalRate);
    }

    // Steering from a sideways tilt of `x` g.
    float TiltSteer(float x) const;
};

}  // namespace th
