// The game manager's creation, the vehicle choice and the start sequence.
#include "core/GameManager.hpp"

#include "core/CarView.hpp"
#include "core/ObjectPool.hpp"
#include "core/PlayerData.hpp"
#include "core/Task.hpp"
#include "core/WinScreen.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/vehicle/VehicleCameras.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "services/AdsManager.hpp"
#include "ui/PopupInfo.hpp"
#include "ui/TextManager.hpp"

namespace th {

Ref<GameManager> GameManager::instance;

namespace {
// Inactive children are searched too, since a vehicle may be switched off when its controller is
// looked up.
VehicleController* vehicleController(GameObject* vehicle) {
    return vehicle ? vehicle->GetComponentInChildren<VehicleController>(true) : nullptr;
}
void setControllerEnabled(GameObject* vehicle, bool on) {
    if (VehicleController* c = vehicleController(vehicle)) c->setEnabled(on);
}

// Switches the particle systems of the vehicle's active hierarchy and returns
// the objects switched. Whether an object is in it is read from the objects'
// own flags: the manager runs while the scene is still waking up, object by object.
std::vector<GameObject*> setParticlesActive(GameObject* vehicle, bool on) {
    // Systems already off by their own flag, or below an object that is off, are left out. So a
    // second call with true cannot find what a first call with false switched off, and the caller
    // has to keep the returned list to undo it. A system nested below one that was just switched
    // off is skipped, but keeps its own flag and comes back with its parent.
    std::vector<GameObject*> switched;
    for (ParticleSystem* p : vehicle->GetComponentsInChildren<ParticleSystem>(true)) {
        bool active = true;
        // Climbs from the particle object to the vehicle itself, the vehicle included, and stops
        // at the first object that is off.
        for (Transform* t = p->transform(); active; t = t->parent()) {
            active = t->gameObject()->activeSelf();
            if (t == vehicle->transform()) break;
        }
        if (!active) continue;
        p->gameObject()->SetActive(on);
        switched.push_back(p->gameObject());
    }
    return switched;
}

// With several vehicles of one type the earliest in the list wins; empty entries are passed over.
CarView* firstOfType(const std::vector<Ref<CarView>>& cars, CarType type) {
    for (auto& c : cars)
        if (CarView* v = c.get(); v && v->type == type) return v;
    return nullptr;
}

// An exact 0 is read as "no capacity given" and becomes 100, so the maximum is not left at zero.
float orHundred(float v) { return v == 0 ? 100.0f : v; }
}  // namespace

// Null when there is no task object or it carries no missions component, so callers test the
// result.
IMissions* GameManager::missions() const {
    GameObject* g = taskController.get();
    return g ? g->GetComponent<IMissions>() : nullptr;
}

IFreeRideTasks* GameManager::freeRide() const { return FindLink<IFreeRideTasks>(freeRideTaskController); }

// The order matters: the missions are initialised before ChooseCar, which asks them for the
// current task, and the bots come last, when the player's vehicle has been picked.
void GameManager::Awake() {
    instance = this;
    if (ObjectPool* p = pool.get()) p->Init();
    if (IMissions* tc = missions()) tc->Init();
    if (IFreeRideTasks* fr = freeRide()) fr->Init();
    ChooseCar();
    if (IBotSpawner* bots = FindLink<IBotSpawner>(botController)) bots->Init();
}

// Picks the vehicle to drive, from the saved current record in free ride and from the current task
// in a mission, then points the cameras, headlights and panels at it. If none matches it returns
// early and leaves playerCar as it was.
void GameManager::ChooseCar() {
    TurnOffCarsGUI();
    PlayerData* pd = PlayerData::instance.get();
    CarView* chosen = nullptr;
    std::vector<GameObject*> chosenEffects;
    if (PlayerData::GameRegime() == GameRegime::Free) {
        // Every vehicle stands in the world, parked, its effects off.
        if (PlayerCarRef current = pd ? pd->GetCurrentCar() : nullptr) chosen = firstOfType(cars, current->type);
        // The choice is made before this loop so that the loop can recognise the chosen view and
        // keep the list of its effects.
        for (auto& c : cars) {
            GameObject* view = c ? c->view.get() : nullptr;
            if (!view) continue;
            view->SetActive(true);
            setControllerEnabled(view, false);
            std::vector<GameObject*> off = setParticlesActive(view, false);
            if (chosen && view == chosen->view.get()) chosenEffects = off;
        }
    } else {
        // In a mission the other vehicles are hidden altogether; the chosen one is switched on
        // again below.
        for (auto& c : cars)
            if (GameObject* view = c ? c->view.get() : nullptr) view->SetActive(false);
        if (IMissions* tc = missions()) chosen = firstOfType(cars, tc->CurrentTask().carType);
    }
    if (!chosen) {
        Debug::LogError("GameManager: the vehicle list has no vehicle for this level");
        return;
    }

    if (GameObject* view = chosen->view.get()) {
        view->SetActive(true);
        setControllerEnabled(view, true);
        // The effects parked with the others are the driven vehicle's again
        // (its exhaust smokes); searched anew they would no longer be found.
        for (GameObject* g : chosenEffects) g->SetActive(true);
        setParticlesActive(view, true);
    }
    // The last child is left as it is: with four children, only 0, 1 and 2 are switched on.
    if (Transform* dirt = chosen->transform()->Find("DirtParticles"))
        for (int i = 0; i < dirt->childCount() - 1; ++i) dirt->GetChild(i)->gameObject()->SetActive(true);

    // The fields are set before the panels further down, because SetActiveIndividualGUI reads
    // playerCar.
    playerCar = chosen;
    inDirt = false;
    playerTransform = chosen->transform();
    for (ChaseCamera* cam : FindObjectsOfType<ChaseCamera>(true)) cam->target = chosen->transform();
    playerHeadLights = FindComponentOfType(chosen->gameObject(), "HeadLights");
    if (!playerHeadLights) Debug::LogWarning("There's no headlights on player's car");

    // TurnOffCarsGUI has hidden the panels of the single vehicles at the top, so only those of the
    // new vehicle end up visible.
    SetActive(commonGUI, true);
    SetActive(commonCarGUI, true);
    SetActiveIndividualGUI();

    // Only a mission moves the vehicle to a start position, and a task without one leaves it where
    // it stands.
    if (PlayerData::GameRegime() == GameRegime::Missions)
        if (IMissions* tc = missions())
            if (Transform* start = tc->CurrentTask().startPosition.get())
                chosen->transform()->SetPositionAndRotation(start->position(), start->rotation());
}

void GameManager::Start() {
    if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowInterstitial();

    // The callbacks below hold this reference and not a bare this, and test it on each call, since
    // the events may still fire after the manager is gone.
    Ref<GameManager> self(this);
    IMissions* tc = missions();
    if (PlayerData::GameRegime() == GameRegime::Missions) {
        if (tc) tc->MissionCompletedEvent().Add([self] {
                if (self) self->ShowWinMenu();
            });
    } else if (IFreeRideTasks* fr = freeRide(); fr && tc) {
        fr->TaskCompletedEvent().Add([self] {
            if (self) self->ShowTaskCompletionMenu();
        });
        fr->TaskStartedEvent().Add([self] {
            if (self) self->taskPaid_ = false;
        });
    }

    PlayerData* pd = PlayerData::instance.get();
    // The data is loaded before the gold, steering type, tutorial marks and vehicle record are
    // read below; moved further down, those would show the state from before loading.
    if (pd) pd->LoadData();

    auto showMoney = [self] {
        if (self && self->moneyText) self->moneyText->text = std::to_string(PlayerData::Gold());
    };
    // Called once by hand so that the label is right before the first change of gold; the token is
    // kept for OnDisable.
    showMoney();
    goldToken_ = PlayerData::GoldChanged.Add(showMoney);

    SetSteeringType(PlayerData::steeringType);
    if (CarView* car = playerCar.get()) CheckTutorialCompletion(car->type);
    StartCoroutine(MarkerRoutine());
    StartCoroutine(StartRoutine());

    // The label is taken from the button's first child. If the object is missing, both references
    // stay as they were.
    auto lookUp = [](const Ref<GameObject>& go, Ref<Button>& button, Ref<Text>& label) {
        GameObject* g = go.get();
        if (!g) return;
        button = g->GetComponent<Button>();
        if (g->transform()->childCount() > 0) label = g->transform()->GetChild(0)->gameObject()->GetComponent<Text>();
    };
    lookUp(interactionButtonGO, interactionButton, interactionButtonText);
    lookUp(interactionRepairButtonGO, interactionRepairButton, interactionRepairButtonText);

    StartFuelAndDurability();
    SetFuelInteractionButton(false, "", nullptr, true, false);
    playerCarController = playerTransform ? vehicleController(playerTransform->gameObject()) : nullptr;
    if (pd) pd->SaveData();
    if (IFogMapStart* fog = FindLink<IFogMapStart>(fogOfWar)) fog->Init();
}

// The record of the vehicle being driven gives the fuel and durability the
// level starts with; the bars and the checks follow them from now on.
void GameManager::StartFuelAndDurability() {
    // In free ride the record is the player's current vehicle; in a mission it is the table's
    // record for the type being driven.
    Ref<GameManager> self(this);
    PlayerData* pd = PlayerData::instance.get();
    currentPlayerCarInfo = nullptr;
    if (pd && playerCar)
        currentPlayerCarInfo = PlayerData::GameRegime() == GameRegime::Free ? pd->GetCurrentCar()
                                                                             : pd->GetCarOfType(playerCar->type);
    // A mission vehicle without a record in the table starts full.
    if (!currentPlayerCarInfo)
        currentPlayerCarInfo = std::make_shared<PlayerCar>(playerCar ? playerCar->type : CarType::LoggingTruck, 0,
                                                           true, 100.0f, 100.0f);
    // The value and its maximum are set before the subscriptions, so that neither callback runs
    // with the new fuel and the old maximum. The bar and the empty-tank check are then run once by
    // hand.
    PlayerData::SetFuel(currentPlayerCarInfo->tankVolume);
    PlayerData::MaxFuel = orHundred(currentPlayerCarInfo->MAXTANKVOLUME);
    fuelBarToken_ = PlayerData::FuelChanged.Add([self] {
        if (self) self->FuelGUIChange();
    });
    fuelCheckToken_ = PlayerData::FuelChanged.Add([self] {
        if (self) self->CheckForEmptyPetrolTank();
    });
    FuelGUIChange();
    CheckForEmptyPetrolTank();
    PlayerData::SetDurability(currentPlayerCarInfo->durability);
    PlayerData::MaxDurability = orHundred(currentPlayerCarInfo->MAXDURABILITY);
    durabilityBarToken_ = PlayerData::DurabilityChanged.Add([self] {
        if (self) self->DurabilityGUIChange();
    });
    breakdownToken_ = PlayerData::DurabilityChanged.Add([self] {
        if (self) self->CheckIfCarBroken();
    });
    DurabilityGUIChange();
}

// The events belong to PlayerData and not to this object, so the five subscriptions made in Start
// and StartFuelAndDurability are taken back here by their tokens.
void GameManager::OnDisable() {
    PlayerData::GoldChanged.Remove(goldToken_);
    PlayerData::FuelChanged.Remove(fuelBarToken_);
    PlayerData::FuelChanged.Remove(fuelCheckToken_);
    PlayerData::DurabilityChanged.Remove(durabilityBarToken_);
    PlayerData::DurabilityChanged.Remove(breakdownToken_);
}

// Moves the mark once a second to a point 50 units above the vehicle, so a vehicle at height 12
// has its mark at 62. Both objects are tested anew on each pass, as either may be missing.
Coroutine GameManager::MarkerRoutine() {
    for (;;) {
        if (GameObject* mark = playerMark.get(); mark && playerTransform)
            mark->transform()->setPosition(playerTransform->position() + Vector3::up * 50.0f);
        co_await WaitForSeconds(1);
    }
}

// Leaves one second between Start and the call of Play.
Coroutine GameManager::StartRoutine() {
    co_await WaitForSeconds(1);
    Play();
}

void GameManager::TurnOffCarsGUI() {
    for (auto* g : {&timberTruckCraneGUI, &timberTruckCarGUI, &towGUI, &towCarGUI, &loggingTruckCarGUI, &loggingTruckGUI})
        SetActive(*g, false);
}

void GameManager::SetActiveIndividualGUI() {
    CarView* car = playerCar.get();
    if (!car) return;
    switch (car->type) {
        case CarType::TowTruck: SetActive(towCarGUI, true); break;
        case CarType::LoggingTruck: SetActive(loggingTruckCarGUI, true); break;
        case CarType::TimberHarvester: SetActive(timberTruckCarGUI, true); break;
        // Other types have no panel of their own and use only the common ones.
        default: break;
    }
}

// Shows at most one tutorial, and only while its mark is 0; any other value counts as completed.
void GameManager::CheckTutorialCompletion(CarType car) {
    if ((car == CarType::UAZ || car == CarType::KRAZ) && PlayerData::tutorialCompleted == 0)
        SetActive(tutorialCommon, true);
    else if (car == CarType::TimberHarvester && PlayerData::tutorialCompletedTimber == 0)
        SetActive(tutorialHarvester, true);
    else if (car == CarType::TowTruck && PlayerData::tutorialCompletedTow == 0)
        SetActive(tutorialTow, true);
}

void GameManager::TutorialCompleted() {
    if (PlayerData* pd = PlayerData::instance.get()) {
        // The mark is set before saving, so that the file already holds it; the two methods below
        // follow the same order.
        pd->TutorialCompleted();
        pd->SaveData();
    }
}
void GameManager::TutorialCompletedTimber() {
    if (PlayerData* pd = PlayerData::instance.get()) {
        pd->TutorialCompletedTimber();
        pd->SaveData();
    }
}
void GameManager::TutorialCompletedTow() {
    if (PlayerData* pd = PlayerData::instance.get()) {
        pd->TutorialCompletedTow();
        pd->SaveData();
    }
}

TH_REGISTER(GameManager)

}  // namespace th
