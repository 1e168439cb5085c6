#pragma once
#include <string>
#include <vector>

#include "engine/loop/MonoBehaviour.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Layers.hpp"

namespace th {

// How a vehicle likes to be followed: on the vehicle's root object.
class VehicleCameraConfig : public MonoBehaviour {
    TH_COMPONENT(VehicleCameraConfig, MonoBehaviour)
    float distance = 12;     // m behind
    float height = 6;        // m above
    float heightOffset = 2;  // m above the vehicle's origin that the camera looks at

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("distance", distance);
        v.field("height", height);
        v.field("heightOffset", heightOffset);
    }
};

// Follows a vehicle from behind and above, easing into its heading and
// height so bumps and turns do not shake the view, and never sinking into
// the ground behind it. A sphere swept out from the vehicle finds what
// stands between it and the camera's place: the camera pulls in before it
// at once and eases back out once the way is clear; with no room between the
// vehicle and the obstacle it looks down from above the roof.
class ChaseCamera : public MonoBehaviour {
    TH_COMPONENT(ChaseCamera, MonoBehaviour)
    Ref<Transform> target;
    float distance = 12;        // m behind the target
    float height = 6;           // m above it
    float heightOffset = 2;     // m above the target's origin, the point looked at
    float rotationDamping = 2.5f;  // 1/s: how fast the camera swings round behind
    float heightDamping = 2;       // 1/s
    float groundClearance = 1;     // m the camera keeps above the ground under it
    LayerMask groundMask = 1 | (1 << 8);  // Default and Terrain
    LayerMask obstacleMask = LayerMask::GetMask({"Default", "Vehicle", "TrafficCar", "Props", "Trees"});
    float obstacleRadius = 0.4f;  // m: the camera keeps this clear of what it passes
    float pullOutRate = 1.2f;     // 1/s: how fast it eases back out
    // Run time.
    Ref<Rigidbody> targetBody;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("target", target);
        v.field("distance", distance);
        v.field("height", height);
        v.field("heightOffset", heightOffset);
        v.field("rotationDamping", rotationDamping);
        v.field("heightDamping", heightDamping);
        v.field("groundClearance", groundClearance);
        v.field("groundMask", groundMask);
        v.field("obstacleMask", obstacleMask);
        v.field("obstacleRadius", obstacleRadius);
        v.field("pullOutRate", pullOutRate);
        v.field("targetBody", targetBody);
        v.method("SnapToTarget", &ChaseCamera::SnapToTarget);
    }

    // Takes the target's VehicleCameraConfig, if it has one, and its body.
    void TakeTargetSettings();
    // Puts the camera where it is heading for, at once.
    void SnapToTarget();

    void Start() override;
    void LateUpdate() override;

    // The share of the way out to its place that the camera is allowed (1: all of it).
    float reach() const { return reach_; }

private:
    void Follow(float rotationT, float heightT, float outT);
    // Where the camera may stand on the way from `from` out to `to`.
    Vector3 KeepClear(Vector3 from, Vector3 to, float outT);
    Bounds TargetBounds() const;
    float yaw_ = 0;
    float y_ = 0;
    float reach_ = 1;
    bool placed_ = false;
};

// Circles a target at a distance, turned by dragging a finger or the mouse
// across the screen (not on the interface).
class OrbitCamera : public MonoBehaviour {
    TH_COMPONENT(OrbitCamera, MonoBehaviour)
    Ref<Transform> target;
    float distance = 14;
    float heightOffset = 1.5f;  // m above the target's origin, the point circled
    float xSpeed = 0.3f;        // deg per pixel dragged across
    float ySpeed = 0.2f;        // deg per pixel dragged up
    float yMinLimit = 5;        // deg of elevation
    float yMaxLimit = 75;
    float swingOnStart = 0;  // deg round the target from the camera's heading as it takes over
    // Run time.
    float x = 0;
    float y = 20;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("target", target);
        v.field("distance", distance);
        v.field("heightOffset", heightOffset);
        v.field("xSpeed", xSpeed);
        v.field("ySpeed", ySpeed);
        v.field("yMinLimit", yMinLimit);
        v.field("yMaxLimit", yMaxLimit);
        v.field("swingOnStart", swingOnStart);
        v.field("x", x);
        v.field("y", y);
    }

    void OnEnable() override;
    void LateUpdate() override;

