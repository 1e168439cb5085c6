/*
 * Carries out what the player's vehicle sets off on entering a trigger: completing, moving on to
 * the next target, or losing. The handlers look up the game manager and controllers at the moment
 * of entry and pass over those that are absent.
 */
#include "tasks/MissionTriggers.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "tasks/FreeRideTaskController.hpp"

namespace th {

void FinishMission::OnPlayerEnter() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (PlayerData::GameRegime() == GameRegime::Missions) {
        if (TaskController* tc = TaskController::OfGame()) tc->CompleteMission();
    } else if (FreeRideTaskController* fr = FreeRideTaskController::OfGame(); fr && fr->CurrentTask) {
        // Reached only with a task set; otherwise the event would still run StopMission and ask
        // for an interstitial.
        fr->CompleteTask();
    }
}

void Checkpoint::OnPlayerEnter() {
    if (reached) return;
    // Set for good, so the checkpoint does nothing more even if its object is switched on again.
    reached = true;
    TaskController* tc = TaskController::OfGame();
    if (Transform* target = newTarget.get()) {
        if (tc) tc->SetNewTarget(target);
        target->gameObject()->SetActive(true);
        gameObject()->SetActive(false);
    } else if (tc && tc->arrow) {
        tc->arrow->gameObject()->SetActive(false);
    }
}

void LoseTrigger::OnPlayerEnter() {
    if (GameManager* gm = GameManager::instance.get()) gm->GameOver();
}

TH_DESCRIBE(PlayerTrigger)
TH_REGISTER(FinishMission)
TH_REGISTER(Checkpoint)
TH_REGISTER(LoseTrigger)
TH_REGISTER(PlayerCloseToTarget)

}  // namespace th
