#include "ui/FacesCamera.hpp"

#include "engine/render/Camera.hpp"

namespace th {

void FacesCamera::LateUpdate() {
    Camera* cam = Camera::main();
    if (!cam) return;
    Vector3 away = transform()->position() - cam->transform()->position();
    away.y = 0;
    if (away.sqrMagnitude() < 1e-4f) return;
    // Text faces -z: its back is turned to the camera.
    transform()->setRotation(Quaternion::LookRotation(away.normalized(), Vector3::up));
}

TH_REGISTER(FacesCamera)

}  // namespace th
