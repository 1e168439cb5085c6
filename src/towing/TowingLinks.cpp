/*
 * Carries the tow truck's couplings, releases and knocks to the rest of the game. Three
 * independent components subscribe in Start, keep the token and unsubscribe in OnDestroy. One
 * hands a new goal to the mission or free-ride controller, one counts knocks down to a game over,
 * and one puts physics guards on the coupled car and takes them off again. The guards' two halves
 * share a reference to the guarded car, so the release finds the right one even when the
 * controller already holds another.
 */
#include "towing/TowingLinks.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/ui/UI.hpp"
#include "engine/vehicle/TowedTrailer.hpp"
#include "tasks/FreeRideTaskController.hpp"
#include "tasks/TaskController.hpp"
#include "towing/CarEvacuation.hpp"
#include "towing/TowController.hpp"
#include "core/CarView.hpp"
#include "logging/Stabilisers.hpp"

namespace th {

TH_REGISTER(SetNewTarget)
TH_REGISTER(DamageController)
TH_REGISTER(TowedCarGuards)

// ---- the goal after a coupling ----

void SetNewTarget::Start() {
    GameManager* gm = GameManager::instance.get();
    // In any other vehicle nothing is subscribed. The player's transform must be set by now, as
    // this is not tried again.
    if (!gm || !gm->playerCar || gm->playerCar->type != CarType::TowTruck || !gm->playerTransform) return;
    tow = gm->playerTransform->gameObject()->GetComponent<TowController>();
    if (TowController* t = tow.get()) token_ = t->CarCoupled.Add([this](const std::string&) { Moved(); });
}

void SetNewTarget::OnDestroy() {
    if (TowController* t = tow.get()) t->CarCoupled.Remove(token_);
}

void SetNewTarget::Moved() {
    Transform* target = newTarget.get();
    // An empty newTarget leaves the current goal in place.
    if (!target) return;
    if (PlayerData::GameRegime() == GameRegime::Missions) {
        if (TaskController* tc = TaskController::OfGame()) tc->SetNewTarget(target);
    } else if (FreeRideTaskController* fr = FreeRideTaskController::OfGame()) {
        fr->SetNewTarget(target);
    }
    // Switched on last, and also when no task controller was found to take it.
    target->gameObject()->SetActive(true);
}

// ---- the towed car's knocks ----

void DamageController::Start() {
    carEv = FindObjectOfType<CarEvacuation>();
    durability_ = collisionsCount;
    if (GameObject* g = damageObj.get()) g->SetActive(false);
    for (int32_t level : levels) {
        if (level != PlayerData::missionLevel) continue;
        if (GameObject* g = damageObj.get()) g->SetActive(true);
        damageActive = true;
        Show();
        // The flag keeps a level listed twice from subscribing twice, which would count each
        // collision as two knocks.
        if (CarEvacuation* c = carEv.get(); c && !subscribed_) {
            token_ = c->CollisionHappened.Add([this] { HandleDamage(); });
            subscribed_ = true;
        }
    }
}

void DamageController::OnDestroy() {
    if (CarEvacuation* c = carEv.get(); c && subscribed_) c->CollisionHappened.Remove(token_);
}

void DamageController::Show() {
    if (Text* t = damageText.get()) t->text = Str(durability_, "/", collisionsCount);
}

// With collisionsCount 3 the text runs 3/3, 2/3, 1/3, 0/3, and the third knock ends the game.
// Without a game manager the count still falls, but nothing ends.
void DamageController::HandleDamage() {
    GameManager* gm = GameManager::instance.get();
    if (gm) gm->Popup("Damaged");
    --durability_;
    Show();
    if (durability_ <= 0 && gm) gm->GameOver();
}

void DamageController::DamageBlocker() {
    if (CarEvacuation* c = carEv.get()) c->DamageBlocker();
    else Debug::LogWarning("DamageController - DamageBlocker() - carEv == null");
}

// ---- the towed car's guards ----

void TowedCarGuards::Start() {
    if (!tow) tow = GetComponent<TowController>();
    TowController* t = tow.get();
    if (!t) return;
    // The callbacks test this Ref before each call instead of relying on a bare pointer to the
    // component.
    Ref<TowedCarGuards> self(this);
    coupled_ = t->CarCoupled.Add([self](const std::string&) {
        if (self) self->Coupled();
    });
    released_ = t->CarDecoupled.Add([self] {
        if (self) self->Released();
    });
}

void TowedCarGuards::OnDestroy() {
    if (TowController* t = tow.get()) {
        t->CarCoupled.Remove(coupled_);
        t->CarDecoupled.Remove(released_);
    }
}

void TowedCarGuards::Coupled() {
    Released();  // a car taken straight after another's release: the old guards go first
    // Relies on the controller having set its car before it raises CarCoupled; with none set the
    // car gets no guards.
    CarEvacuation* car = tow ? tow->car.get() : nullptr;
    if (!car) return;
    GameObject* g = car->gameObject();
    guarded = g;
    // The damper runs on what rolls on a trailer's wheels; anything else it
    // would strip to a prop, so a car without them goes unguarded.
    if (g->GetComponent<TowedTrailer>()) {
        auto* damper = g->AddComponent<VehicleJumpDamper>();
        damper->RangeLimitChange = RangeLimitChange;
        damper->angularChange = angularChange;
        damper->isBot = true;
        damper->startFromBody = true;  // it starts a second into the tow, the car rolling
    }
    // The first matching rule decides, so a name that holds this text but meets an earlier rule
    // gets no flicker. Wrapping in std::string compares the characters and not the pointers.
    if (const TowJointRule* rule = TowJointRuleFor(g->name()); rule && std::string(rule->text) == "LoggingTruck") {
        auto* flicker = g->AddComponent<TowedTruckColliderFlicker>();
        flicker->truckCollider = g->GetComponent<Collider>();
        flicker->Couple();
    }
    if (Transform* load = g->transform()->Find("Model/Load"); load && load->childCount() > 0) {
        auto* logs = g->AddComponent<TowedLoadBodies>();
        for (int i = 0; i < load->childCount(); ++i) logs->logGameobjects.push_back(load->GetChild(i)->gameObject());
    }
}

void TowedCarGuards::Released() {
    GameObject* g = guarded.get();
    // Cleared before the work, so a second release returns at once; Coupled depends on that when
    // it calls this with nothing guarded.
    guarded = nullptr;
    if (!g) return;
    if (auto* flicker = g->GetComponent<TowedTruckColliderFlicker>()) {
        // Switched on before the flicker goes, so the car cannot be left with its collider
        // disabled.
        if (Collider* c = flicker->truckCollider.get()) c->setEnabled(true);
        // Removed at once and not at the frame's end, because Coupled may add the same component
        // to the same car right after.
        DestroyImmediate(flicker);
    }
    // The load's guard takes the logs' bodies with it.
    if (auto* logs = g->GetComponent<TowedLoadBodies>()) DestroyImmediate(logs);
    if (auto* damper = g->GetComponent<VehicleJumpDamper>()) DestroyImmediate(damper);
}

}  // namespace th
