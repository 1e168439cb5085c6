/*
 * Places the view of a followed vehicle: trailing it, circling it, riding on one of its mounts or
 * watching from the roadside. CameraManager makes the choice, enabling the ChaseCamera or
 * OrbitCamera on its own object, or neither when it parents the camera to a mount or tracks from a
 * fixed spot, so the two do not fight over the transform. A button press runs through NextCamera
 * and ApplyMode to ApplyView, until some view accepts. Camera placement is mostly done in
 * LateUpdate, from the target's drawn position. Where a VehicleHooks entry is set, it replaces the
 * default step entirely.
 */
#include "engine/vehicle/VehicleCameras.hpp"

#include "engine/input/Input.hpp"
#include "engine/loop/Time.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/vehicle/VehicleHooks.hpp"
#include "engine/vehicle/VehicleWheel.hpp"

namespace th {

TH_REGISTER(VehicleCameraConfig)
TH_REGISTER(ChaseCamera)
TH_REGISTER(OrbitCamera)
TH_REGISTER(CameraManager)

namespace {
// Where an object is drawn this frame (interpolated bodies are drawn between
// physics steps), so a camera following it does not judder.
Vector3 drawnPosition(const Transform& t) { return t.renderMatrix().MultiplyPoint3x4(Vector3::zero); }

// Lifts a camera position out of the ground below it.
Vector3 aboveGround(Vector3 p, float clearance, int mask) {
    // The ray starts 100 m above the point and reaches 100 m below it, so ground is found even
    // when the point is already under it. The point is only ever raised: at y 3 over ground at 4
    // with clearance 1 it goes to 5. With no hit it stays put.
    RaycastHit hit;
    if (Physics::Raycast(p + Vector3::up * 100, Vector3::down, hit, 200, mask, QueryTriggerInteraction::Ignore))
        p.y = std::max(p.y, hit.point.y + clearance);
    return p;
}

}  // namespace

// ---------------------------------------------------------------- chase camera

void ChaseCamera::Start() {
    // A hook takes over from TakeTargetSettings, so it must set targetBody itself if it wants one.
    // The snap comes after either, so that it uses the final distances.
    if (VehicleHooks::chaseCameraStart) VehicleHooks::chaseCameraStart(*this);
    else TakeTargetSettings();
    SnapToTarget();
}

void ChaseCamera::TakeTargetSettings() {
    if (!target) return;
    if (auto* config = target->gameObject()->GetComponent<VehicleCameraConfig>()) {
        distance = config->distance;
        height = config->height;
        heightOffset = config->heightOffset;
    }
    // Set with or without a config, since KeepClear and TargetBounds both use the body.
    targetBody = BodyAbove(target.get());
}

void ChaseCamera::SnapToTarget() {
    if (!target) return;
    // Clearing placed_ makes Follow take yaw and height straight from the target, and the factors
    // of 1 leave nothing to ease.
    placed_ = false;
    Follow(1, 1, 1);
}

void ChaseCamera::LateUpdate() {
    float dt = Time::deltaTime();
    // Rate times dt is the share of the remaining gap closed this frame: 2.5 per second over 0.02
    // s closes 5%.
    Follow(rotationDamping * dt, heightDamping * dt, pullOutRate * dt);
}

// The box round the followed body's solid colliders.
Bounds ChaseCamera::TargetBounds() const {
    // With no body, or no solid collider on it, the result is this box of no size.
    Bounds box(drawnPosition(*target), Vector3::zero);
    Rigidbody* body = targetBody.get();
    if (!body) return box;
    bool any = false;
    for (Collider* c : body->GetComponentsInChildren<Collider>()) {
        if (c->isTrigger || c->attachedRigidbody() != body || dynamic_cast<WheelCollider*>(c)) continue;
        Bounds b = c->bounds();
        // The first collider replaces the starting point instead of growing it, so the vehicle's
        // origin does not stretch the box.
        if (any) box.Encapsulate(b);
        else box = b, any = true;
    }
    return box;
}

Vector3 ChaseCamera::KeepClear(Vector3 from, Vector3 to, float outT) {
    Vector3 way = to - from;
    float length = way.magnitude();
    // Too short a way to divide by below.
    if (length < 1e-3f) return to;
    RaycastHit hit;
    float allowed = 1;
    if (Physics::SphereCast(from, obstacleRadius, way, hit, length, obstacleMask, QueryTriggerInteraction::Ignore,
                            targetBody.get()))
        allowed = std::max(0.0f, hit.distance / length);
    // In at once, out gently.
    reach_ = allowed < reach_ ? allowed : Mathf::Lerp(reach_, allowed, outT);
    // Easing alone approaches the allowed share without arriving, so the last thousandth is closed
    // here.
    if (allowed - reach_ < 1e-3f) reach_ = allowed;
    Vector3 p = from + way * reach_;
    // No room between the vehicle and the obstacle: look down from above the roof.
    Bounds box = TargetBounds();
    // Grown by the sphere's diameter, so a camera that only just clears the body also counts as
    // having no room.
    box.Expand(obstacleRadius * 2);
    if (box.Contains(p)) {
        // The half metre back keeps the view from pointing straight down, where LookAt would have
        // no heading to go by.
        Vector3 back = Vector3::ProjectOnPlane(way, Vector3::up).normalized();
        p = Vector3(from.x, box.max().y + obstacleRadius, from.z) + back * 0.5f;
    }
    return p;
}

void ChaseCamera::Follow(float rotationT, float heightT, float outT) {
    if (!target) return;
    Vector3 at = drawnPosition(*target);
    float wantedYaw = target->eulerAngles().y, wantedY = at.y + height;
    if (!placed_) {
        yaw_ = wantedYaw;
        y_ = wantedY;
        placed_ = true;
    }
    yaw_ = Mathf::LerpAngle(yaw_, wantedYaw, rotationT);
    y_ = Mathf::Lerp(y_, wantedY, heightT);
    Vector3 p = at - Quaternion::Euler(0, yaw_, 0) * Vector3::forward * distance;
    p.y = y_;
    Vector3 look = at + Vector3::up * heightOffset;
    // Lifted twice: first so the sweep aims at a point above ground, then again because pulling in
    // may bring the camera over higher ground. y_ keeps the unlifted height.
    p = aboveGround(KeepClear(look, aboveGround(p, groundClearance, groundMask), outT), groundClearance, groundMask);
    transform()->setPosition(p);
    transform()->LookAt(look);
}

// ---------------------------------------------------------------- orbit camera

void OrbitCamera::OnEnable() {
    Vector3 e = transform()->eulerAngles();
    x = e.y + swingOnStart;
    // Euler angles may come as 0 to 360, so a pitch of 350 is read as -10 and then clamped, to 5
    // with the default limits.
    y = Mathf::Clamp(e.x > 180 ? e.x - 360 : e.x, yMinLimit, yMaxLimit);
    dragging_ = false;
}

void OrbitCamera::LateUpdate() {
    if (!target) return;
    bool pressed = false;
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        if (EventSystem::IsPointerOverUI(t.fingerId)) continue;
        // A new touch only records its position; turning starts a frame later, so the view does
        // not jump from where the last drag ended.
        if (dragging_) {
            Vector2 d = t.position - lastPointer_;
            x += d.x * xSpeed;
            y = Mathf::Clamp(y - d.y * ySpeed, yMinLimit, yMaxLimit);
        }
        lastPointer_ = t.position;
        pressed = true;
        // One finger turns the view; further touches are ignored.
        break;
    }
    dragging_ = pressed;
    Vector3 centre = drawnPosition(*target) + Vector3::up * heightOffset;
    Quaternion q = Quaternion::Euler(y, x, 0);
    // Standing back along its own view direction, the camera faces the centre without a LookAt.
    transform()->SetPositionAndRotation(centre - q * Vector3::forward * distance, q);
}

