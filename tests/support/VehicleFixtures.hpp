#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/vehicle/Vehicle.hpp"
#include "support/TestWorld.hpp"

namespace th::test {

constexpr double kStep = 0.02;  // a frame is one physics step

inline void Steps(TestWorld& w, int n) { w.Step(n, kStep); }
inline void Seconds(TestWorld& w, double s) { Steps(w, static_cast<int>(s / kStep + 0.5)); }

// A test may fill the package's hook slots: they are put back as they were
// after it, so the next test sees the package's own behaviour.
class HooksRestored {
public:
    HooksRestored() : saved_(Snapshot()) {}
    ~HooksRestored() { Restore(saved_); }

private:
    struct Saved {
        decltype(VehicleHooks::afterWheelFriction) afterWheelFriction;
        decltype(VehicleHooks::wheelPose) wheelPose;
        decltype(VehicleHooks::afterExhaust) afterExhaust;
        decltype(VehicleHooks::resetCheck) resetCheck;
        decltype(VehicleHooks::collision) collision;
        decltype(VehicleHooks::trailerLeader) trailerLeader;
        decltype(VehicleHooks::trailerFollows) trailerFollows;
        decltype(VehicleHooks::chaseCameraStart) chaseCameraStart;
        decltype(VehicleHooks::cameraManagerStart) cameraManagerStart;
        decltype(VehicleHooks::nextCamera) nextCamera;
    };
    static Saved Snapshot() {
        using H = VehicleHooks;
        return {H::afterWheelFriction, H::wheelPose, H::afterExhaust, H::resetCheck, H::collision, H::trailerLeader,
                H::trailerFollows, H::chaseCameraStart, H::cameraManagerStart, H::nextCamera};
    }
    static void Restore(const Saved& s) {
        using H = VehicleHooks;
        H::afterWheelFriction = s.afterWheelFriction;
        H::wheelPose = s.wheelPose;
        H::afterExhaust = s.afterExhaust;
        H::resetCheck = s.resetCheck;
        H::collision = s.collision;
        H::trailerLeader = s.trailerLeader;
        H::trailerFollows = s.trailerFollows;
        H::chaseCameraStart = s.chaseCameraStart;
        H::cameraManagerStart = s.cameraManagerStart;
        H::nextCamera = s.nextCamera;
    }
    Saved saved_;
};

// A world with flat ground (or a slope) and a vehicle prefab on it.
struct Drive {
    TestWorld w;
    HooksRestored hooks;
    GameObject* vehicle = nullptr;
    VehicleController* car = nullptr;

    // Ground: a 2 km square at y = 0 of an ordinary material unless told. A
    // mesh, because rays against a box this big come back centimetres off.
    GameObject* Ground(float friction = 0.6f, const std::string& layer = "Default");
    // A ramp rising ahead (+z) at `degrees`, its foot at z = 0.
    GameObject* Ramp(float degrees, float length = 120);
    VehicleController* Spawn(const std::string& prefab, Vector3 at = {}, Quaternion rotation = Quaternion::identity);
    // Lets the suspension settle with the engine idling.
    void Settle(double seconds = 1.5) { Seconds(w, seconds); }

    void Throttle(float v) { Input::SetVirtualAxis(car->input.throttleAxis, v); }
    void Steer(float v) { Input::SetVirtualAxis(car->input.steerAxis, v); }
    Vector3 position() const { return vehicle->transform()->position(); }
    float upright() const { return Vector3::Dot(vehicle->transform()->up(), Vector3::up); }
    // Steps until the vehicle's speed passes `kmh` (true) or `seconds` run out.
    bool RunUntilSpeed(float kmh, double seconds, double* took = nullptr);
};

}  // namespace th::test
