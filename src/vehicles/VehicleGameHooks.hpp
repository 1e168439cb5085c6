#pragma once
// The game's changes to the vehicle package: whom the cameras follow and how
// far behind, the camera views, grip in rain and mud, wheels sinking into mud,
// the mud spray with its sound and screen splash, righting a tipped vehicle
// at a reset point, collision damage, and when a trailer follows the player.
// They read the game scene's GameManager and do nothing that needs it when
// there is none (the menu's showroom).
#include <string_view>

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

// Fills the package's hook slots; the game's start-up (StartGame) does it.
void InstallVehicleGameHooks();

struct ChaseSettings {
    float distance = 0;
    float height = 0;
    float heightOffset = 0;
};
// The chase camera's settings for a vehicle object's name; false for a
// vehicle the table does not know (its own VehicleCameraConfig, if any, then counts).
bool ChaseSettingsFor(std::string_view vehicleName, ChaseSettings& out);

namespace game_hooks {
void WheelGrip(VehicleWheel& wheel, WheelFrictionCurve& forward, WheelFrictionCurve& sideways);
void WheelPose(VehicleWheel& wheel, const WheelHit* hit, Vector3& position, Quaternion& rotation);
void MudEffects(VehicleController& car);
void ResetCheck(VehicleController& car, float dt);
void CollisionDamage(VehicleController& car, const Collision& c);
VehicleController* TrailerLeader(TowedTrailer& trailer);
bool TrailerFollows(TowedTrailer& trailer);
void ChaseCameraStart(ChaseCamera& camera);
void CameraManagerStart(CameraManager& manager);
}  // namespace game_hooks

}  // namespace th
