#include "hud/GoalArrow.hpp"

#include "core/GameManager.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"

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
    scale_ = Mathf::Clamp(box.size().z / lengthForScale1, smallestScale, largestScale);
}

// Flat towards the eye, and turned in that plane as a map arrow would be: up
// the picture for a goal straight ahead of the eye, to the right for one to
// the right, down for one behind. (Drawn along the ground, an arrow pointing
// away from a camera behind it would be seen edge on.)
void GoalArrow::Face(Vector3 eye) {
    Transform* m = model.get();
    if (!m) return;
    Vector3 at = transform()->position();
    Vector3 toEye = (eye - at).normalized();
    Vector3 up = Vector3::ProjectOnPlane(Vector3::up, toEye);
    if (up.sqrMagnitude() < 1e-4f) up = Vector3::ProjectOnPlane(Vector3::forward, toEye);  // looking straight down
    up = up.normalized();
    Vector3 right = Vector3::Cross(toEye, up);
    float turn = Mathf::DeltaAngle(Mathf::Atan2(at.x - eye.x, at.z - eye.z) * Mathf::Rad2Deg, transform()->eulerAngles().y) *
                 Mathf::Deg2Rad;
    Vector3 along = up * std::cos(turn) + right * std::sin(turn);
    m->setRotation(Quaternion::LookRotation(along, toEye));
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
        transform()->setLocalScale(Vector3::one * smallestScale);
        Face(eye);
        return;
    }
    transform()->setPosition(vehicle->renderMatrix().MultiplyPoint3x4(roof_) + Vector3::up * (lift * scale_));
    transform()->setLocalScale(Vector3::one * scale_);
    if (view) Face(view->renderMatrix().MultiplyPoint3x4(Vector3::zero));
}

TH_REGISTER(GoalArrow)

}  // namespace th
