/*
 * Shows and sells upgrades for one vehicle record. Enabling the screen first picks the record into
 * plCar, then fills the price, level and bar rows from it, so that order matters. The three buy
 * methods go through Upgrade, which works on the same record, takes the money, refreshes the rows
 * and saves. In the menu scene the choice of record also decides which cameras and buttons are on.
 */
#include "menu/UpgradeController.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "menu/MenuController.hpp"
#include "menu/MenuHelpers.hpp"
#include "core/CarView.hpp"

namespace th {

namespace {
// One row of the screen: price, level number, bar and buy button of a level.
void showRow(int level, const std::map<int, int>& prices, bool owned, const Ref<Text>& price, const Ref<Text>& number,
             const Ref<Image>& bar, const Ref<Button>& buy) {
    // Prices are keyed by the level already reached; a level without an entry shows a dash.
    auto it = prices.find(level);
    screens::SetText(price, it != prices.end() ? std::to_string(it->second) : "-");
    // Level 1 reads 100 and level 4 reads 130.
    screens::SetText(number, std::to_string(level * 10 + 90));
    int levels = static_cast<int>(prices.size());
    // A step per level: the first level, shown as 100%, has its step filled.
    if (Image* b = bar.get()) b->fillAmount = Mathf::Clamp01(static_cast<float>(level) / levels);
    // Too little money does not grey the button out; Upgrade makes that check when it is pressed.
    if (Button* b = buy.get()) b->interactable = owned && level != levels;
}
}  // namespace

void UpgradeController::OnEnable() {
    ChooseRecord();
    UpdateValues();
    // The callback holds a Ref and tests it, so a reward that arrives after the controller is gone
    // is not sent to it.
    reward_.Start([self = Ref<UpgradeController>(this)] {
        if (self) self->GiveReward();
    });
}

void UpgradeController::OnDisable() { reward_.Stop(); }

// Outside the menu scene only the record of the driven vehicle is looked up, and cameras and
// buttons stay as they are. plCar is cleared first, so a failed lookup leaves it empty and not on
// an earlier vehicle.
void UpgradeController::ChooseRecord() {
    PlayerData* pd = PlayerData::instance.get();
    plCar = nullptr;
    if (SceneManager::activeSceneName() != "menu") {
        GameManager* gm = GameManager::instance.get();
        CarView* driven = gm ? gm->playerCar.get() : nullptr;
        if (pd && driven) plCar = pd->GetCarOfType(driven->type);
        return;
    }
    MenuController* m = menu.get();
    // A missing MenuController counts as free ride, which is why m can be used unchecked wherever
    // free is false.
    bool free = !m || m->gameRegime == GameRegime::Free;
    if (pd) plCar = free ? pd->GetCurrentCar() : pd->GetCarOfType(m->carType);
    // Every view goes off before the chosen one goes on, so the view of a previously shown vehicle
    // cannot stay active.
    SetActive(garageCamera, false);
    SetActive(mainCamera, false);
    CarCamerasOff();
    if (free) {
        SetActive(mainCamera, true);
        SetActive(garageCamera, true);
    } else if (GameObject* view = CameraOf(m->carType)) {
        view->SetActive(true);
    }
    SetActive(missionButton, !free);
    SetActive(startButton, !free);
    SetActive(garageButton, free);
}

// Gives null for a type without a case, and ChooseRecord then switches no vehicle view on.
GameObject* UpgradeController::CameraOf(CarType type) const {
    switch (type) {
        case CarType::TimberHarvester:
            return harvesterCamera.get();
        case CarType::LoggingTruck:
            return loggingCamera.get();
        case CarType::TowTruck:
            return towCamera.get();
        case CarType::Kirovets:
            return kirovetsCamera.get();
        case CarType::UAZ:
            return uazCamera.get();
        case CarType::KRAZ:
            return krazCamera.get();
        case CarType::FuelTruck:
            return fuelTruckCamera.get();
        case CarType::LoggingTractor:
            return loggingTractorCamera.get();
        case CarType::MAZLoggingTruck:
            return mazCamera.get();
    }
    return nullptr;
}

void UpgradeController::CarCamerasOff() {
    for (auto* view : {&towCamera, &loggingCamera, &harvesterCamera, &kirovetsCamera, &uazCamera, &krazCamera,
                       &fuelTruckCamera, &loggingTractorCamera, &mazCamera})
        SetActive(*view, false);
}

void UpgradeController::UpdateValues() {
    screens::ShowMoney(moneyText);
    PlayerCar* car = plCar.get();
    // Only the player's own vehicles are upgraded: browsing the garage makes
    // any vehicle the current one, bought or not.
    SetActive(notOwnedNote, car && !car->bought);
    if (!car) {
        // Nothing to upgrade (a mission vehicle without a record).
        for (auto* b : {&engineButton, &brakesButton, &towButton})
            if (Button* button = b->get()) button->interactable = false;
        return;
    }
    bool owned = car->bought;
    showRow(car->engineUpgrade, PlayerData::EngineUpgrade, owned, engineText, engineLevelText, engineLevelBar,
            engineButton);
    showRow(car->brakeUpgrade, PlayerData::BrakesUpgrade, owned, brakesText, brakesLevelText, brakesLevelBar,
            brakesButton);
    showRow(car->steerUpgrade, PlayerData::SteerUpgrade, owned, steerText, steerLevelText, steerLevelBar, towButton);
}

// The member pointer selects which of the three levels to raise, so one routine serves all the
// buttons. With level 3, a price of 500 under key 3 and 700 gold, it leaves 200 gold and level 4.
// Gold equal to the price is enough.
void UpgradeController::Upgrade(int32_t PlayerCar::*level, const std::map<int, int>& prices) {
    PlayerCar* car = plCar.get();
    if (!car || !car->bought || car->*level >= static_cast<int>(prices.size())) return;
    auto it = prices.find(car->*level);
    if (it == prices.end() || PlayerData::Gold() < it->second) return;
    // The price belongs to the old level, so it is charged before the level goes up.
    PlayerData::SetGold(PlayerData::Gold() - it->second);
    ++(car->*level);
    UpdateValues();
    screens::Save();
}

void UpgradeController::UpgradeEngine() { Upgrade(&PlayerCar::engineUpgrade, PlayerData::EngineUpgrade); }
void UpgradeController::UpgradeBrakes() { Upgrade(&PlayerCar::brakeUpgrade, PlayerData::BrakesUpgrade); }
void UpgradeController::UpgradeSteering() { Upgrade(&PlayerCar::steerUpgrade, PlayerData::SteerUpgrade); }

void UpgradeController::GiveReward() { RewardedOffer::Pay(moneyText); }

TH_REGISTER(UpgradeController)

}  // namespace th
