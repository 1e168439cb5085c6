#include "logging/LoadIndicator.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/ui/Graphic.hpp"
#include "tasks/TaskController.hpp"

namespace th {

TH_REGISTER(LoadIndicator)

void LoadIndicator::Update() {
    GameManager* gm = GameManager::instance.get();
    TaskController* tc = TaskController::OfGame();
    const Task* task = nullptr;
    if (gm && PlayerData::GameRegime() == GameRegime::Free) {
        if (IFreeRideTasks* fr = gm->freeRide()) task = fr->RunningTask();
    } else if (tc) {
        task = &tc->currentTask;
    }
    bool loading = tc && task && task->actionRequired == ItemType::LogInCart;
    if (GameObject* p = panel.get(); p && p->activeSelf() != loading) p->SetActive(loading);
    if (!loading) return;
    if (Text* t = count.get())
        t->text = Str("LOGS  ", tc->CurrentLogInCar(), " / ", task->quantityActionRequired);
}

}  // namespace th
