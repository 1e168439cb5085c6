#include "core/PlayerData.hpp"

#include "platform/loop/Console.hpp"

namespace th {

namespace {
int g_gold = 0;
float g_fuel = 0;
float g_durability = 0;
th::GameRegime g_regime = th::GameRegime::Missions;

std::map<int, int> priceTable() {
    return {{1, 1000}, {2, 1500}, {3, 2000}, {4, 2500}, {5, 3000}, {6, 3500},
            {7, 4000}, {8, 5000}, {9, 6000}, {10, 7000}, {11, 10000}};
}

// `print gold|fuel|durability` and friends for scripts and the console.
const bool g_consoleValues = [] {
    Console::RegisterValue("gold", [] { return Value(PlayerData::Gold()); });
    Console::RegisterValue("fuel", [] { return Value(PlayerData::Fuel()); });
    Console::RegisterValue("durability", [] { return Value(PlayerData::Durability()); });
    Console::RegisterValue("missionLevel", [] { return Value(PlayerData::missionLevel); });
    Console::RegisterValue("highestLevel", [] { return Value(PlayerData::highestLevel); });
    Console::RegisterValue("regime", [] {
        return Value(PlayerData::GameRegime() == th::GameRegime::Free ? "Free" : "Missions");
    });
    return true;
}();
}  // namespace

Ref<PlayerData> PlayerData::instance;
float PlayerData::MaxFuel = 0;
float PlayerData::MaxDurability = 0;
int PlayerData::missionLevel = 0;
int PlayerData::highestLevel = 0;
int PlayerData::playerLevel = 0;
int PlayerData::steeringType = 0;
int PlayerData::tutorialCompleted = 0;
int PlayerData::tutorialCompletedTimber = 0;
int PlayerData::tutorialCompletedTow = 0;
int PlayerData::menuSteeringChoose = 0;
int PlayerData::currentCar = 0;
FogBytes PlayerData::fogOfWar;
Event<> PlayerData::GoldChanged;
Event<> PlayerData::FuelChanged;
Event<> PlayerData::DurabilityChanged;
Event<> PlayerData::TutorialComplitedEvent;
std::map<int, int> PlayerData::EngineUpgrade = priceTable();
std::map<int, int> PlayerData::BreaksUpgrade = priceTable();
std::map<int, int> PlayerData::SteerUpgrade = priceTable();

int PlayerData::Gold() { return g_gold; }
void PlayerData::SetGold(int v) {
    g_gold = v;
    GoldChanged.Invoke();
}
float PlayerData::Fuel() { return g_fuel; }
void PlayerData::SetFuel(float v) {
    g_fuel = v;
    FuelChanged.Invoke();
}
float PlayerData::Durability() { return g_durability; }
void PlayerData::SetDurability(float v) {
    g_durability = v;
    DurabilityChanged.Invoke();
}
th::GameRegime PlayerData::GameRegime() { return g_regime; }
void PlayerData::SetGameRegime(th::GameRegime r) { g_regime = r; }

void PlayerData::ResetClassState() {
    instance = nullptr;
    g_gold = 0;
    g_fuel = 0;
    g_durability = 0;
    g_regime = th::GameRegime::Missions;
    MaxFuel = MaxDurability = 0;
    missionLevel = highestLevel = playerLevel = steeringType = 0;
    tutorialCompleted = tutorialCompletedTimber = tutorialCompletedTow = menuSteeringChoose = currentCar = 0;
    fogOfWar.reset();
    GoldChanged.Clear();
    FuelChanged.Clear();
    DurabilityChanged.Clear();
    TutorialComplitedEvent.Clear();
    EngineUpgrade = BreaksUpgrade = SteerUpgrade = priceTable();
}

void PlayerData::Awake() {
    if (!instance) {
        DontDestroyOnLoad(gameObject());
        instance = this;
        goToUpgradeMenuFlag = false;
        LoadData();
        goToUpgradeMenuFlag = false;
    } else if (instance.get() != this) {
        Destroy(gameObject());
    }
}

void PlayerData::OnApplicationQuit() {
    if (instance.get() == this) SaveData();
}

void PlayerData::LoadData() {
    Debug::Log("Load data");
    if (!PlayerPrefs::HasKey("GoldCurrent")) {
        LoadDefault();
        return;
    }
    g_gold = PlayerPrefs::GetInt("GoldCurrent");
    LoadBinaryFile();
}

void PlayerData::LoadDefault() {
    g_gold = 1500;
    playerLevel = 1;
    highestLevel = 1;
    tutorialCompleted = 0;
    menuSteeringChoose = 1;
    Initialize();
}

void PlayerData::Initialize() {
    playerCars = {
        std::make_shared<PlayerCar>(CarType::LoggingTruck, 0, true, 100.0f, 100.0f),
        std::make_shared<PlayerCar>(CarType::LoggingTractor, 2000, false, 100.0f, 100.0f),
        std::make_shared<PlayerCar>(CarType::MAZLoggingTrack, 5000, false, 100.0f, 100.0f),
        std::make_shared<PlayerCar>(CarType::Kirovets, 7000, false, 100.0f, 100.0f),
    };
    SetFuel(playerCars[0]->tankVolume);
    MaxFuel = Fuel();
    SetDurability(playerCars[0]->durability);
    MaxDurability = Durability();
}

void PlayerData::SaveData() {
    PlayerPrefs::SetInt("GoldCurrent", g_gold);
    PlayerPrefs::Save();
    SaveToBinaryFile();
}

PlayerCarRef PlayerData::GetCurrentCar() const {
    for (auto& c : playerCars)
        if (c && c->current) return c;
    return nullptr;
}

PlayerCarRef PlayerData::GetCarOfType(CarType type) const {
    for (auto& c : playerCars)
        if (c && c->type == type) return c;
    return nullptr;
}

namespace {
void markDone(int& flag) {
    if (flag != 0) return;
    flag = 1;
    PlayerData::TutorialComplitedEvent.Invoke();
}
}  // namespace

void PlayerData::TutorialCompleted() { markDone(tutorialCompleted); }
void PlayerData::TutorialCompletedTimber() { markDone(tutorialCompletedTimber); }
void PlayerData::TutorialCompletedTow() { markDone(tutorialCompletedTow); }

void PlayerData::SetSteeringType(int type) {
    steeringType = type;
    if (instance) instance->SaveData();
}

void PlayerData::ClearData() {
    PlayerPrefs::DeleteAll();
    Initialize();
}

void PlayerData::Add20000Gold() { SetGold(Gold() + 20000); }

TH_REGISTER(PlayerData)

}  // namespace th
