#pragma once
#include <optional>
#include <vector>

#include "core/SceneLinks.hpp"
#include "core/Task.hpp"
#include "engine/Engine.hpp"
#include "tasks/PlayerContact.hpp"
#include "tasks/TaskController.hpp"
#include "tasks/TaskGiver.hpp"

namespace th {

// Runs free ride: starts the task of the giver the player drives into (the
// game pauses on the task's text), places the goal zone (a sphere trigger on
// this object) and the arrow, watches the mission controller's counters and
// ends the task when its goal is met, its finish is reached or the level is
// lost. The task stays readable for one frame after it ends, for the
// completion screen.
class FreeRideTaskController : public MonoBehaviour, public IFreeRideTasks {
    TH_COMPONENT(FreeRideTaskController, MonoBehaviour)
    std::vector<Ref<TaskGiver>> taskGivers;  // found in Init
    Ref<Transform> arrow;                    // the mission controller's
    Ref<TaskController> taskController;      // found in Init; holds the counters
    Event<> TaskCompleted;
    Event<> TaskStarted;
    Ref<TaskGiver> CurrentTaskGiver;
    std::optional<Task> CurrentTask;  // none between tasks

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("taskGivers", taskGivers);
        v.field("arrow", arrow);
        v.field("taskController", taskController);
        v.field("CurrentTaskGiver", CurrentTaskGiver);
        v.method("SetTaskTarget", &FreeRideTaskController::SetTaskTarget);
        v.method("StopMission", &FreeRideTaskController::StopMission);
        v.method("CompleteTask", &FreeRideTaskController::CompleteTask);
    }

    // The game scene's controller, through the game manager; null outside it.
    static FreeRideTaskController* OfGame();

    // IFreeRideTasks
    void Init() override;
    Event<>& TaskCompletedEvent() override { return TaskCompleted; }
    Event<>& TaskStartedEvent() override { return TaskStarted; }
    const Task* RunningTask() const override { return CurrentTask ? &*CurrentTask : nullptr; }

    void StartTask(TaskGiver* taskGiver);
    void SetTaskTarget();
    void StopMission();
    void CompleteTask() { TaskCompleted.Invoke(); }
    void SetObjects(const Task& task);
    void SetInactiveAfterSubtask(const Task* task);
    void SetNewTarget(Transform* target);

    void OnDisable() override { player_.Clear(); }
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void SetArrowActive(bool on);
    void PlaceGoalZone(const Task& task);
    void ShowLoggingTruckLogs(const TaskController& tc, bool delivery);
    Coroutine TurnOff();
    PlayerPresence player_;
};

}  // namespace th
