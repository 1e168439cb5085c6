/*
 * Polls the played task each frame, opens the panel only while that task asks for logs in the
 * cart, and then rewrites the count from the task controller.
 */
#include "logging/LoadIndicator.hpp"

#include "engine/ui/Graphic.hpp"
#include "logging/LogCargo.hpp"
#include "tasks/TaskController.hpp"

namespace th {

TH_REGISTER(LoadIndicator)

void LoadIndicator::Update() {
    TaskController* tc = TaskController::OfGame();
    const Task* task = PlayedTask();
    bool loading = tc && task && task->actionRequired == ItemType::LogInCart;
    // Switched only when the state differs.
    if (GameObject* p = panel.get(); p && p->activeSelf() != loading) p->SetActive(loading);
    if (!loading) return;
    if (Text* t = count.get())
        t->text = Str("LOGS  ", tc->CurrentLogInCar(), " / ", task->quantityActionRequired);
}

}  // namespace th
