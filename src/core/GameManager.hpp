#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/CarType.hpp"
#include "core/PlayerCar.hpp"
#include "core/SceneLinks.hpp"
#include "engine/Engine.hpp"

namespace th {

// Included by most of the game: what the fields name is declared, not included.
class AudioSource;
class Button;
class CarView;
class Image;
class ObjectPool;
class PopupInfo;
class Slider;
class Text;
class TextManager;
class VehicleController;
class WinScreen;

// The game scene's hub. When created it wires the scene's systems together
// and puts the player into the level's vehicle; on its first frame it runs
// the start sequence; then the rest of the scene reaches the player's
// vehicle, the vehicle list and the level's operations through `instance`.
class GameManager : public MonoBehaviour {
    TH_COMPONENT(GameManager, MonoBehaviour)
    static Ref<GameManager> instance;

    // ---- scene fields ----
    Ref<GameObject> botController;           // IBotSpawner
    Ref<ObjectPool> pool;
    Ref<WinScreen> winMenu;
    Ref<WinScreen> taskCompletionMenu;
    Ref<GameObject> taskController;          // IMissions
    Ref<GameObject> freeRideTaskController;  // IFreeRideTasks
    Ref<Text> moneyText;
    Ref<GameObject> lose_screen;
    Ref<GameObject> lostLogMessage;
    Ref<TextManager> textManager;
    Ref<TextManager> textManagerCareerRegime;
    Ref<GameObject> tutorialCommon, tutorialHarvester, tutorialTow;
    Ref<GameObject> commonGUI, commonCarGUI;
    Ref<GameObject> timberTruckCarGUI, towCarGUI, loggingTruckCarGUI;
    Ref<GameObject> timberTruckCraneGUI, towGUI, loggingTruckGUI;
    Ref<Button> loggingTruckSwitchButton;
    Ref<GameObject> interactionButtonGO, interactionSubTextGO;
    Ref<GameObject> interactionRepairButtonGO, interactionRepairSubTextGO;
    Ref<GameObject> fogOfWar;                // IFogMapStart
    Ref<Slider> fuelSlider, breakingSlider;
    Ref<PopupInfo> popupInfo;
    std::vector<Ref<CarView>> cars;
    std::vector<Ref<Transform>> resPoints;
    Ref<GameObject> playerMark;
    Ref<GameObject> lightOff, lightNear, lightFar;
    Ref<GameObject> lowOnButton, lowOffButton, diffLockOnButton, diffLockOffButton;
    Ref<GameObject> winch;
    Ref<AudioSource> treeBreak;
    bool rain = false;
    Ref<Image> DirtImage;
    Ref<AudioSource> MudAudioSource, SplashAudioSource;
    Ref<GameObject> loadingScreen;  // shown while a scene this manager asked for loads

