#pragma once
#include <vector>

#include "core/PlayerCar.hpp"
#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "menu/RewardedOffer.hpp"

namespace th {

class MenuController;

// The free-ride vehicle choice of the menu: one vehicle of the table at a
// time on the showroom stand, with its price (or "GO     " once owned) and
// three figures; the arrows browse, and browsing selects: the vehicle shown
// is always the current record. The big button buys the vehicle shown, or
// drives it when it is owned.
class GarageMenu : public MonoBehaviour {
    TH_COMPONENT(GarageMenu, MonoBehaviour)
    static constexpr const char* kOwnedLabel = "GO     ";

    Ref<Button> Earn;
    Ref<Text> MoneyText;
    Ref<Text> CostText;
    Ref<Text> EngineText, BrakesText, TiresText;
    Ref<Button> LeftButton, RightButton;
    Ref<GameObject> cheatButton;           // shown in debug builds only
    Ref<Image> CoinSpriteImage;            // next to a price; hidden when owned
    Ref<GameObject> garageView;            // switched on when the garage opens; may be empty
    Ref<Button> UpgradeButton;             // opens the upgrade screen: owned vehicles only; may be empty
    std::vector<Ref<GameObject>> CarList;  // one showroom object per record, in table order
    std::vector<float> SpeedList;          // per record: the base speed figure
    std::vector<float> KList;              // per record: the upgrade factor
    // Run time.
    int numberCar = 0;
    int countCar = 0;
    PlayerCarRef playerCurrentCar;
    Ref<MenuController> menu;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("Earn", Earn);
        v.field("MoneyText", MoneyText);
        v.field("CostText", CostText);
        v.field("EngineText", EngineText);
        v.field("BrakesText", BrakesText);
        v.field("TiresText", TiresText);
        v.field("LeftButton", LeftButton);
        v.field("RightButton", RightButton);
        v.field("cheatButton", cheatButton);
        v.field("CoinSpriteImage", CoinSpriteImage);
        v.field("garageView", garageView);
        v.field("UpgradeButton", UpgradeButton);
        v.field("CarList", CarList);
        v.field("SpeedList", SpeedList);
        v.field("KList", KList);
        v.field("numberCar", numberCar);
        v.field("countCar", countCar);
        v.field("menu", menu);
        v.method("ClickButtonArrow", &GarageMenu::ClickButtonArrow);
        v.method("ClickButtonBuy", &GarageMenu::ClickButtonBuy);
        v.method("ClickButtonCheat", &GarageMenu::ClickButtonCheat);
        v.method("EarnButton", &GarageMenu::EarnButton);
        v.method("GiveReward", &GarageMenu::GiveReward);
        v.method("ShowSelectCar", &GarageMenu::ShowSelectCar);
    }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override { RewardedOffer::Sync(Earn); }

    // 0 steps to the previous vehicle, any other value to the next.
    void ClickButtonArrow(int direction);
    // Buys the vehicle shown, or drives it when it is owned.
    void ClickButtonBuy();
    void ClickButtonCheat();
    void EarnButton() { RewardedOffer::Show(); }
    void GiveReward();
    void SetInitialCarNumber();
    void SetCurrentCar(int carNumber);
    void ShowSelectCar();

private:
    RewardedOffer reward_;
};

}  // namespace th
