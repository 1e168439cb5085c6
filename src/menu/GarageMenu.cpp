/*
 * Runs the garage: browses the vehicle table and buys or drives the vehicle shown. The records
 * live in PlayerData; numberCar indexes them as well as the showroom and figure lists, so all of
 * these must share one order. OnEnable counts the records and finds the current one, and
 * ShowSelectCar redraws the screen after a step or a purchase. Start looks up the MenuController,
 * without which an owned vehicle cannot be driven off.
 */
#include "menu/GarageMenu.hpp"

#include "core/PlayerData.hpp"
#include "menu/MenuController.hpp"
#include "menu/MenuHelpers.hpp"

namespace th {

namespace {
std::vector<PlayerCarRef>* table() {
    PlayerData* pd = PlayerData::instance.get();
    return pd ? &pd->playerCars : nullptr;
}

// An index outside the list reads as 0, so a figure list shorter than the table is not read past
// its end.
float at(const std::vector<float>& list, int i) { return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : 0; }
}  // namespace

void GarageMenu::Start() {
    auto* cars = table();
    countCar = cars ? static_cast<int>(cars->size()) : 0;
    menu = FindObjectOfType<MenuController>(true);
}

void GarageMenu::OnEnable() {
    if (GameObject* cheat = cheatButton.get()) cheat->SetActive(Application::isDebugBuild());
    if (GameObject* view = garageView.get()) view->SetActive(true);
    auto* cars = table();
    countCar = cars ? static_cast<int>(cars->size()) : 0;
    SetInitialCarNumber();
    SetCurrentCar(numberCar);
    ShowSelectCar();
    // The callback holds a Ref and tests it, so a reward arriving after the garage is gone does
    // nothing.
    reward_.Start([self = Ref<GarageMenu>(this)] {
        if (self) self->GiveReward();
    });
}

void GarageMenu::OnDisable() { reward_.Stop(); }

void GarageMenu::SetInitialCarNumber() {
    numberCar = 0;
    auto* cars = table();
    if (!cars) return;
    for (size_t i = 0; i < cars->size(); ++i)
        if ((*cars)[i] && (*cars)[i]->current) {
            numberCar = static_cast<int>(i);
            return;
        }
    if (!cars->empty() && (*cars)[0]) (*cars)[0]->current = true;
}

// Goes through the whole table to clear the other marks, so at most one record stays current. A
// number outside the table leaves none current and playerCurrentCar empty.
void GarageMenu::SetCurrentCar(int carNumber) {
    playerCurrentCar = nullptr;
    auto* cars = table();
    if (!cars) return;
    for (size_t i = 0; i < cars->size(); ++i) {
        if (!(*cars)[i]) continue;
        bool chosen = static_cast<int>(i) == carNumber;
        (*cars)[i]->current = chosen;
        if (chosen) playerCurrentCar = (*cars)[i];
    }
}

void GarageMenu::ClickButtonArrow(int direction) {
    numberCar += direction == 0 ? -1 : 1;
    ShowSelectCar();
}

void GarageMenu::ShowSelectCar() {
    // With 3 vehicles the left arrow is off at 0 and the right one at 2, which keeps the steps of
    // ClickButtonArrow inside the table.
    if (Button* left = LeftButton.get()) left->interactable = numberCar > 0;
    if (Button* right = RightButton.get()) right->interactable = numberCar < countCar - 1;
    SetCurrentCar(numberCar);
    for (auto& car : CarList)
        if (GameObject* g = car.get()) g->SetActive(false);
    if (numberCar >= 0 && numberCar < static_cast<int>(CarList.size()))
        if (GameObject* g = CarList[numberCar].get()) g->SetActive(true);
    screens::ShowMoney(MoneyText);

    PlayerCar* car = playerCurrentCar.get();
    if (!car) return;
    screens::SetText(CostText, car->bought ? kOwnedLabel : std::to_string(car->price));
    if (Image* coin = CoinSpriteImage.get()) coin->gameObject()->SetActive(!car->bought);
    if (Button* upgrade = UpgradeButton.get()) upgrade->interactable = car->bought;

    // The figures are worked out in single precision, as they are shown.
    float s = at(SpeedList, numberCar), k = at(KList, numberCar);
    // With s 100, k 5 and engineUpgrade 2 this shows 100 + 2 * 5 * 2 = 120. Brakes and tires count
    // from one, so brakeUpgrade 0 shows 5.
    screens::SetText(EngineText, "SPEED: " + FormatFloat(s + 2 * k * static_cast<float>(car->engineUpgrade)));
    screens::SetText(BrakesText, "BRAKES: " + FormatFloat(k * static_cast<float>(car->brakeUpgrade + 1)));
    screens::SetText(TiresText, "TIRES " + FormatFloat(k * static_cast<float>(car->steerUpgrade + 1)));
}

void GarageMenu::ClickButtonBuy() {
    PlayerCarRef car = playerCurrentCar;
    if (!car) return;
    if (car->bought) {
        MenuController* m = menu.get();
        if (!m) return;
        // The vehicle's own fuel and durability must reach the shared player values before the
        // save and the load.
        PlayerData::SetFuel(car->tankVolume);
        PlayerData::MaxFuel = car->MAXTANKVOLUME;
        PlayerData::SetDurability(car->durability);
        PlayerData::MaxDurability = car->MAXDURABILITY;
        screens::Save();
        m->LoadLevel(m->currentLevel, m->levelName);
    } else if (PlayerData::Gold() >= car->price) {
        car->bought = true;
        PlayerData::SetGold(PlayerData::Gold() - car->price);
        car->tankVolume = 100;
        PlayerData::SetFuel(100);
        PlayerData::MaxFuel = 100;
        PlayerData::SetDurability(100);
        PlayerData::MaxDurability = 100;
        screens::Save();
        ShowSelectCar();
    }
}

void GarageMenu::ClickButtonCheat() { PlayerData::SetGold(PlayerData::Gold() + 10000); }

void GarageMenu::GiveReward() { RewardedOffer::Pay(MoneyText); }

TH_REGISTER(GarageMenu)

}  // namespace th