// ---------------------------------------------------------------- camera manager

void CameraManager::Start() {
    if (VehicleHooks::cameraManagerStart) VehicleHooks::cameraManagerStart(*this);
    else DefaultStart();
}

void CameraManager::DefaultStart() {
    auto first = [](const std::vector<Ref<Transform>>& l) { return l.empty() ? Ref<Transform>() : l.front(); };
    currentOverheadMount = first(overheadMounts);
    currentWheelMount = first(wheelMounts);
    currentCabMount = first(cabMounts);
    currentFourthViewMount = first(fourthViewMounts);
    cameraChangeCount = 0;
    chaseCamera = GetComponent<ChaseCamera>();
    if (chaseCamera && !target) target = chaseCamera->target;
    orbitCamera = GetComponent<OrbitCamera>();
    if (!orbitCamera) {
        // Switched off at once, so the added component does not compete with the view in use.
        orbitCamera = gameObject()->AddComponent<OrbitCamera>();
        orbitCamera->setEnabled(false);
    }
}

void CameraManager::Update() {
    if (!cameraButton.empty() && Input::GetButtonDown(cameraButton)) NextCamera();
}

void CameraManager::NextCamera() {
    if (VehicleHooks::nextCamera) VehicleHooks::nextCamera(*this);
    else DefaultNextCamera();
}

