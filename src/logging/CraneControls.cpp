#include "logging/CraneControls.hpp"

#include "core/GameManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/vehicle/VehicleCameras.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "logging/Modifications.hpp"

namespace th {

namespace {
// The camera manager's fourth view: on a crane vehicle its mount rides on the crane.
constexpr int kCraneView = 4;

CameraManager* Cameras() {
    Camera* cam = Camera::main();
    return cam ? cam->GetComponent<CameraManager>() : nullptr;
}
}  // namespace

void CraneControls::Update() {
    // The key works only while this vehicle's own set is up: other vehicles share the key
    // (the tow truck's tow mode, the logging truck's crane) and the common driving controls.
    GameObject* mode = (inCraneMode ? craneMode : driveMode).get();
    if (mode && mode->activeInHierarchy() && !toggleButton.empty() && Input::GetButtonDown(toggleButton)) Toggle();
}

void CraneControls::Show(bool crane) {
    for (auto& g : driveSet)
        if (g) g->SetActive(!crane);
    for (auto& g : craneSet)
        if (g) g->SetActive(crane);
}

void CraneControls::EnterCraneMode() {
    GameManager* gm = GameManager::instance.get();
    Transform* vehicle = gm ? gm->playerTransform.get() : nullptr;
    if (!vehicle || inCraneMode) return;
    inCraneMode = true;
    Show(true);
    if (auto* vc = vehicle->gameObject()->GetComponent<VehicleController>()) vc->canControl = false;
    if (craneMode)
        if (auto* m = craneMode->GetComponent<CraneMode>()) m->playerCarGO = vehicle->gameObject();
    if (CameraManager* cams = Cameras())
        if (cams->ApplyMode(kCraneView)) cams->cameraChangeCount = kCraneView;
}

void CraneControls::EnterDriveMode() {
    if (!inCraneMode) return;
    inCraneMode = false;
    Show(false);
    GameManager* gm = GameManager::instance.get();
    Transform* vehicle = gm ? gm->playerTransform.get() : nullptr;
    if (vehicle)
        if (auto* vc = vehicle->gameObject()->GetComponent<VehicleController>()) vc->canControl = true;
    if (driveMode)
        if (auto* m = driveMode->GetComponent<DriveMode>()) m->playerCarGO = vehicle ? vehicle->gameObject() : nullptr;
    if (CameraManager* cams = Cameras())
        if (cams->cameraChangeCount == kCraneView && cams->ApplyMode(0)) cams->cameraChangeCount = 0;
}

TH_REGISTER(CraneControls)

}  // namespace th
