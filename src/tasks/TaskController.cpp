/*
 * Runs a career mission: takes the task of the current level, places the goal zone on its own
 * object, counts the player's work and raises MissionCompleted when the goal is met. In free ride
 * Init does nothing, and the free-ride controller uses this object's counters, arrow and
 * ItemIncremented event for its own tasks. Write stores a counter before it raises that event, so
 * listeners read the new value. The arrow aims at this object in a mission and at the free-ride
 * controller's object in free ride.
 */
#include "tasks/TaskController.hpp"

#include "core/AudioManager.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

namespace {
TextManager* regimePanel(TextManager* freeRide, TextManager* missions) {
    return PlayerData::GameRegime() == GameRegime::Free ? freeRide : missions;
}
}  // namespace

TaskController* TaskController::OfGame() {
    GameManager* gm = GameManager::instance.get();
    GameObject* g = gm ? gm->taskController.get() : nullptr;
    return g ? g->GetComponent<TaskController>() : nullptr;
}

void TaskController::Init() {
    if (PlayerData::GameRegime() == GameRegime::Free) return;
    // Comes first because everything below reads the currentTask that it fills.
    SetMission(PlayerData::missionLevel);
    if (currentTask.position && currentTask.radius != 0) {
        // Init runs from the game manager's Awake, maybe before this object is live.
        if (gameObject()->activeInHierarchy()) StartCoroutine(MissionArrow());
        else missionArrowWanted_ = true;
    }

    // Counter that decides this mission. Items without a case, such as LogDelivery, leave it null
    // and get no goal check; such a mission is completed through CompleteMission, which
    // FinishMission calls.
    int TaskController::*counter = nullptr;
    switch (currentTask.actionRequired) {
        case ItemType::CarEvacuated: counter = &TaskController::currentCarsEvacuated; break;
        case ItemType::LogInCart: counter = &TaskController::currentLogInCar; break;
        case ItemType::TreeChopped: counter = &TaskController::currentTreesChopped; break;
        case ItemType::TreeDelivered: counter = &TaskController::currentTreeDelivered; break;
        default: break;
    }
    // The goal check runs after every counter change, whichever item changed.
    if (counter)
        ItemIncremented.Add([this, counter](ItemType) {
            if (this->*counter >= currentTask.quantityActionRequired) MissionCompleted.Invoke();
        });

    bool delivery = currentTask.actionRequired == ItemType::LogDelivery;
    for (auto& c : loggingTruckLogsContainers) {
        GameObject* container = c.get();
        if (!container) continue;
        // Unlike in free ride, a delivery loads every container, whichever truck it belongs to.
        container->SetActive(delivery);
        if (delivery)
            for (Transform* log : container->transform()->children()) log->gameObject()->SetActive(true);
    }
    if (delivery)
        if (GameManager* gm = GameManager::instance.get())
            if (Button* b = gm->loggingTruckSwitchButton.get()) b->interactable = false;
}

void TaskController::SetMission(int id) {
    ID = id;
    // Valid ids run from 0 to one below the size: with 12 tasks, 12 is already outside. The empty
    // task then gives the rest of the method something to read.
    if (id < 0 || id >= static_cast<int>(tasks.size())) {
        Debug::LogError(Str("TaskController has no task for mission ", id, " (it holds ", tasks.size(), ")"));
        currentTask = Task{};
    } else {
        currentTask = tasks[id];
    }

    SphereCollider* zone = GetComponent<SphereCollider>();
    bool hasZone = currentTask.radius != 0;
    // A task without a zone counts as being in the right place from the start; otherwise the
    // player has to drive in first.
    correct_zone = !hasZone;
    if (zone) zone->setEnabled(hasZone);
    SetArrowActive(hasZone);
    if (hasZone) {
        if (Transform* p = currentTask.position.get()) transform()->setPosition(p->position());
        if (zone) zone->radius = currentTask.radius;
    }

    // Missions 1, 2 and 5 each hold their text back until their own tutorial is done: mission 2
    // with tutorialCompletedTimber at 0 shows nothing until the event comes.
    bool waitForTutorial = (id == 1 && PlayerData::tutorialCompleted == 0) ||
                           (id == 2 && PlayerData::tutorialCompletedTimber == 0) ||
                           (id == 5 && PlayerData::tutorialCompletedTow == 0);
    // The earlier subscription goes first, or a second SetMission would leave two listeners
    // showing the text.
    PlayerData::TutorialCompletedEvent.Remove(tutorialToken_);
    tutorialToken_ = 0;
    if (waitForTutorial) {
        // Shows whatever currentTask holds when the event fires, on the game manager's panels; the
        // direct path below uses this object's own. The listener stays until the next SetMission
        // or OnDestroy.
        tutorialToken_ = PlayerData::TutorialCompletedEvent.Add([self = Ref<TaskController>(this)] {
            GameManager* gm = GameManager::instance.get();
            if (TaskController* tc = self.get(); tc && gm)
                tc->ShowMissionText(regimePanel(gm->textManager.get(), gm->textManagerCareerRegime.get()));
        });
    } else {
        ShowMissionText(regimePanel(textManager.get(), textManagerCareerRegime.get()));
    }
    SetObjects(currentTask);
}

void TaskController::ShowMissionText(TextManager* panel) {
    if (panel) panel->ShowText(currentTask.ShownDescription());
}

void TaskController::Write(int& counter, int value, ItemType item) {
    counter = value;
    ItemIncremented.Invoke(item);
}

