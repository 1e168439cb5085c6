// The chase camera follows the player's vehicle at that vehicle's distance,
// and the camera views start from the player state's vehicle. The camera
// button itself is the package's: it passes over views 5 and 6, which show
// nothing of their own, so every press shows something new.
#include <array>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/vehicle/Vehicle.hpp"
#include "vehicles/VehicleGameHooks.hpp"

namespace th {

namespace {
struct NamedChase {
    std::string_view name;
    ChaseSettings settings;
};
// First match wins: the tractor's name contains the logging truck's.
constexpr std::array<NamedChase, 7> kChase{{
    {"Kirovets", {15, 10.44f, 3.53f}},
    {"PlayerUAZ", {8.89f, 2.5f, 0.67f}},
    {"PlayerFuelTruck", {15, 11.34f, 3.38f}},
    {"PlayerLoggingTrucktor", {10, 7, 2}},
    {"PlayerLoggingTruck", {14, 8.87f, 3.16f}},
    {"PlayerMAZLoggingTruck", {15, 10, 3.3f}},
    {"PlayerTowTruck", {16, 8, 4.2f}},
}};

}  // namespace

bool ChaseSettingsFor(std::string_view vehicleName, ChaseSettings& out) {
    for (const NamedChase& c : kChase)
        if (vehicleName.find(c.name) != std::string_view::npos) {
            out = c.settings;
            return true;
        }
    return false;
}

namespace game_hooks {

void ChaseCameraStart(ChaseCamera& camera) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) {
        camera.TakeTargetSettings();
        return;
    }
    Transform* target = gm->playerTransform.get();
    if (!target) return;
    camera.target = target;
    camera.targetBody = BodyAbove(target);
    if (auto* manager = camera.GetComponent<CameraManager>()) manager->target = target;
    ChaseSettings s;
    if (ChaseSettingsFor(target->gameObject()->name(), s)) {
        camera.distance = s.distance;
        camera.height = s.height;
        camera.heightOffset = s.heightOffset;
    } else if (auto* config = target->gameObject()->GetComponent<VehicleCameraConfig>()) {
        camera.distance = config->distance;
        camera.height = config->height;
        camera.heightOffset = config->heightOffset;
    }
}

void CameraManagerStart(CameraManager& m) {
    auto current = [](const std::vector<Ref<Transform>>& mounts) {
        size_t i = static_cast<size_t>(std::max(0, PlayerData::currentCar));
        return i < mounts.size() ? mounts[i] : Ref<Transform>();
    };
    m.currentOverheadMount = current(m.overheadMounts);
    m.currentWheelMount = current(m.wheelMounts);
    m.currentCabMount = current(m.cabMounts);
    m.currentFourthViewMount = current(m.fourthViewMounts);
    m.cameraChangeCount = 0;
    m.chaseCamera = m.GetComponent<ChaseCamera>();
    if (m.chaseCamera) m.target = m.chaseCamera->target;
    m.orbitCamera = m.GetComponent<OrbitCamera>();
    if (!m.orbitCamera) {
        m.orbitCamera = m.gameObject()->AddComponent<OrbitCamera>();
        m.orbitCamera->setEnabled(false);
    }
}

}  // namespace game_hooks
}  // namespace th
