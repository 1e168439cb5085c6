#pragma once
#include <vector>

#include "core/SceneLinks.hpp"
#include "core/Task.hpp"
#include "core/WinScreen.hpp"
#include "engine/Engine.hpp"
#include "tasks/PlayerContact.hpp"
#include "ui/TextManager.hpp"

namespace th {

class SphereCollider;

// The mission controller: picks the mission's task, places the goal zone (a
// sphere trigger on this object), points the arrow at it, shows the mission
// text, keeps the four item counters that the gameplay raises and declares
// the mission completed. In free ride it only holds the counters, the arrow
// and the log containers.
class TaskController : public MonoBehaviour, public IMissions {
    TH_COMPONENT(TaskController, MonoBehaviour)
    Ref<WinScreen> win_screen;
    Ref<GameObject> lose_screen;
    Ref<TextManager> textManager;
    Ref<TextManager> textManagerCareerRegime;
    Ref<GameObject> gameGUI;
    Ref<Transform> arrow;
    std::vector<Ref<GameObject>> loggingTruckLogsContainers;
    bool correct_zone = false;
    std::vector<Task> tasks;  // indexed by mission number
    Task currentTask;
    Event<> MissionCompleted;
    Event<ItemType> ItemIncremented;
    Vector3 tmpVect3;
    int ID = 0;
    int currentCarsEvacuated = 0;
    int currentTreesChopped = 0;
    int currentTreeDelivered = 0;
    int currentLogInCar = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("win_screen", win_screen);
        v.field("lose_screen", lose_screen);
        v.field("textManager", textManager);
        v.field("textManagerCareerRegime", textManagerCareerRegime);
        v.field("gameGUI", gameGUI);
        v.field("arrow", arrow);
        v.field("loggingTruckLogsContainers", loggingTruckLogsContainers);
        v.field("correct_zone", correct_zone);
        v.field("tasks", tasks);
        v.field("currentTask", currentTask);
        v.field("ID", ID);
        v.field("currentCarsEvacuated", currentCarsEvacuated);
        v.field("currentTreesChopped", currentTreesChopped);
        v.field("currentTreeDelivered", currentTreeDelivered);
        v.field("currentLogInCar", currentLogInCar);
        v.method("SetMission", &TaskController::SetMission);
        v.method("ResetTaskCounters", &TaskController::ResetTaskCounters);
        v.method("CompleteMission", &TaskController::CompleteMission);
        v.method("AddGold", &TaskController::AddGold);
        v.method("UseArrow", &TaskController::UseArrow);
        v.method("StopUseArrow", &TaskController::StopUseArrow);
    }

    // The game manager's mission controller, or null.
    static TaskController* OfGame();

    void Init() override;
    Event<>& MissionCompletedEvent() override { return MissionCompleted; }
    const Task& CurrentTask() const override { return currentTask; }
    GameObject* GameGUI() const override { return gameGUI.get(); }
    void SetMission(int id);

    // The counters: every write raises ItemIncremented, also a write of the same value.
    int CurrentCarsEvacuated() const { return currentCarsEvacuated; }
    int CurrentTreesChopped() const { return currentTreesChopped; }
    int CurrentTreeDelivered() const { return currentTreeDelivered; }
    int CurrentLogInCar() const { return currentLogInCar; }
    void SetCurrentCarsEvacuated(int v) { Write(currentCarsEvacuated, v, ItemType::CarEvacuated); }
    void SetCurrentTreesChopped(int v) { Write(currentTreesChopped, v, ItemType::TreeChopped); }
    void SetCurrentTreeDelivered(int v) { Write(currentTreeDelivered, v, ItemType::TreeDelivered); }
    void SetCurrentLogInCar(int v) { Write(currentLogInCar, v, ItemType::LogInCart); }
    // Adds `quantity` (+1 or -1) to the counter of `item`; Default, No and LogDelivery count nothing.
    void IncrementItem(ItemType item, int quantity);
    void ResetTaskCounters();

    void CompleteMission();
    void AddGold(int reward) override;
    void SetNewTarget(Transform* target);
    void SetObjects(const Task& task);
    void UseArrow();
    void StopUseArrow();

    void Start() override;
    void OnDestroy() override;
    void OnDisable() override { player_.Clear(); }
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void Write(int& counter, int value, ItemType item);
    void ShowMissionText(TextManager* panel);
    void SetArrowActive(bool on);
    void PointArrowAt(Vector3 target);
    Coroutine MissionArrow();
    Coroutine FreeRideArrow();
    CoroutineHandle freeRideArrow_;
    EventToken tutorialToken_ = 0;
    bool missionArrowWanted_ = false;
    PlayerPresence player_;
};

}  // namespace th
