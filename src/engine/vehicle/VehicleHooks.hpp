#pragma once
#include <functional>

#include "engine/math/Math.hpp"

namespace th {

class VehicleController;
class VehicleWheel;
class TowedTrailer;
class ChaseCamera;
class CameraManager;
struct Collision;
struct WheelHit;
struct WheelFrictionCurve;

// Places where a game changes what the vehicle package does. An empty slot
// keeps the package's own behaviour; a filled one runs instead of it (or,
// for the "after" slots, after it). Set them once at start-up.
struct VehicleHooks {
    // Each physics step, after a wheel's grip has been set from the ground's
    // material and before it reaches the wheel collider.
    static inline std::function<void(VehicleWheel&, WheelFrictionCurve& forward, WheelFrictionCurve& sideways)>
        afterWheelFriction;
    // Where a wheel's mesh goes: the wheel, its ground hit (null in the air)
    // and the pose the package chose, which the hook may change.
    static inline std::function<void(VehicleWheel&, const WheelHit* hit, Vector3& position, Quaternion& rotation)>
        wheelPose;
    // Each physics step, after the exhaust and mud emitters are handled.
    static inline std::function<void(VehicleController&)> afterExhaust;
    // Replaces the righting of a tipped vehicle. Runs with the controller's
    // frame work while it takes input; dt is one frame's time.
    static inline std::function<void(VehicleController&, float dt)> resetCheck;
    // Replaces the response to a hit at or above the minimum collision force
    // (the package plays the crash and dents the body: CrashEffects()).
    static inline std::function<void(VehicleController&, const Collision&)> collision;
    // Replaces the choice of the controller a trailer follows, when it starts.
    static inline std::function<VehicleController*(TowedTrailer&)> trailerLeader;
    // Whether a trailer follows its leader this frame and physics step
    // (turns its wheels, takes its gas and brakes).
    static inline std::function<bool(TowedTrailer&)> trailerFollows;
    // Replaces the chase camera's start (the package keeps its own target
    // and settings, or takes the target's VehicleCameraConfig).
    static inline std::function<void(ChaseCamera&)> chaseCameraStart;
    // Replace the camera manager's start and its next camera.
    static inline std::function<void(CameraManager&)> cameraManagerStart;
    static inline std::function<void(CameraManager&)> nextCamera;

    // Empties every slot.
    static void Clear() {
        afterWheelFriction = nullptr;
        wheelPose = nullptr;
        afterExhaust = nullptr;
        resetCheck = nullptr;
        collision = nullptr;
        trailerLeader = nullptr;
        trailerFollows = nullptr;
        chaseCameraStart = nullptr;
        cameraManagerStart = nullptr;
        nextCamera = nullptr;
    }
};

}  // namespace th
