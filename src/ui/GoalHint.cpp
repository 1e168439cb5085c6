/*
 * Keeps the HUD label's text in step with the game: Update polls on unscaled time, and Current
 * builds the line from the game regime and the running task.
 */
#include "ui/GoalHint.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "tasks/FreeRideTaskController.hpp"
#include "tasks/TaskController.hpp"

namespace th {

std::string GoalHint::Current() const {
    if (PlayerData::GameRegime() == GameRegime::Free) {
        FreeRideTaskController* fr = FreeRideTaskController::OfGame();
        const Task* t = fr ? fr->RunningTask() : nullptr;
        if (!t) return idleText;
        return t->special_name.empty() ? "Follow the arrow to the goal" : t->special_name;
    }
    GameManager* gm = GameManager::instance.get();
    TaskController* tc = gm ? gm->taskController.get() : nullptr;
    // With missionLevel 3, the title "Logs" gives "Mission 3 - Logs"; no controller or an empty
    // title gives plain "Mission 3".
    std::string title = tc ? tc->currentTask.special_name : std::string();
    std::string mission = "Mission " + std::to_string(PlayerData::missionLevel);
    return title.empty() ? mission : mission + " - " + title;
}

void GoalHint::Update() {
    // A few times a second is plenty for a line of text.
    nextCheck_ -= Time::unscaledDeltaTime();
    // Without a label the timer still runs down, so a label set later is filled at the next
    // Update.
    if (nextCheck_ > 0 || !label) return;
    nextCheck_ = 0.25f;
    std::string s = Current();
    if (label->text != s) label->text = s;
}

TH_REGISTER(GoalHint)

}  // namespace th
