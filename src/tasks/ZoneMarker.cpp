/*
 * Fits a marker to its parent's trigger volume once a frame, after the Update calls. A sphere is
 * tried first, then a box, then the marker's own radius. Under a sphere it switches its children
 * rather than itself, so LateUpdate keeps running and can show them again.
 */
#include "tasks/ZoneMarker.hpp"

#include "core/PlayerData.hpp"
#include "engine/physics/Collider.hpp"
#include "tasks/FreeRideTaskController.hpp"

namespace th {

namespace {
// Whether the zone on `owner` is one the player is being sent to now.
bool zoneLive(GameObject& owner, const SphereCollider& zone) {
    // A disabled or zero-size zone is not live, whichever controller owns it.
    if (!zone.enabled() || zone.radius <= 0) return false;
    if (auto* fr = owner.GetComponent<FreeRideTaskController>()) return fr->CurrentTask.has_value();
    if (auto* tc = owner.GetComponent<TaskController>())
        return PlayerData::GameRegime() == GameRegime::Missions && tc->currentTask.radius != 0;
    // A sphere whose owner has neither controller has no task to wait for, so it shows.
    return true;
}
}  // namespace

void ZoneMarker::LateUpdate() {
    Transform* parent = transform()->parent();
    GameObject* owner = parent ? parent->gameObject() : nullptr;
    if (SphereCollider* zone = owner ? owner->GetComponent<SphereCollider>() : nullptr) {
        bool live = zoneLive(*owner, *zone);
        // A hidden marker keeps its last scale and is fitted again in the frame it reappears.
        if (live) Fit(Vector3::one * zone->radius);
        SetShown(live);
    } else if (BoxCollider* box = owner ? owner->GetComponent<BoxCollider>() : nullptr) {
        if (transform()->localPosition() != box->center) transform()->setLocalPosition(box->center);
        Fit(box->size);
    } else {
        Fit(Vector3::one * radius);
    }
}

void ZoneMarker::Fit(Vector3 scale) {
    if (transform()->localScale() != scale) transform()->setLocalScale(scale);
}

void ZoneMarker::SetShown(bool on) {
    for (Transform* child : transform()->children())
        if (child->gameObject()->activeSelf() != on) child->gameObject()->SetActive(on);
}

TH_REGISTER(ZoneMarker)

}  // namespace th
