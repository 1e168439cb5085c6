#include "ui/GoalArrow.hpp"

#include "core/GameManager.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Renderer.hpp"

namespace th {

// The box of the vehicle's body (its "Body" child, else everything it draws) in its own space.
void GoalArrow::Measure(Transform& vehicle) {
    measured_ = &vehicle;
    Transform* body = vehicle.Find("Body");
    Matrix4x4 toVehicle = vehicle.worldToLocalMatrix();
    Bounds box;
    bool any = false;
    for (MeshRenderer* r : (body ? body : &vehicle)->GetComponentsInChildren<MeshRenderer>()) {
        MeshFilter* f = r->filter();
        if (!f || !f->sharedMesh) continue;
        Bounds b = TransformBounds(f->sharedMesh->bounds(), toVehicle * r->transform()->localToWorldMatrix());
        if (any) box.Encapsulate(b);
        else box = b, any = true;
    }
    if (!any) box = Bounds(Vector3(0, 1, 0), Vector3(2, 2, 4));
    roof_ = Vector3(box.center.x, box.max().y, box.center.z);
    scale_ = Mathf::Clamp(box.size().z / lengthForScale1, 1.0f, largestScale);
}

void GoalArrow::LateUpdate() {
    GameManager* gm = GameManager::instance.get();
    Transform* vehicle = gm ? gm->playerTransform.get() : nullptr;
    if (!vehicle) return;
    if (measured_.get() != vehicle) Measure(*vehicle);
    Camera* cam = Camera::main();
    Transform* view = cam ? cam->transform() : nullptr;
    if (view && view->IsChildOf(vehicle)) {
        Matrix4x4 m = view->renderMatrix();
        Vector3 eye = m.MultiplyPoint3x4(Vector3::zero);
        transform()->setPosition(eye + m.MultiplyVector(Vector3::forward).normalized() * ahead +
                                 m.MultiplyVector(Vector3::up).normalized() * rise);
        transform()->setLocalScale(Vector3::one);
        return;
    }
    transform()->setPosition(vehicle->renderMatrix().MultiplyPoint3x4(roof_) + Vector3::up * (lift * scale_));
    transform()->setLocalScale(Vector3::one * scale_);
}

TH_REGISTER(GoalArrow)

}  // namespace th
