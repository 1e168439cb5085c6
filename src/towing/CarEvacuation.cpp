/*
 * Handles a broken-down car's state, its placing on the ground and the yard that counts it.
 * ChangeState switches the car between towed and released, with its halo and its later freeze.
 * EvacuationZone reads that state on each trigger stay, adds a released car to evacuatedCars and
 * raises the mission counter, and lowers it again on exit. A completed free-ride task empties the
 * list through Clear.
 */
#include "towing/CarEvacuation.hpp"

#include <algorithm>
#include <cmath>

#include "core/GameManager.hpp"
#include "core/SceneLinks.hpp"
#include "engine/audio/AudioSource.hpp"
#include "tasks/TaskController.hpp"

namespace th {

TH_REGISTER(CarEvacuation)
TH_REGISTER(EvacuationZone)
TH_REGISTER(SitOnGround)

// ---- the car ----

void CarEvacuation::Awake() { rb = GetComponent<Rigidbody>(); }

void CarEvacuation::ChangeState(EvacuationState newState) {
    Debug::Log(Str("CarNewState ", newState == EvacuationState::Coupled ? "Coupled" : "Decoupled"));
    state_ = newState;
    if (newState == EvacuationState::Decoupled) {
        Invoke("SetRigidbody", 2.0f);
        if (GameObject* h = halo.get()) h->SetActive(true);
    } else {
        // A car frozen by an earlier release would not follow the joint while it is kinematic.
        if (Rigidbody* b = rb.get()) b->isKinematic = false;
        if (GameObject* h = halo.get()) h->SetActive(false);
    }
}

void CarEvacuation::SetRigidbody() {
    if (Rigidbody* b = rb.get()) b->isKinematic = true;
}

void CarEvacuation::DamageBlocker() {
    block = true;
    Invoke("DeactivateBlock", 5.0f);
}

void CarEvacuation::OnCollisionEnter(const Collision& c) {
    // Contacts slower than 6 units per second are ignored, as are those during the pause that
    // DamageBlocker opens.
    if (c.contacts.empty() || c.relativeVelocity.magnitude() < 6 || block) return;
    const GameObject* other = c.gameObject.get();
    if (other && other->name().find("Log") != std::string::npos) return;
    CollisionHappened.Invoke();
}

void SitOnGround::Start() {
    Transform* p = groundPoint.get();
    if (!p) return;
    RaycastHit hit;
    // The ray starts 3 above the ground point and is 8 long, so ground is found from 3 above to 5
    // below it. Without a hit the car stays put.
    if (!Physics::Raycast(p->position() + Vector3::up * 3, Vector3::down, hit, 8, ground.value, QueryTriggerInteraction::Ignore))
        return;
    // Moves the whole car by the point's error: with the point at 10.2 and the ground at 10.0, the
    // car goes down by 0.2.
    transform()->setPosition(transform()->position() + Vector3::up * (hit.point.y - p->position().y));
}

// ---- the yard ----

void EvacuationZone::Start() {
    GameManager* gm = GameManager::instance.get();
    IFreeRideTasks* fr = gm ? gm->freeRide() : nullptr;
    if (!fr) return;
    // Held beside the raw event pointer below, which cannot tell by itself that the controller
    // owning the event is gone; OnDestroy tests this reference before using the pointer.
    freeRide_ = gm->freeRideTaskController;
    freeRideCompleted_ = &fr->TaskCompletedEvent();
    token_ = freeRideCompleted_->Add([this] {
        StartCoroutine(Clear());
        ShowPrompt(false);
    });
}

void EvacuationZone::OnDestroy() {
    // The free-ride controller may be gone first when the scene unloads.
    if (freeRideCompleted_ && freeRide_) freeRideCompleted_->Remove(token_);
    freeRideCompleted_ = nullptr;
}

void EvacuationZone::OnDisable() { ShowPrompt(false); }

bool EvacuationZone::Holds(const GameObject* car) const {
    return std::any_of(evacuatedCars.begin(), evacuatedCars.end(), [car](const Ref<GameObject>& g) { return g.get() == car; });
}

void EvacuationZone::ShowPrompt(bool on) {
    if (GameObject* m = detachMessage.get()) m->SetActive(on);
}

void EvacuationZone::OnTriggerStay(Collider& other) {
    if (!IsCarToEvacuate(other)) return;
    GameObject* car = other.gameObject();
    auto* ev = car->GetComponent<CarEvacuation>();
    // The prompt asks to let go of the car on the fork: up while one is in the
    // zone, down once it is let go (a car left standing here has nothing to detach).
    if (ev && ev->State() == EvacuationState::Coupled) {
        prompted_ = car;
        if (GameObject* m = detachMessage.get(); m && !m->activeSelf()) m->SetActive(true);
    } else if (prompted_.get() == car) {
        // Compared by car, so that a released car standing in the yard does not take down the
        // prompt of another that is still coupled.
        prompted_ = nullptr;
        ShowPrompt(false);
    }
    // Stay calls repeat while the car is inside; the list lets the first one after release count
    // and turns the later ones away.
    if (Holds(car) || !ev || ev->State() != EvacuationState::Decoupled) return;
    if (auto* s = GetComponent<AudioSource>()) s->Play();
    evacuatedCars.push_back(car);
    if (TaskController* tc = TaskController::OfGame()) tc->IncrementItem(ItemType::CarEvacuated, 1);
}

void EvacuationZone::OnTriggerExit(Collider& other) {
    if (!IsCarToEvacuate(other)) return;
    ShowPrompt(false);
    GameObject* car = other.gameObject();
    auto it = std::find_if(evacuatedCars.begin(), evacuatedCars.end(), [car](const Ref<GameObject>& g) { return g.get() == car; });
    // A car that passed through still coupled was not counted, so nothing is taken off for it.
    if (it == evacuatedCars.end()) return;
    evacuatedCars.erase(it);
    if (TaskController* tc = TaskController::OfGame()) tc->IncrementItem(ItemType::CarEvacuated, -1);
}

Coroutine EvacuationZone::Clear() {
    co_await WaitForSeconds(1.0f);
    // Empties the list without touching the mission counter.
    evacuatedCars.clear();
    ShowPrompt(false);
}

}  // namespace th
