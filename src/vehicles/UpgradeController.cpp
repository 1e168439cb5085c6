/*
 * Sells engine, brake and steering upgrades for the vehicle record held in plCar. OnEnable must
 * choose that record before UpdateValues draws it, and then starts the reward offer, which
 * OnDisable stops. The three purchase methods share Upgrade, which checks the price, charges gold,
 * raises the level, redraws and saves. In the menu scene, choosing the record also sets the
 * cameras and buttons that go with it.
 */
#include "vehicles/UpgradeController.hpp"

#include "core/GameManager.hpp"
#include "core/MenuController.hpp"
#include "core/PlayerData.hpp"

namespace th {

namespace {
void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}

// One row of the screen: price, level number, bar and buy button of a level.
void showRow(int level, const std::map<int, int>& prices, const Ref<Text>& price, const Ref<Text>& number,
             const Ref<Image>& bar, const Ref<Button>& buy) {
    // Prices are keyed by the current level: the entry for level 2 is the cost of going from 2 to
    // 3.
    auto it = prices.find(level);
    setText(price, it != prices.end() ? std::to_string(it->second) : "-");
    // Level 1 reads 100, level 2 reads 110.
    setText(number, std::to_string(level * 10 + 90));
    int levels = static_cast<int>(prices.size());
    // With 5 prices, level 3 fills (3 - 1) / (5 - 1), half the bar.
    if (Image* b = bar.get()) b->fillAmount = Mathf::Clamp01(static_cast<float>(level - 1) / (levels - 1));
    // The number of prices is also the top level. The button ignores the player's gold; Upgrade
    // checks that on the press.
    if (Button* b = buy.get()) b->interactable = level != levels;
}
}  // namespace

void UpgradeController::OnEnable() {
    ChooseRecord();
    UpdateValues();
    // The callback holds a Ref and tests it, so a reward that arrives once the screen is gone does
    // nothing.
    reward_.Start([self = Ref<UpgradeController>(this)] {
        if (self) self->GiveReward();
    });
}

void UpgradeController::OnDisable() { reward_.Stop(); }

void UpgradeController::ChooseRecord() {
    PlayerData* pd = PlayerData::instance.get();
    // Cleared first, so a path that finds no record can't leave the previous vehicle open to
    // upgrades.
    plCar = nullptr;
    // Outside the menu the record is that of the vehicle being driven, and cameras and buttons are
    // left alone.
    if (SceneManager::activeSceneName() != "menu") {
        GameManager* gm = GameManager::instance.get();
        CarView* driven = gm ? gm->playerCar.get() : nullptr;
        if (pd && driven) plCar = pd->GetCarOfType(driven->type);
        return;
    }
    MenuController* m = menu.get();
    // A missing menu counts as free play, which is why m can be used unchecked wherever free is
    // false.
    bool free = !m || m->gameRegime == GameRegime::Free;
    if (pd) plCar = free ? pd->GetCurrentCar() : pd->GetCarOfType(m->carType);
    // Every view goes off before one is chosen, so none stays on from an earlier visit.
    setActive(garageCamera, false);
    setActive(mainCamera, false);
    CarCamerasOff();
    if (free) {
        setActive(mainCamera, true);
        setActive(garageCamera, true);
    } else if (GameObject* view = CameraOf(m->carType)) {
        view->SetActive(true);
    }
    setActive(missionButton, !free);
    setActive(startButton, !free);
    setActive(garageButton, free);
}

// A type without a case gives null, and ChooseRecord then turns no vehicle view on.
GameObject* UpgradeController::CameraOf(CarType type) const {
    switch (type) {
        case CarType::TimberHarvester: return harvesterCamera.get();
        case CarType::LoggingTruck: return loggingCamera.get();
        case CarType::TowTruck: return towCamera.get();
        case CarType::Kirovets: return kirovetsCamera.get();
        case CarType::UAZ: return uazCamera.get();
        case CarType::KRAZ: return krazCamera.get();
        case CarType::FuelTruck: return fuelTruckCamera.get();
        case CarType::LoggingTractor: return loggingTractorCamera.get();
        case CarType::MAZLoggingTrack: return mazCamera.get();
    }
    return nullptr;
}

void UpgradeController::CarCamerasOff() {
    // These are the same cameras CameraOf can return; a new one belongs in both, or it would stay
    // on after its vehicle is left.
    for (auto* view : {&towCamera, &loggingCamera, &harvesterCamera, &kirovetsCamera, &uazCamera, &krazCamera,
                       &fuelTruckCamera, &loggingTractorCamera, &mazCamera})
        setActive(*view, false);
}

void UpgradeController::UpdateValues() {
    setText(moneyText, std::to_string(PlayerData::Gold()));
    PlayerCar* car = plCar.get();
    if (!car) {
        // Nothing to upgrade (a mission vehicle without a record).
        for (auto* b : {&engineButton, &breaksButton, &towButton})
            if (Button* button = b->get()) button->interactable = false;
        return;
    }
    showRow(car->engineUpgrade, PlayerData::EngineUpgrade, engineText, engineLevelText, engineLevelBar, engineButton);
    showRow(car->brakeUpgrade, PlayerData::BreaksUpgrade, breaksText, breaksLevelText, breaksLevelBar, breaksButton);
    showRow(car->steerUpgrade, PlayerData::SteerUpgrade, steerText, steerLevelText, steerLevelBar, towButton);
}

// The member pointer says which level to raise, so it must be paired with that upgrade's own
// prices.
void UpgradeController::Upgrade(int32_t PlayerCar::*level, const std::map<int, int>& prices) {
    PlayerCar* car = plCar.get();
    // With 5 prices, level 4 can still be raised to 5, and level 5 is refused, in line with the
    // button state in showRow.
    if (!car || car->*level >= static_cast<int>(prices.size())) return;
    auto it = prices.find(car->*level);
    // The last check before anything changes: a refused purchase costs no gold and saves nothing.
    if (it == prices.end() || PlayerData::Gold() < it->second) return;
    PlayerData::SetGold(PlayerData::Gold() - it->second);
    ++(car->*level);
    UpdateValues();
    // Saving comes after both changes, so the payment and the new level are stored together.
    if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
}

void UpgradeController::UpgradeEngine() { Upgrade(&PlayerCar::engineUpgrade, PlayerData::EngineUpgrade); }
void UpgradeController::UpgradeBreaks() { Upgrade(&PlayerCar::brakeUpgrade, PlayerData::BreaksUpgrade); }
void UpgradeController::UpgradeSteering() { Upgrade(&PlayerCar::steerUpgrade, PlayerData::SteerUpgrade); }

void UpgradeController::GiveReward() {
    PlayerData::SetGold(PlayerData::Gold() + RewardedOffer::kGold);
    if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
    // Only the money needs redrawing, as the rows don't depend on gold.
    setText(moneyText, std::to_string(PlayerData::Gold()));
}

TH_REGISTER(UpgradeController)

}  // namespace th