// A mode past the end of the list counts as off, and an empty list allows all. With only 0 and 7
// on, 0 leads to 7 and 7 to 0. With none on, ten steps come round to the mode passed in.
int CameraManager::NextEnabledMode(int mode) const {
    for (int i = 0; i < kModes; ++i) {
        mode = (mode + 1) % kModes;
        if (enabledCams.empty() || (mode < static_cast<int>(enabledCams.size()) && enabledCams[mode])) return mode;
    }
    return mode;
}

void CameraManager::DefaultNextCamera() {
    // The chase camera's target wins, so a vehicle set there is picked up at the next change of
    // view.
    if (chaseCamera && chaseCamera->target) target = chaseCamera->target;
    if (!target) return;
    if (auto* config = target->gameObject()->GetComponent<VehicleCameraConfig>()) {
        if (chaseCamera) chaseCamera->distance = config->distance;
        if (orbitCamera) orbitCamera->distance = config->distance;
    }
    if (orbitCamera) orbitCamera->target = target;
    wheelMarker = target->FindDeep(wheelCameraMarker);
    int mode = cameraChangeCount;
    // Each try resumes after the view just refused. From 2, on a vehicle with only a cab mount, 3
    // to 6 refuse and 7 is taken. If all refuse, cameraChangeCount stays as it was.
    for (int tries = 0; tries < kModes; ++tries) {
        mode = NextEnabledMode(mode);
        if (ApplyMode(mode)) {
            cameraChangeCount = mode;
            return;
        }
    }
}

bool CameraManager::ApplyMode(int mode) {
    bool applied = ApplyView(mode);
    // Layers follow only a view that was applied, so a refused cab view leaves the mask alone.
    if (applied) ShowCabLayers(mode == 7);
    return applied;
}

void CameraManager::ShowCabLayers(bool inCab) {
    auto* cam = GetComponent<Camera>();
    // Without the check for no change, entering the cab twice would save the reduced mask as the
    // one to restore.
    if (!cam || inCab == cabLayersHidden_) return;
    if (inCab) {
        drawnLayers_ = cam->cullingMask;
        cam->cullingMask = drawnLayers_ & ~hiddenFromCab.value;
    } else {
        cam->cullingMask = drawnLayers_;
    }
    cabLayersHidden_ = inCab;
}

