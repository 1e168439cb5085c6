#include "tasks/ZoneMarker.hpp"

#include "core/PlayerData.hpp"
#include "platform/physics/Collider.hpp"
#include "tasks/FreeRideTaskController.hpp"

namespace th {

namespace {
// Whether the zone on `owner` is one the player is being sent to now.
bool zoneLive(GameObject& owner, const SphereCollider& zone) {
    if (!zone.enabled() || zone.radius <= 0) return false;
    if (auto* fr = owner.GetComponent<FreeRideTaskController>()) return fr->CurrentTask.has_value();
    if (auto* tc = owner.GetComponent<TaskController>())
        return PlayerData::GameRegime() == GameRegime::Missions && tc->currentTask.radius != 0;
    return true;
}
}  // namespace

void ZoneMarker::LateUpdate() {
    Transform* parent = transform()->parent();
    SphereCollider* zone = parent ? parent->gameObject()->GetComponent<SphereCollider>() : nullptr;
    if (!zone) {
        Fit(radius);
        return;
    }
    bool live = zoneLive(*parent->gameObject(), *zone);
    if (live) Fit(zone->radius);
    for (Transform* child : transform()->children())
        if (child->gameObject()->activeSelf() != live) child->gameObject()->SetActive(live);
}

void ZoneMarker::Fit(float r) {
    if (transform()->localScale() != Vector3(r, r, r)) transform()->setLocalScale({r, r, r});
}

TH_REGISTER(ZoneMarker)

}  // namespace th
