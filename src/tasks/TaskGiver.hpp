#pragma once
#include <vector>

#include "core/Task.hpp"
#include "engine/Engine.hpp"
#include "tasks/PlayerContact.hpp"

namespace th {

// A free-ride task giver: a trigger volume with a marker that offers one
// task, set in the scene or drawn from a list. The player's vehicle driving
// in asks the free-ride controller to start it; once the task has ended the
// giver stays blocked for five minutes of game time.
class TaskGiver : public MonoBehaviour {
    TH_COMPONENT(TaskGiver, MonoBehaviour)
    static constexpr float BlockSeconds = 300;

    Event<TaskGiver*> TaskCanBeStarted;
    Task task;
    bool BlockMission = false;  // true while the giver may not start its task
    Ref<GameObject> activeMarker;
    bool chooseRandomly = false;
    std::vector<Task> randomMissionContainer;
    std::vector<Vector3> initialObjectPositions;       // of task.setObjectsActiveForTask, on the first frame
    std::vector<Quaternion> initialObjectQuaternions;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("task", task);
        v.field("BlockMission", BlockMission);
        v.field("activeMarker", activeMarker);
        v.field("chooseRandomly", chooseRandomly);
        v.field("randomMissionContainer", randomMissionContainer);
        v.field("initialObjectPositions", initialObjectPositions);
        v.field("initialObjectQuaternions", initialObjectQuaternions);
        v.method("ResetTask", &TaskGiver::ResetTask);
        v.method("GetRandomMissionIfNeeded", &TaskGiver::GetRandomMissionIfNeeded);
    }

    // The task has ended: block the giver for a while and put the task's objects back.
    void ResetTask();
    // With chooseRandomly, any entry of randomMissionContainer; an empty list keeps `task`.
    void GetRandomMissionIfNeeded();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void SetMarker(bool on);
    void RecordObjectPoses();
    void RestoreObjectPoses();
    void StartBlockOff(float seconds);
    Coroutine BlockOff(float seconds);
    CoroutineHandle blockOff_;
    // Game time at which a pending block-off ends; negative when none is pending.
    // Kept so that the wait survives the giver being switched off meanwhile.
    double unblockAt_ = -1;
    PlayerPresence player_;
};

}  // namespace th
