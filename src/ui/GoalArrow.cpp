/*
 * Places the goal arrow each frame in one of two ways: before the eye when the main camera rides
 * on the player's vehicle, otherwise above the vehicle's roof. LateUpdate chooses the way and
 * calls Measure when the vehicle changes, which leaves the roof point and scale for later frames.
 * Face then turns only the model, reading the heading from this object's own yaw.
 */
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
        // Going through world space into the vehicle's space cancels the vehicle's own pose, so
        // the box stays valid while it drives.
        Bounds b = TransformBounds(f->sharedMesh->bounds(), toVehicle * r->transform()->localToWorldMatrix());
        if (any) box.Encapsulate(b);
        else box = b, any = true;
    }
    if (!any) box = Bounds(Vector3(0, 1, 0), Vector3(2, 2, 4));
    roof_ = Vector3(box.center.x, box.max().y, box.center.z);
    // A vehicle twice lengthForScale1 long gets scale 2, if largestScale allows; short ones stay
    // at 1.
    scale_ = Mathf::Clamp(box.size().z / lengthForScale1, 1.0f, largestScale);
}

// Pointing along the heading the mission controller gave, its face towards the eye.
void GoalArrow::Face(Vector3 eye) {
    Transform* m = model.get();
    if (!m) return;
    Vector3 ahead = Quaternion::Euler(0, transform()->eulerAngles().y, 0) * Vector3::forward;
    Vector3 toEye = eye - transform()->position();
    // Taking away the part along the heading tilts the arrow's top to the eye without turning its
    // point: toEye (0, 3, -4) with ahead (0, 0, 1) leaves (0, 3, 0).
    Vector3 up = toEye - ahead * Vector3::Dot(toEye, ahead);
    // An eye on the line of the heading leaves nothing to tilt towards.
    if (up.sqrMagnitude() < 1e-4f) up = Vector3::up;
    m->setRotation(Quaternion::LookRotation(ahead, up.normalized()));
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
        // The position must be set before Face, which measures the eye from it.
        transform()->setPosition(eye + m.MultiplyVector(Vector3::forward).normalized() * ahead +
                                 m.MultiplyVector(Vector3::up).normalized() * rise);
        transform()->setLocalScale(Vector3::one);
        Face(eye);
        return;
    }
    transform()->setPosition(vehicle->renderMatrix().MultiplyPoint3x4(roof_) + Vector3::up * (lift * scale_));
    transform()->setLocalScale(Vector3::one * scale_);
    if (view) Face(view->renderMatrix().MultiplyPoint3x4(Vector3::zero));
}

TH_REGISTER(GoalArrow)

}  // namespace th
