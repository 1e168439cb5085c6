#include "towing/TowingLinks.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/ui/UI.hpp"
#include "tasks/FreeRideTaskController.hpp"
#include "tasks/TaskController.hpp"
#include "towing/CarEvacuation.hpp"
#include "towing/TowController.hpp"
#include "core/CarView.hpp"

namespace th {

TH_REGISTER(SetNewTarget)
TH_REGISTER(DamageController)

// ---- the goal after a coupling ----

void SetNewTarget::Start() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->playerCar || gm->playerCar->type != CarType::TowTruck || !gm->playerTransform) return;
    tow = gm->playerTransform->gameObject()->GetComponent<TowController>();
    if (TowController* t = tow.get()) token_ = t->CarCoupled.Add([this](const std::string&) { Moved(); });
}

void SetNewTarget::OnDestroy() {
    if (TowController* t = tow.get()) t->CarCoupled.Remove(token_);
}

void SetNewTarget::Moved() {
    Transform* target = newTarget.get();
    if (!target) return;
    if (PlayerData::GameRegime() == GameRegime::Missions) {
        if (TaskController* tc = TaskController::OfGame()) tc->SetNewTarget(target);
    } else if (FreeRideTaskController* fr = FreeRideTaskController::OfGame()) {
        fr->SetNewTarget(target);
    }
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

}  // namespace th