    // ---- run-time state ----
    Ref<CarView> playerCar;
    Ref<Transform> playerTransform;
    bool inDirt = false;
    Ref<Component> playerHeadLights;
    Ref<VehicleController> playerCarController;  // set near the end of the start
    PlayerCarRef currentPlayerCarInfo;
    Ref<Button> interactionButton;
    Ref<Text> interactionButtonText;
    Ref<Button> interactionRepairButton;
    Ref<Text> interactionRepairButtonText;
    bool lowGear = false;
    bool diffLock = false;
    Event<> YouLose;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("botController", botController);
        v.field("pool", pool);
        v.field("winMenu", winMenu);
        v.field("taskCompletionMenu", taskCompletionMenu);
        v.field("taskController", taskController);
        v.field("freeRideTaskController", freeRideTaskController);
        v.field("moneyText", moneyText);
        v.field("lose_screen", lose_screen);
        v.field("lostLogMessage", lostLogMessage);
        v.field("textManager", textManager);
        v.field("textManagerCareerRegime", textManagerCareerRegime);
        v.field("tutorialCommon", tutorialCommon);
        v.field("tutorialHarvester", tutorialHarvester);
        v.field("tutorialTow", tutorialTow);
        v.field("commonGUI", commonGUI);
        v.field("commonCarGUI", commonCarGUI);
        v.field("timberTruckCarGUI", timberTruckCarGUI);
        v.field("towCarGUI", towCarGUI);
        v.field("loggingTruckCarGUI", loggingTruckCarGUI);
        v.field("timberTruckCraneGUI", timberTruckCraneGUI);
        v.field("towGUI", towGUI);
        v.field("loggingTruckGUI", loggingTruckGUI);
        v.field("loggingTruckSwitchButton", loggingTruckSwitchButton);
        v.field("interactionButtonGO", interactionButtonGO);
        v.field("interactionSubTextGO", interactionSubTextGO);
        v.field("interactionRepairButtonGO", interactionRepairButtonGO);
        v.field("interactionRepairSubTextGO", interactionRepairSubTextGO);
        v.field("fogOfWar", fogOfWar);
        v.field("fuelSlider", fuelSlider);
        v.field("breakingSlider", breakingSlider);
        v.field("popupInfo", popupInfo);
        v.field("cars", cars);
        v.field("resPoints", resPoints);
        v.field("playerMark", playerMark);
        v.field("lightOff", lightOff);
        v.field("lightNear", lightNear);
        v.field("lightFar", lightFar);
        v.field("lowOnButton", lowOnButton);
        v.field("lowOffButton", lowOffButton);
        v.field("diffLockOnButton", diffLockOnButton);
        v.field("diffLockOffButton", diffLockOffButton);
        v.field("winch", winch);
        v.field("treeBreak", treeBreak);
        v.field("rain", rain);
        v.field("DirtImage", DirtImage);
        v.field("MudAudioSource", MudAudioSource);
        v.field("SplashAudioSource", SplashAudioSource);
        v.field("loadingScreen", loadingScreen);
        v.field("playerCar", playerCar);
        v.field("playerTransform", playerTransform);
        v.field("inDirt", inDirt);
        v.field("lowGear", lowGear);
        v.field("diffLock", diffLock);
        v.method("TurnOffCarsGUI", &GameManager::TurnOffCarsGUI);
        v.method("SetActiveIndividualGUI", &GameManager::SetActiveIndividualGUI);
        v.method("CheckTutorialCompletion", &GameManager::CheckTutorialCompletion);
        v.method("TutorialCompleted", &GameManager::TutorialCompleted);
        v.method("TutorialCompletedTimber", &GameManager::TutorialCompletedTimber);
        v.method("TutorialCompletedTow", &GameManager::TutorialCompletedTow);
        v.method("ShowWinMenu", &GameManager::ShowWinMenu);
        v.method("ShowTaskCompletionMenu", &GameManager::ShowTaskCompletionMenu);
        v.method("GameOver", &GameManager::GameOver);
        v.method("Pause", &GameManager::Pause);
        v.method("Play", &GameManager::Play);
        v.method("Restart", &GameManager::Restart);
        v.method("Menu", &GameManager::Menu);
        v.method("NextLevel", &GameManager::NextLevel);
        v.method("FreeRide", &GameManager::FreeRide);
        v.method("LoadLast", &GameManager::LoadLast);
        v.method("UpgradeFlag", &GameManager::UpgradeFlag);
        v.method("Popup", &GameManager::Popup);
        v.method("RescueButton", &GameManager::RescueButton);
        v.method("ChangeLight", &GameManager::ChangeLight);
        v.method("ShowSprite", &GameManager::ShowSprite);
        v.method("LowGear", &GameManager::LowGear);
        v.method("DiffLock", &GameManager::DiffLock);
        v.method("SetSteeringType", &GameManager::SetSteeringType);
    }

    void Awake() override;
    void Start() override;
    void OnDisable() override;

    // ---- vehicle choice and the start (GameManager.cpp) ----
    void ChooseCar();
    void TurnOffCarsGUI();
    void SetActiveIndividualGUI();
    void CheckTutorialCompletion(CarType car);
    void TutorialCompleted();
    void TutorialCompletedTimber();
    void TutorialCompletedTow();
    IMissions* missions() const;
    IFreeRideTasks* freeRide() const;
    // The controller of the player's vehicle, also before the start sequence keeps it.
    VehicleController* PlayerVehicleController() const;

    // ---- the end of a level and leaving it (LevelFlow.cpp) ----
    void ShowWinMenu();
    void ShowTaskCompletionMenu();
    void GameOver();
    void Pause();
    void Play();
    void Restart();
    void Menu();
    void NextLevel();
    // Free ride with the garage's vehicle: where the campaign's last win leads.
    void FreeRide();
    void LoadLast();
    void UpgradeFlag();

    // ---- fuel, durability, stations and rescue (Driving.cpp) ----
    void FuelGUIChange();
    void DurabilityGUIChange();
    void CheckForEmptyPetrolTank();
    void CheckIfCarBroken();
    // What a station button does when clicked; false when it could not be
    // done (the player can no longer pay): the button then stays and nothing is saved.
    using StationAction = std::function<bool()>;
    void SetFuelInteractionButton(bool setActive, const std::string& text, StationAction action, bool interactable,
                                  bool setActiveSubtext);
    void SetRepairInteractionButton(bool setActive, const std::string& text, StationAction action,
                                    bool interactable, bool setActiveSubtext);
    Transform* GetClosestResetPoint() const;
    // The reset point nearest `from` (the earlier on equal distances), or null.
    Transform* ClosestResetPoint(Vector3 from) const;
    void RescueButton();

    // ---- cab controls (Driving.cpp) ----
    void ChangeLight();
    void ShowSprite(LightStates ls);
    void LowGear();
    void DiffLock();
    void SetSteeringType(int i);

    // ---- floating popups (Driving.cpp) ----
    void Popup(const std::string& message);

private:
    void StartFuelAndDurability();
    Coroutine MarkerRoutine();
    Coroutine StartRoutine();
    void LoadLevelScene(const std::string& name);
    EventToken goldToken_ = 0, fuelBarToken_ = 0, fuelCheckToken_ = 0, durabilityBarToken_ = 0, breakdownToken_ = 0;
    // A goal met again in the same moment (two logs landing in one step)
    // raises the completion again; the reward is paid once.
    bool missionPaid_ = false;
    bool taskPaid_ = false;
};

}  // namespace th
