/*
 * Drives one free-ride task at a time, mostly through events. Init finds the givers and connects
 * their start requests, the completion event and the loss event. StartTask copies the giver's
 * task, prepares the scene and stops game time; SetTaskTarget attaches the counter check that
 * raises TaskCompleted; StopMission restores time and leaves the clean-up to TurnOff one frame
 * later. CurrentTask is the state they share: while it is set no other task can start, and without
 * it the counter check does nothing.
 */
#include "tasks/FreeRideTaskController.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/physics/Collider.hpp"
#include "services/AdsManager.hpp"

namespace th {

namespace {
void showInterstitial() {
    if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowInterstitial();
}

// The type of the vehicle the player drives in free ride, if there is one.
std::optional<CarType> currentCarType() {
    PlayerData* pd = PlayerData::instance.get();
    PlayerCarRef car = pd ? pd->GetCurrentCar() : nullptr;
    if (!car) return std::nullopt;
    return car->type;
}
}  // namespace

// The game manager hands out only the interface, so the cast also gives null when another class
// implements it.
FreeRideTaskController* FreeRideTaskController::OfGame() {
    GameManager* gm = GameManager::instance.get();
    return gm ? dynamic_cast<FreeRideTaskController*>(gm->freeRide()) : nullptr;
}

void FreeRideTaskController::Init() {
    if (PlayerData::GameRegime() != GameRegime::Free) return;
    // Hidden givers count too: a task's after-objects may switch one on later.
    taskGivers.clear();
    for (TaskGiver* g : FindObjectsOfType<TaskGiver>(true)) taskGivers.push_back(g);
    taskController = FindObjectOfType<TaskController>(true);
    if (TaskController* tc = taskController.get()) arrow = tc->arrow;
    SetArrowActive(false);

    if (!taskController) Debug::LogError("There is no \"TaskController\" in FreeRideTaskController Component");
    if (taskGivers.empty())
        Debug::LogError("In free ride there is no one who gives tasks, add some \"TaskGiver\" components");

    Ref<FreeRideTaskController> self(this);
    for (auto& g : taskGivers)
        g->TaskCanBeStarted.Add([self](TaskGiver* giver) {
            if (self) self->StartTask(giver);
        });
    // First, so that the task is stopped before the other handlers read it.
    TaskCompleted.Add([self] {
        if (self) self->StopMission();
    });
    if (GameManager* gm = GameManager::instance.get())
        gm->YouLose.Add([self] {
            if (self) self->StopMission();
        });
}

void FreeRideTaskController::StartTask(TaskGiver* taskGiver) {
    // A request is ignored while a task is set, which includes the frame between the end of a task
    // and its clean-up in TurnOff.
    if (CurrentTask || !taskGiver) return;
    TaskController* tc = taskController.get();
    // Done before CurrentTask is set: a counter check left from the previous task returns early
    // while there is no task, so the reset cannot complete anything.
    if (tc) tc->ResetTaskCounters();
    TaskStarted.Invoke();
    showInterstitial();

    CurrentTask = taskGiver->task;
    SetObjects(*CurrentTask);
    CurrentTaskGiver = taskGiver;
    taskGiver->BlockMission = true;
    // The arrow routine ends as soon as it finds no running task, so it may be started only after
    // CurrentTask is set.
    if (CurrentTask->radius != 0 && tc) tc->UseArrow();

    // All markers go out, but the giver of this task keeps its object switched on. TurnOff later
    // brings back the givers that fit the vehicle.
    for (auto& ref : taskGivers) {
        TaskGiver* g = ref.get();
        if (!g) continue;
        if (GameObject* marker = g->activeMarker.get()) marker->SetActive(false);
        if (g != taskGiver) g->gameObject()->SetActive(false);
    }
    PlaceGoalZone(*CurrentTask);

    Time::setTimeScale(0);  // the game waits while the text is read
    if (GameManager* gm = GameManager::instance.get())
        if (TextManager* text = gm->textManager.get()) text->ShowText(CurrentTask->ShownDescription());
    SetTaskTarget();
}

void FreeRideTaskController::PlaceGoalZone(const Task& task) {
    SphereCollider* zone = GetComponent<SphereCollider>();
    // A radius of 0 means a task without a goal zone: the collider and the arrow go off and this
    // object stays where it is. With a radius of 15, the object moves to the task's position, if
    // it has one, and the sphere gets the radius 15.
    bool hasZone = task.radius != 0;
    if (zone) zone->setEnabled(hasZone);
    SetArrowActive(hasZone);
    if (!hasZone) return;
    if (Transform* p = task.position.get()) transform()->setPosition(p->position());
    if (zone) zone->radius = task.radius;
    Debug::Log(Str("Side task zone radius: ", task.radius));
}

void FreeRideTaskController::SetTaskTarget() {
    TaskController* tc = taskController.get();
    if (!tc || !CurrentTask) return;
    // Removes every listener, not just the previous task's check, so anything else that subscribes
    // to this event has to do so again after a task starts.
    tc->ItemIncremented.Clear();

    // Getter of the counter that decides this task. Items without a case, LogDelivery among them,
    // leave it null and get no counter check; such a task is completed through CompleteTask, which
    // FinishMission calls.
    int (TaskController::*counter)() const = nullptr;
    switch (CurrentTask->actionRequired) {
        case ItemType::CarEvacuated: counter = &TaskController::CurrentCarsEvacuated; break;
        case ItemType::TreeChopped: counter = &TaskController::CurrentTreesChopped; break;
        case ItemType::TreeDelivered: counter = &TaskController::CurrentTreeDelivered; break;
        case ItemType::LogInCart: counter = &TaskController::CurrentLogInCar; break;
        default: break;
    }
    // Checked after every counter change, whichever item changed, while a task runs.
    if (counter)
        tc->ItemIncremented.Add([self = Ref<FreeRideTaskController>(this), tc = Ref<TaskController>(tc),
                                 counter](ItemType) {
            if (!self || !tc || !self->CurrentTask) return;
            // One increment may add more than 1, so the test is not for equality: with a quantity
            // of 3, going from 2 to 4 also completes the task.
            if ((tc.get()->*counter)() >= self->CurrentTask->quantityActionRequired) self->TaskCompleted.Invoke();
        });
    ShowLoggingTruckLogs(*tc, CurrentTask->actionRequired == ItemType::LogDelivery);
}

// A delivery task loads the logs of the truck being driven; other tasks hide every load.
void FreeRideTaskController::ShowLoggingTruckLogs(const TaskController& tc, bool delivery) {
    GameManager* gm = GameManager::instance.get();
    Transform* vehicle = gm ? gm->playerTransform.get() : nullptr;
    for (auto& c : tc.loggingTruckLogsContainers) {
        GameObject* container = c.get();
        if (!container) continue;
        if (!delivery) {
            // Unloading reaches every container, while a delivery touches only those below the
            // player's vehicle and leaves the other trucks as they are.
            container->SetActive(false);
        } else if (vehicle && container->transform()->IsChildOf(vehicle)) {
            container->SetActive(true);
            for (Transform* log : container->transform()->children()) log->gameObject()->SetActive(true);
        }
    }
    if (delivery && gm)
        if (Button* b = gm->loggingTruckSwitchButton.get()) b->interactable = false;
}

// Runs for a completed task and also for a lost level, where there may be no task; TurnOff then
// finds no giver and skips the scene changes.
void FreeRideTaskController::StopMission() {
    // Undoes the stop made by StartTask. A scale of 0.1 or more, such as slow motion at 0.5, is
    // left alone.
    if (Time::timeScale() < 0.1f) Time::setTimeScale(1);
    showInterstitial();
    StartCoroutine(TurnOff());
    if (TaskController* tc = taskController.get()) tc->StopUseArrow();
    SetArrowActive(false);
}

// One frame late, so that the completion handlers still read the task.
Coroutine FreeRideTaskController::TurnOff() {
    co_await NextFrame{};
    if (TaskGiver* giver = CurrentTaskGiver.get()) {
        // Has to come before CurrentTask is reset below, since RunningTask() returns null from
        // then on.
        SetInactiveAfterSubtask(RunningTask());
        giver->ResetTask();
        std::optional<CarType> driven = currentCarType();
        for (auto& ref : taskGivers) {
            TaskGiver* g = ref.get();
            if (!g) continue;
            // Switches on the givers whose task fits the vehicle being driven; without a current
            // car it switches on none. Nothing is switched off here, so a giver for another
            // vehicle that is already on stays on.
            if (driven && g->task.carType == *driven) g->gameObject()->SetActive(true);
            if (!g->BlockMission)
                if (GameObject* marker = g->activeMarker.get()) marker->SetActive(true);
        }
    }
    CurrentTaskGiver = nullptr;
    CurrentTask.reset();
    transform()->setPosition(Vector3::zero);
}

// The inactive set is applied last, so an object listed in both ends up off.
void FreeRideTaskController::SetObjects(const Task& task) {
    task.setObjectsActiveForTask.SetActive(true);
    task.setObjectsInactiveForTask.SetActive(false);
}

// The order is the reverse of SetObjects: an object listed in both sets ends up on.
void FreeRideTaskController::SetInactiveAfterSubtask(const Task* task) {
    if (!task) return;
    task->setObjectsInactiveAfterTask.SetActive(false);
    task->setObjectsActiveAfterTask.SetActive(true);
}

void FreeRideTaskController::SetNewTarget(Transform* target) {
    if (target) transform()->setPosition(target->position());
}

void FreeRideTaskController::SetArrowActive(bool on) {
    if (Transform* a = arrow.get()) a->gameObject()->SetActive(on);
}

void FreeRideTaskController::OnTriggerEnter(Collider& other) {
    if (player_.Enter(other)) SetArrowActive(false);
}

void FreeRideTaskController::OnTriggerExit(Collider& other) {
    if (!player_.Exit(other)) return;
    // The player may also leave the volume between tasks, when the arrow must stay off.
    SetArrowActive(CurrentTask.has_value());
    Debug::Log("Exit side task trigger");
}

TH_REGISTER(FreeRideTaskController)

}  // namespace th
