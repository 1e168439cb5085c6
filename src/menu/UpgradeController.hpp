#pragma once
#include <map>

#include "core/CarType.hpp"
#include "core/PlayerCar.hpp"
#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "menu/RewardedOffer.hpp"

namespace th {

class MenuController;

// The upgrade screen: buys engine, brake and steering levels (1 to 11) for
// one vehicle record, each at the price table's entry for the level reached,
// and offers a rewarded advert for money. In the menu it upgrades the
// free-ride vehicle or the mission vehicle; elsewhere the vehicle driven.
class UpgradeController : public MonoBehaviour {
    TH_COMPONENT(UpgradeController, MonoBehaviour)
    Ref<Button> Earn;  // may be empty
    Ref<MenuController> menu;
    Ref<Text> moneyText;
    Ref<Text> engineText, brakesText, steerText;                 // price of the next level
    Ref<Text> engineLevelText, brakesLevelText, steerLevelText;  // level x 10 + 90
    Ref<Image> engineLevelBar, brakesLevelBar, steerLevelBar;    // filled images, a step per level: full at 11
    Ref<GameObject> missionButton, startButton;                  // missions only
    Ref<GameObject> garageButton;                                // free ride only
    Ref<GameObject> notOwnedNote;  // shown for a vehicle the player has not bought; may be empty
    Ref<GameObject> garageCamera, mainCamera;
    Ref<Button> engineButton, brakesButton, towButton;  // towButton buys steering
    Ref<GameObject> towCamera, loggingCamera, harvesterCamera, kirovetsCamera, uazCamera, krazCamera, fuelTruckCamera,
        loggingTractorCamera, mazCamera;
    // Run time.
    PlayerCarRef plCar;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("Earn", Earn);
        v.field("menu", menu);
        v.field("moneyText", moneyText);
        v.field("engineText", engineText);
        v.field("brakesText", brakesText);
        v.field("steerText", steerText);
        v.field("engineLevelText", engineLevelText);
        v.field("brakesLevelText", brakesLevelText);
        v.field("steerLevelText", steerLevelText);
        v.field("engineLevelBar", engineLevelBar);
        v.field("brakesLevelBar", brakesLevelBar);
        v.field("steerLevelBar", steerLevelBar);
        v.field("missionButton", missionButton);
        v.field("startButton", startButton);
        v.field("garageButton", garageButton);
        v.field("notOwnedNote", notOwnedNote);
        v.field("garageCamera", garageCamera);
        v.field("mainCamera", mainCamera);
        v.field("engineButton", engineButton);
        v.field("brakesButton", brakesButton);
        v.field("towButton", towButton);
        v.field("towCamera", towCamera);
        v.field("loggingCamera", loggingCamera);
        v.field("harvesterCamera", harvesterCamera);
        v.field("kirovetsCamera", kirovetsCamera);
        v.field("uazCamera", uazCamera);
        v.field("krazCamera", krazCamera);
        v.field("fuelTruckCamera", fuelTruckCamera);
        v.field("loggingTractorCamera", loggingTractorCamera);
        v.field("mazCamera", mazCamera);
        v.method("UpgradeEngine", &UpgradeController::UpgradeEngine);
        v.method("UpgradeBrakes", &UpgradeController::UpgradeBrakes);
        v.method("UpgradeSteering", &UpgradeController::UpgradeSteering);
        v.method("EarnButton", &UpgradeController::EarnButton);
        v.method("GiveReward", &UpgradeController::GiveReward);
        v.method("UpdateValues", &UpgradeController::UpdateValues);
        v.method("CarCamerasOff", &UpgradeController::CarCamerasOff);
    }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override { RewardedOffer::Sync(Earn); }

    void UpgradeEngine();
    void UpgradeBrakes();
    void UpgradeSteering();
    void EarnButton() { RewardedOffer::Show(); }
    void GiveReward();
    void UpdateValues();
    void CarCamerasOff();
    // The showroom view of a vehicle type.
    GameObject* CameraOf(CarType type) const;

private:
    void ChooseRecord();
    // Buys the next `level` at `prices`; nothing without the money or at the last level.
    void Upgrade(int32_t PlayerCar::*level, const std::map<int, int>& prices);
    RewardedOffer reward_;
};

}  // namespace th
