#pragma once
// A small menu built in code for the garage and upgrade tests: the player
// state, the menu controller, the ads manager on the in-game ad SDK, the
// garage with four showroom stand-ins, and the upgrade screen with its nine
// vehicle views. Both screens start switched off, as in the menu scene, and
// the menu's first frame has run.
#include <map>
#include <string>

#include "core/PlayerData.hpp"
#include "engine/ads/LocalAds.hpp"
#include "engine/ui/UI.hpp"
#include "menu/GarageMenu.hpp"
#include "menu/MenuController.hpp"
#include "menu/UpgradeController.hpp"
#include "services/AdsManager.hpp"
#include "support/TestWorld.hpp"

namespace th::test {

class MenuKit {
public:
    explicit MenuKit(TestWorld& world) : w(world) {
        PlayerData::ResetClassState();
        Time::setTimeScale(1);
        AdsManager::IncentivizedCompleted.Clear();
        ads::MediationSdk::Install(std::make_unique<ads::LocalAds>());
        w->ResetActiveScene("menu");
        pd = w.Add<PlayerData>("PlayerData");
        w.Add<EventSystem>("EventSystem");
        menu = w.Add<MenuController>("Menu");
        menu->levelName = "game";
        menu->loadingScreen = w.Create("Loading");
        menu->loadingScreen->SetActive(false);
        canvas = w.Create("Canvas");
        canvas->AddComponent<Canvas>();
        BuildGarage();
        BuildUpgrade();
        w.Step();  // the menu's first frame: the player state is loaded
    }
    ~MenuKit() { ads::MediationSdk::Install(std::make_unique<ads::LocalAds>()); }

    // The ads manager on the in-game SDK of an install an hour old; its first
    // rewarded advert is ready two seconds later.
    AdsManager* Ads() {
        ads::Local()->SetInstallAge(3600);
        GameObject* g = w.Create("Ads");
        auto* m = g->AddComponent<AdsManager>();
        m->rewardedUnitId = "rewarded";
        m->interstitialUnitId = "interstitial";
        return m;
    }

    void OpenGarage() { garage->gameObject()->SetActive(true); }
    void OpenUpgrade() { upgrade->gameObject()->SetActive(true); }
    // Presses like a finger: nothing happens when the button is not interactable.
    bool Press(Button* b) { return EventSystem::current()->Click(b->gameObject()); }
    int Gold() const { return PlayerData::Gold(); }

    TestWorld& w;
    PlayerData* pd = nullptr;
    MenuController* menu = nullptr;
    GameObject* canvas = nullptr;
    GarageMenu* garage = nullptr;
    Button *left = nullptr, *right = nullptr, *buy = nullptr, *garageEarn = nullptr;
    UpgradeController* upgrade = nullptr;
    Button *engine = nullptr, *brakes = nullptr, *steer = nullptr, *upgradeEarn = nullptr;
    std::map<CarType, GameObject*> views;

private:
    // Every control in a cell of its own, so a press lands on it alone.
    GameObject* Ui(const std::string& name, GameObject* parent) {
        GameObject* g = w.Create(name);
        g->transform()->SetParent(parent->transform(), false);
        auto* rt = g->AddComponent<RectTransform>();
        rt->sizeDelta = {200, 100};
        rt->anchoredPosition = {-800.0f + 230 * (cells_ % 8), -450.0f + 130 * (cells_ / 8)};
        ++cells_;
        return g;
    }
    int cells_ = 0;
    // A screen over the whole canvas, switched off.
    GameObject* Panel(const std::string& name) {
        GameObject* g = w.Create(name);
        g->transform()->SetParent(canvas->transform(), false);
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        g->SetActive(false);
        return g;
    }
    Text* Label(const std::string& name, GameObject* parent) { return Ui(name, parent)->AddComponent<Text>(); }
    Button* MakeButton(const std::string& name, GameObject* parent, std::function<void()> click) {
        GameObject* g = Ui(name, parent);
        g->AddComponent<Image>();
        auto* b = g->AddComponent<Button>();
        b->onClick.AddListener(std::move(click));
        return b;
    }

    void BuildGarage() {
        GameObject* g = Panel("Garage");
        garage = g->AddComponent<GarageMenu>();
        garage->MoneyText = Label("Money", g);
        garage->CostText = Label("Cost", g);
        garage->EngineText = Label("Speed", g);
        garage->BrakesText = Label("Brakes", g);
        garage->TiresText = Label("Tires", g);
        garage->CoinSpriteImage = Ui("Coin", g)->AddComponent<Image>();
        left = garage->LeftButton = MakeButton("Left", g, [this] { garage->ClickButtonArrow(0); });
        right = garage->RightButton = MakeButton("Right", g, [this] { garage->ClickButtonArrow(1); });
        buy = MakeButton("Buy", g, [this] { garage->ClickButtonBuy(); });
        garageEarn = garage->Earn = MakeButton("Earn", g, [this] { garage->EarnButton(); });
        garage->cheatButton = Ui("Cheat", g);
        garage->garageView = w.Create("GarageView");
        garage->garageView->SetActive(false);
        for (int i = 0; i < 4; ++i) garage->CarList.push_back(w.Create("Showroom" + std::to_string(i)));
        garage->SpeedList = {40, 30, 45, 50};
        garage->KList = {2, 2, 2.5f, 3};
    }

    void BuildUpgrade() {
        GameObject* g = Panel("Upgrade");
        upgrade = g->AddComponent<UpgradeController>();
        upgrade->menu = menu;
        upgrade->moneyText = Label("Money", g);
        upgrade->engineText = Label("EnginePrice", g);
        upgrade->brakesText = Label("BrakesPrice", g);
        upgrade->steerText = Label("SteerPrice", g);
        upgrade->engineLevelText = Label("EngineLevel", g);
        upgrade->brakesLevelText = Label("BrakesLevel", g);
        upgrade->steerLevelText = Label("SteerLevel", g);
        engine = upgrade->engineButton = MakeButton("BuyEngine", g, [this] { upgrade->UpgradeEngine(); });
        brakes = upgrade->brakesButton = MakeButton("BuyBrakes", g, [this] { upgrade->UpgradeBrakes(); });
        steer = upgrade->towButton = MakeButton("BuySteer", g, [this] { upgrade->UpgradeSteering(); });
        upgradeEarn = upgrade->Earn = MakeButton("Earn", g, [this] { upgrade->EarnButton(); });
        upgrade->missionButton = Ui("Missions", g);
        upgrade->startButton = Ui("Start", g);
        upgrade->garageButton = Ui("ToGarage", g);
        upgrade->notOwnedNote = Ui("NotOwned", g);
        upgrade->garageCamera = w.Create("GarageCamera");
        upgrade->mainCamera = w.Create("MainCamera");
        Ref<GameObject>* fields[] = {&upgrade->harvesterCamera, &upgrade->loggingCamera,
                                     &upgrade->towCamera,       &upgrade->kirovetsCamera,
                                     &upgrade->uazCamera,       &upgrade->krazCamera,
                                     &upgrade->fuelTruckCamera, &upgrade->loggingTractorCamera,
                                     &upgrade->mazCamera};
        for (int t = 0; t < 9; ++t) {
            auto type = static_cast<CarType>(t);
            GameObject* view = w.Create(std::string(EnumNames<CarType>::names[t]) + "View");
            *fields[t] = view;
            views[type] = view;
        }
    }
};

}  // namespace th::test