private:
    Vector2 lastPointer_;
    bool dragging_ = false;
};

// Switches the main camera between ten views, in turn on the camera button
// (the key C, the gamepad's back button, or NextCamera from an on-screen
// button): 0 chase, 1 orbit, 2 a fixed roadside camera, 3 the wheel-camera
// marker of the vehicle, 4 the fourth-view mounts, 7 the cab mounts, 8 the
// overhead mounts, 9 the wheel mounts; 5 and 6 are free for a game's own.
// Views that are switched off in enabledCams, or that the vehicle lacks,
// are passed over. The mount lists hold mounts of every vehicle in the
// scene; a view uses the first active one on the followed vehicle.
class CameraManager : public MonoBehaviour {
    TH_COMPONENT(CameraManager, MonoBehaviour)
    static constexpr int kModes = 10;
    Ref<Transform> target;
    std::vector<bool> enabledCams = std::vector<bool>(kModes, true);
    std::vector<Ref<Transform>> overheadMounts;
    std::vector<Ref<Transform>> wheelMounts;
    std::vector<Ref<Transform>> cabMounts;
    std::vector<Ref<Transform>> fourthViewMounts;
    bool useOrbitCamera = true;
    bool useFixedCamera = false;
    std::string wheelCameraMarker = "WheelCamera";  // the marker's name in a vehicle's hierarchy
    std::string cameraButton = "Camera";
    float mountedFieldOfView = 60;
    LayerMask hiddenFromCab;  // layers the cab view does not draw (the glass in front of it)
    // Run time.
    int cameraChangeCount = 0;  // the current view
    Ref<Transform> currentOverheadMount;
    Ref<Transform> currentWheelMount;
    Ref<Transform> currentCabMount;
    Ref<Transform> currentFourthViewMount;
    Ref<ChaseCamera> chaseCamera;
    Ref<OrbitCamera> orbitCamera;
    Ref<Transform> wheelMarker;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("target", target);
        v.field("enabledCams", enabledCams);
        v.field("overheadMounts", overheadMounts);
        v.field("wheelMounts", wheelMounts);
        v.field("cabMounts", cabMounts);
        v.field("fourthViewMounts", fourthViewMounts);
        v.field("useOrbitCamera", useOrbitCamera);
        v.field("useFixedCamera", useFixedCamera);
        v.field("wheelCameraMarker", wheelCameraMarker);
        v.field("cameraButton", cameraButton);
        v.field("mountedFieldOfView", mountedFieldOfView);
        v.field("hiddenFromCab", hiddenFromCab);
        v.field("cameraChangeCount", cameraChangeCount);
        v.field("currentOverheadMount", currentOverheadMount);
        v.field("currentWheelMount", currentWheelMount);
        v.field("currentCabMount", currentCabMount);
        v.field("currentFourthViewMount", currentFourthViewMount);
        v.field("chaseCamera", chaseCamera);
        v.field("orbitCamera", orbitCamera);
        v.field("wheelMarker", wheelMarker);
        v.method("NextCamera", &CameraManager::NextCamera);
    }

    void NextCamera();

    // The package's start and next camera, and the pieces they are made of.
    void DefaultStart();
    void DefaultNextCamera();
    // Switches to a view; false when it is not available (then nothing changes).
    bool ApplyMode(int mode);
    // The next view after the current one (wrapping from 9 to 0) whose flag is set.
    int NextEnabledMode(int mode) const;
    void UseChase();
    void UseOrbit();
    void UseFixed();
    // The camera rides on the mount, looking along it.
    void AttachTo(Transform* mount);
    void Detach();
    // The first active mount of a list on the followed vehicle.
    Transform* MountOnTarget(const std::vector<Ref<Transform>>& mounts) const;
    bool fixedTracking() const { return fixedTracking_; }
    void StopFixedTracking() { fixedTracking_ = false; }

    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    void PlaceFixed();
    bool ApplyView(int mode);
    // Draws all but the cab's hidden layers, or everything it drew before.
    void ShowCabLayers(bool inCab);
    bool fixedTracking_ = false;
    bool cabLayersHidden_ = false;
    int drawnLayers_ = 0;  // the camera's culling mask outside the cab view
};

}  // namespace th
