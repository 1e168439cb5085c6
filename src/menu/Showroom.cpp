/*
 * Builds display copies of vehicles and turns them on a stand. When Turntable wakes, it has each
 * ShowroomModel below it build its model: the prefab is created under an inactive holder, loses
 * its trailers, gets its wheels placed, is stripped to its meshes and is centred. After that
 * Turntable turns the stand by drag, or by itself when left alone, and ShowroomCaption shows the
 * title of the first active model.
 */
#include "menu/Showroom.hpp"

#include <algorithm>
#include <limits>

#include "engine/app/Screen.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/WheelCollider.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/vehicle/VehicleWheel.hpp"

namespace th {

namespace {
// What the strip keeps: transforms hold the hierarchy together, and the mesh filter and renderer
// draw it.
bool visual(const Component* c) {
    return dynamic_cast<const Transform*>(c) || dynamic_cast<const MeshFilter*>(c) ||
           dynamic_cast<const MeshRenderer*>(c);
}

// Puts each wheel's mesh where the wheel rests on its spring, sized to the
// wheel; returns the lowest tyre point in `frame`'s space.
float placeWheels(GameObject* vehicle, const Transform& frame) {
    // Starts at the largest float, so the first wheel placed replaces it; if it is still there at
    // the end, no wheel was placed and the result is 0.
    float lowest = std::numeric_limits<float>::max();
    for (VehicleWheel* w : vehicle->GetComponentsInChildren<VehicleWheel>(true)) {
        auto* c = w->GetComponent<WheelCollider>();
        Transform* m = w->model.get();
        if (!c || !m) continue;
        float d = 2 * c->radius;
        // A radius of 0.5 and a width of 0.3 give the scale 0.3, 1, 1, which suits a mesh one unit
        // in size.
        if (w->fitModel) m->setLocalScale({w->width, d, d});
        // With suspensionDistance 0.3 and targetPosition 0.5 the wheel sits 0.15 below its centre;
        // a targetPosition of 1 leaves it at the top.
        float travel = c->suspensionDistance * (1 - c->suspensionSpring.targetPosition);
        const Transform& t = *w->transform();
        m->setPosition(t.TransformPoint(c->center) - t.up() * travel);
        lowest = std::min(lowest, frame.InverseTransformPoint(m->position()).y - c->radius);
    }
    return lowest == std::numeric_limits<float>::max() ? 0 : lowest;
}

// Only gathers, parents before children; destroying here would change the lists being walked.
void collect(Transform* t, std::vector<Component*>& drop) {
    for (auto& c : t->gameObject()->components())
        if (!visual(c.get())) drop.push_back(c.get());
    for (Transform* child : t->children()) collect(child, drop);
}

// Trailers are bodies of their own: the stand shows the vehicle alone.
void dropTrailers(GameObject* root) {
    // Any body below the root counts as a trailer, and its whole object goes, meshes included.
    std::vector<GameObject*> trailers;
    for (Rigidbody* b : root->GetComponentsInChildren<Rigidbody>(true))
        if (b->gameObject() != root) trailers.push_back(b->gameObject());
    for (GameObject* t : trailers) DestroyImmediate(t);
}

void stripToVisuals(GameObject* root) {
    std::vector<Component*> drop;
    collect(root->transform(), drop);
    // Later components first: some refer to the ones before them.
    for (auto it = drop.rbegin(); it != drop.rend(); ++it) DestroyImmediate(*it);
}

// The middle of the meshes along the ground, in `frame`'s space.
Vector3 footprintCentre(GameObject* vehicle, const Transform& frame) {
    // The box starts inside out, so lo.x is still above hi.x when there are no meshes, and the
    // centre is then zero.
    Vector3 lo{1e9f, 0, 1e9f}, hi{-1e9f, 0, -1e9f};
    for (MeshRenderer* r : vehicle->GetComponentsInChildren<MeshRenderer>(true)) {
        Bounds b = r->bounds();
        // The bits of i pick a side on each axis: 5 takes max x, min y, max z. All eight corners
        // are needed because `frame` may be turned against the world axes.
        for (int i = 0; i < 8; ++i) {
            Vector3 corner{i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y, i & 4 ? b.max().z : b.min().z};
            Vector3 p = frame.InverseTransformPoint(corner);
            lo = {std::min(lo.x, p.x), 0, std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), 0, std::max(hi.z, p.z)};
        }
    }
    return lo.x > hi.x ? Vector3{} : (lo + hi) * 0.5f;
}
}  // namespace

void ShowroomModel::Build() {
    // A model already built is kept, so calling this again is harmless.
    if (model || prefab.empty()) return;
    // Built under a switched-off holder, so nothing of the prefab wakes up.
    GameObject* holder = GameObject::Create("Model", *gameObject()->scene());
    holder->SetActive(false);
    holder->setLayer(gameObject()->layer());
    holder->transform()->SetParent(transform(), false);
    GameObject* vehicle = nullptr;
    try {
        vehicle = InstantiatePrefab(prefab, holder->transform());
    } catch (const SceneError& e) {
        Debug::LogError(Str("ShowroomModel: ", e.what()));
    }
    if (!vehicle) {
        // `model` stays unset after a failure, so a later call tries again.
        DestroyImmediate(holder);
        return;
    }
    vehicle->transform()->setLocalRotation(Quaternion::identity);
    // The order matters: trailers go first so their wheels and meshes aren't measured, and the
    // wheels are placed before the strip destroys the components that describe them.
    dropTrailers(vehicle);
    float lowest = placeWheels(vehicle, *holder->transform());
    stripToVisuals(vehicle);
    Vector3 centre = footprintCentre(vehicle, *holder->transform());
    vehicle->transform()->setLocalPosition({-centre.x, -lowest, -centre.z});
    model = holder;
    holder->SetActive(true);
}

void Turntable::Awake() {
    for (ShowroomModel* m : GetComponentsInChildren<ShowroomModel>(true)) m->Build();
}

void Turntable::Update() {
    float dt = Time::unscaledDeltaTime();
    bool held = false;
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        // One finger owns the drag: it must land off the interface while no drag is running, and
        // other fingers are then ignored.
        if (t.phase == TouchPhase::Began && !dragging_ && !EventSystem::IsPointerOverUI(t.fingerId)) {
            dragging_ = true;
            finger_ = t.fingerId;
        }
        if (!dragging_ || t.fingerId != finger_) continue;
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            dragging_ = false;
            continue;
        }
        held = true;
        float width = static_cast<float>(std::max(1, Screen::width()));
        // Measured against the screen width, so a drag across half of it turns the stand by half
        // of degreesPerDrag at any resolution.
        transform()->Rotate(Vector3::up, -t.deltaPosition.x / width * degreesPerDrag, Space::World);
    }
    // Also ends a drag whose finger vanished without an end phase; otherwise dragging_ would stay
    // set and block the next one.
    if (!held) dragging_ = false;
    idle_ = held ? 0 : idle_ + dt;
    if (idle_ >= resumeAfter) transform()->Rotate(Vector3::up, degreesPerSecond * dt, Space::World);
}

void ShowroomCaption::LateUpdate() {
    Text* t = text.get();
    if (!t) return;
    // With no model active the last title stays.
    for (auto& m : models)
        if (ShowroomModel* s = m.get(); s && s->gameObject()->activeSelf()) {
            t->text = s->title;
            return;
        }
}

TH_REGISTER(ShowroomModel)
TH_REGISTER(Turntable)
TH_REGISTER(ShowroomCaption)

}  // namespace th