void TaskController::IncrementItem(ItemType item, int quantity) {
    switch (item) {
        case ItemType::CarEvacuated: SetCurrentCarsEvacuated(CurrentCarsEvacuated() + quantity); break;
        case ItemType::TreeChopped: SetCurrentTreesChopped(CurrentTreesChopped() + quantity); break;
        case ItemType::TreeDelivered: SetCurrentTreeDelivered(CurrentTreeDelivered() + quantity); break;
        case ItemType::LogInCart: SetCurrentLogInCar(CurrentLogInCar() + quantity); break;
        default: break;  // delivered cargo is judged by its own triggers
    }
}

// Free ride calls this at the start of a task, since counts left from the one before would
// otherwise go towards the new goal.
void TaskController::ResetTaskCounters() {
    SetCurrentCarsEvacuated(0);
    SetCurrentLogInCar(0);
    SetCurrentTreeDelivered(0);
    SetCurrentTreesChopped(0);
}

void TaskController::CompleteMission() {
    // Raised before the progress changes, so handlers that run now still see the old highestLevel.
    MissionCompleted.Invoke();
    // Only winning the newest level moves progress on: with highestLevel at 4, winning mission 4
    // makes it 5, while replaying mission 2 changes nothing. Completing mission 4 a second time no
    // longer matches, and LASTMISSION is the ceiling.
    if (PlayerData::missionLevel == PlayerData::highestLevel && PlayerData::highestLevel < PlayerData::LASTMISSION) {
        ++PlayerData::highestLevel;
        if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
    }
    AudioManager::Play("win");
    if (GameManager* gm = GameManager::instance.get()) {
        gm->TurnOffCarsGUI();
        if (GameObject* g = gm->commonGUI.get()) g->SetActive(false);
    }
    if (WinScreen* w = win_screen.get()) w->Show(currentTask.reward);
}

void TaskController::AddGold(int reward) { PlayerData::SetGold(PlayerData::Gold() + reward); }

// Moves this object, and the goal zone with it. MissionArrow reads the position anew on each
// frame, so the arrow follows without being told.
void TaskController::SetNewTarget(Transform* target) {
    if (target) transform()->setPosition(target->position());
}

// An object listed in both sets ends up off, because the inactive set is applied last.
void TaskController::SetObjects(const Task& task) {
    task.setObjectsActiveForTask.SetActive(true);
    task.setObjectsInactiveForTask.SetActive(false);
}

void TaskController::SetArrowActive(bool on) {
    if (Transform* a = arrow.get()) a->gameObject()->SetActive(on);
}

// The arrow looks at the target, tipped down to 60 degrees so it reads from the chase camera.
void TaskController::PointArrowAt(Vector3 target) {
    Transform* a = arrow.get();
    if (!a) return;
    a->LookAt(target);
    tmpVect3 = a->eulerAngles();
    // Replaces only the tilt; the heading found by LookAt is kept.
    tmpVect3.x = 60;
    a->setEulerAngles(tmpVect3);
}

// Only turns the arrow. Showing and hiding it is left to SetMission, the checkpoints and the
// trigger handlers, so the arrow may be hidden while this runs.
Coroutine TaskController::MissionArrow() {
    while (currentTask.radius != 0) {
        PointArrowAt(transform()->position());
        co_await NextFrame{};
    }
}

void TaskController::UseArrow() {
    // Stops the routine of an earlier task first, so that two never turn the arrow at once.
    StopCoroutine(freeRideArrow_);
    freeRideArrow_ = StartCoroutine(FreeRideArrow());
}

// The routine would end by itself on its next step; stopping it at once
// keeps it from switching the arrow back on in between.
void TaskController::StopUseArrow() {
    StopCoroutine(freeRideArrow_);
    freeRideArrow_ = {};
}

Coroutine TaskController::FreeRideArrow() {
    for (;;) {
        // Looked up again on each pass, because the task can end or the manager disappear between
        // frames.
        GameManager* gm = GameManager::instance.get();
        IFreeRideTasks* fr = gm ? gm->freeRide() : nullptr;
        const Task* task = fr ? fr->RunningTask() : nullptr;
        if (!task || task->radius == 0) {
            SetArrowActive(false);
            co_return;
        }
        SetArrowActive(true);
        // The target is the object that implements the interface, which the free-ride controller
        // moves to the goal zone. If the implementer is not a component, the arrow is shown but
        // not turned.
        if (auto* c = dynamic_cast<Component*>(fr)) PointArrowAt(c->transform()->position());
        co_await NextFrame{};
    }
}

void TaskController::Start() {
    // Set by Init when this object was not yet active. Clearing it keeps the routine from being
    // started twice.
    if (missionArrowWanted_) {
        missionArrowWanted_ = false;
        StartCoroutine(MissionArrow());
    }
}

// The event belongs to PlayerData, not to this object, so the subscription has to be taken back
// here.
void TaskController::OnDestroy() { PlayerData::TutorialCompletedEvent.Remove(tutorialToken_); }

void TaskController::OnTriggerEnter(Collider& other) {
    if (!player_.Enter(other)) return;
    correct_zone = true;
    SetArrowActive(false);
}

void TaskController::OnTriggerExit(Collider& other) {
    if (!player_.Exit(other)) return;
    // Undoes the entry completely: the player has to be inside the zone, not merely to have been
    // there.
    correct_zone = false;
    SetArrowActive(true);
}

TH_REGISTER(TaskController)

}  // namespace th
