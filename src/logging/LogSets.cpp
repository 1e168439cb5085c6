/*
 * Records how preset loads were built and puts them back around free-ride tasks. Start caches each
 * log's parent and local pose, then subscribes to the task events; both events restore the load,
 * and then the start shows it while the completion hides it. PresetLogs owns nothing and works on
 * lists that belong to the component, so Cache must have run before Restore has anything to do.
 * Outside free ride neither component caches or subscribes.
 */
#include "logging/LogSets.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "core/SceneLinks.hpp"
#include "engine/physics/Physics.hpp"

namespace th {

TH_REGISTER(LoggingTruckSpawnLogs)
TH_REGISTER(KirovetsSpawnLogs)

void PresetLogs::Cache() const {
    positions->clear();
    rotations->clear();
    parents->clear();
    for (auto& r : *logs) {
        // A missing log still gets an entry in each list, so one index means the same log in all
        // of them.
        Transform* t = r.get();
        positions->push_back(t ? t->localPosition() : Vector3::zero);
        rotations->push_back(t ? t->localRotation() : Quaternion::identity);
        parents->emplace_back(t ? t->parent() : nullptr);
    }
}

void PresetLogs::Restore() const {
    // Before Cache the pose list is empty and nothing is moved.
    for (size_t i = 0; i < logs->size() && i < positions->size(); ++i) {
        Transform* t = (*logs)[i].get();
        if (!t) continue;
        // The parent comes first, because the cached pose is local to it. A log whose cached
        // parent is null or gone stays under its present one.
        if (Transform* p = (*parents)[i].get(); p && t->parent() != p) t->SetParent(p, false);
        t->setLocalPosition((*positions)[i]);
        t->setLocalRotation((*rotations)[i]);
        // At rest on the bed, which may be moving: a task starts as the truck
        // rolls into its giver.
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>()) {
            Rigidbody* bed = nullptr;
            // Walks up to the nearest ancestor with a body, which need not be the direct parent.
            for (Transform* p = t->parent(); p && !bed; p = p->parent()) bed = p->gameObject()->GetComponent<Rigidbody>();
            // The speed is taken at the log's own place, so a turning bed is allowed for: at 1
            // rad/s, a log 2 m from the axis gets 2 m/s on top of the bed's travel. With zero
            // speed it would slide on a moving bed.
            rb->setVelocity(bed ? bed->GetPointVelocity(t->position()) : Vector3::zero);
            rb->setAngularVelocity(bed ? bed->angularVelocity() : Vector3::zero);
        }
    }
}

void PresetLogs::SetActive(bool on) const {
    for (auto& r : *logs)
        if (Transform* t = r.get()) t->gameObject()->SetActive(on);
}

namespace {

IFreeRideTasks* FreeRide() {
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->freeRide() : nullptr;
}

template <class Sets>
void Subscribe(Sets* self, EventToken& started, EventToken& completed) {
    IFreeRideTasks* fr = FreeRide();
    if (!fr) return;
    // The callbacks hold a Ref instead of the bare pointer, so an event that comes after the
    // component is gone does nothing.
    Ref<Sets> me(self);
    started = fr->TaskStartedEvent().Add([me] {
        if (Sets* s = me.get()) s->FreeRideTaskController_TurnOnLogs();
    });
    completed = fr->TaskCompletedEvent().Add([me] {
        if (Sets* s = me.get()) s->FreeRideTaskController_TurnOffLogs();
    });
}

void Unsubscribe(EventToken& started, EventToken& completed) {
    if (IFreeRideTasks* fr = FreeRide()) {
        // A zero token means no subscription was made, as when Start returned early.
        if (started) fr->TaskStartedEvent().Remove(started);
        if (completed) fr->TaskCompletedEvent().Remove(completed);
    }
    started = completed = 0;
}

}  // namespace

// ---- the logging truck ----

void LoggingTruckSpawnLogs::Start() {
    if (PlayerData::GameRegime() != GameRegime::Free) return;
    if (Transform* t = trailer.get()) {
        initialTrailerPosition = t->localPosition();
        initialTrailerRotation = t->localRotation();
    }
    // Caching comes before subscribing, so the first task start already finds poses to restore.
    Set().Cache();
    Subscribe(this, started_, completed_);
}

void LoggingTruckSpawnLogs::OnDestroy() { Unsubscribe(started_, completed_); }

void LoggingTruckSpawnLogs::SetInitialTransforms() {
    // The trailer is placed before the logs, since Restore reads their world positions for the
    // speed and these may depend on it.
    if (Transform* t = trailer.get()) {
        t->setLocalPosition(initialTrailerPosition);
        t->setLocalRotation(initialTrailerRotation);
    }
    Set().Restore();
}

void LoggingTruckSpawnLogs::FreeRideTaskController_TurnOnLogs() {
    // Restored before being shown, so the load appears already in place.
    SetInitialTransforms();
    Set().SetActive(true);
}

void LoggingTruckSpawnLogs::FreeRideTaskController_TurnOffLogs() {
    SetInitialTransforms();
    Set().SetActive(false);
}

// ---- the wheeled tractor ----

void KirovetsSpawnLogs::Start() {
    if (PlayerData::GameRegime() != GameRegime::Free) return;
    if (Transform* t = trailer.get()) {
        initialTrailerPosition = t->localPosition();
        initialTrailerRotation = t->localRotation();
    }
    if (Transform* t = trailer2.get()) {
        initialTrailerPosition2 = t->localPosition();
        initialTrailerRotation2 = t->localRotation();
    }
    Set1().Cache();
    Set2().Cache();
    PlayerData* pd = PlayerData::instance.get();
    PlayerCarRef car = pd ? pd->GetCurrentCar() : nullptr;
    // Decided once, here: changing the current car later neither adds nor removes the
    // subscription.
    if (car && car->type == CarType::Kirovets) Subscribe(this, started_, completed_);
}

void KirovetsSpawnLogs::OnDestroy() { Unsubscribe(started_, completed_); }

// The trailers are hitched bodies: they stay where they are.
void KirovetsSpawnLogs::SetInitialTransforms() {
    // The cached poses are local, so each load lands on its parents wherever they now stand.
    Set1().Restore();
    Set2().Restore();
}

void KirovetsSpawnLogs::FreeRideTaskController_TurnOnLogs() {
    SetInitialTransforms();
    Set1().SetActive(true);
    Set2().SetActive(true);
}

void KirovetsSpawnLogs::FreeRideTaskController_TurnOffLogs() {
    // Logs knocked off during the task are brought back before hiding, ready for the next one.
    SetInitialTransforms();
    Set1().SetActive(false);
    Set2().SetActive(false);
}

}  // namespace th