bool CameraManager::ApplyView(int mode) {
    // The current mount only tells whether the view was set up; the mount used is looked up again
    // for the present target. It is found before attaching, so a refusal changes nothing.
    auto mounted = [&](const Ref<Transform>& current, const std::vector<Ref<Transform>>& list) {
        if (!current) return false;
        Transform* m = MountOnTarget(list);
        if (!m) return false;
        AttachTo(m);
        return true;
    };
    switch (mode) {
        case 0: UseChase(); return true;
        case 1:
            if (!useOrbitCamera || !orbitCamera) return false;
            UseOrbit();
            return true;
        case 2:
            if (!useFixedCamera) return false;
            UseFixed();
            return true;
        case 3:
            if (!wheelMarker) return false;
            AttachTo(wheelMarker.get());
            return true;
        case 4: return mounted(currentFourthViewMount, fourthViewMounts);
        case 7: {
            Transform* m = MountOnTarget(cabMounts);
            if (!m) return false;
            AttachTo(m);
            return true;
        }
        case 8: return mounted(currentOverheadMount, overheadMounts);
        case 9: return mounted(currentWheelMount, wheelMounts);
        default: return false;
    }
}

void CameraManager::UseChase() {
    fixedTracking_ = false;
    Detach();
    if (chaseCamera) {
        chaseCamera->setEnabled(true);
        // Yaw and height went stale while the component was off, and would otherwise be eased from
        // there.
        chaseCamera->SnapToTarget();
    }
    if (orbitCamera) orbitCamera->setEnabled(false);
}

void CameraManager::UseOrbit() {
    fixedTracking_ = false;
    Detach();
    if (chaseCamera) chaseCamera->setEnabled(false);
    if (orbitCamera) {
        orbitCamera->target = target;
        orbitCamera->setEnabled(true);
    }
}

void CameraManager::UseFixed() {
    Detach();
    if (chaseCamera) chaseCamera->setEnabled(false);
    if (orbitCamera) orbitCamera->setEnabled(false);
    fixedTracking_ = true;
    PlaceFixed();
}

// A roadside camera ahead of the vehicle and off to its side, watching it pass.
void CameraManager::PlaceFixed() {
    if (!target) return;
    // About 26.6 m from the vehicle, well inside the 45 m at which LateUpdate moves the camera on.
    Vector3 ahead = target->forward() * 25 + target->right() * 9;
    Vector3 p = aboveGround(target->position() + ahead + Vector3::up * 3, 2, chaseCamera ? chaseCamera->groundMask.value : 1);
    transform()->setPosition(p);
}

void CameraManager::AttachTo(Transform* mount) {
    fixedTracking_ = false;
    if (chaseCamera) chaseCamera->setEnabled(false);
    if (orbitCamera) orbitCamera->setEnabled(false);
    // The world pose is not kept, as the next line puts the camera exactly on the mount.
    transform()->SetParent(mount, false);
    transform()->setLocalPositionAndRotation(Vector3::zero, Quaternion::identity);
    if (auto* cam = GetComponent<Camera>()) cam->fieldOfView = mountedFieldOfView;
}

void CameraManager::Detach() {
    // Keeps the world pose, so the camera stays where it was until the next view places it.
    if (transform()->parent()) transform()->SetParent(nullptr, true);
}

Transform* CameraManager::MountOnTarget(const std::vector<Ref<Transform>>& mounts) const {
    if (!target) return nullptr;
    for (const Ref<Transform>& m : mounts)
        if (m && m->gameObject()->activeInHierarchy() && m->IsChildOf(target.get())) return m.get();
    return nullptr;
}

void CameraManager::LateUpdate() {
    if (!fixedTracking_ || !target) return;
    // On a straight, level road the vehicle covers about 69 m, 25 up to the camera and 44 past it,
    // before a new spot is chosen ahead.
    if (Vector3::Distance(transform()->position(), target->position()) > 45) PlaceFixed();
    transform()->LookAt(drawnPosition(*target) + Vector3::up * 1.5f);
}

}  // namespace th
