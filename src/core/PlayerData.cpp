#include "core/PlayerData.hpp"

#include "platform/input/Input.hpp"

#include <cstdlib>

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
    // Development shortcuts for scripts: choose what the next game scene starts with.
    Console::Register("regime", "regime Missions|Free  (the mode the next game scene starts in)",
                      [](const std::vector<std::string>& a) {
                          if (a.size() != 2 || (a[1] != "Missions" && a[1] != "Free"))
                              return ConsoleResult::Fail("usage: regime Missions|Free");
                          PlayerData::SetGameRegime(a[1] == "Free" ? th::GameRegime::Free : th::GameRegime::Missions);
                          return ConsoleResult{};
                      });
    Console::Register("mission", "mission N  (the mission the next game scene starts)",
                      [](const std::vector<std::string>& a) {
                          if (a.size() != 2) return ConsoleResult::Fail("usage: mission N");
                          PlayerData::missionLevel = std::atoi(a[1].c_str());
                          return ConsoleResult{};
                      });
    Console::Register("gold", "gold N  (set the money)", [](const std::vector<std::string>& a) {
        if (a.size() != 2) return ConsoleResult::Fail("usage: gold N");
        PlayerData::SetGold(std::atoi(a[1].c_str()));
        return ConsoleResult{};
    });
    Console::Register("fuel", "fuel N  (set the fuel of the vehicle being driven)", [](const std::vector<std::string>& a) {
        if (a.size() != 2) return ConsoleResult::Fail("usage: fuel N");
        PlayerData::SetFuel(static_cast<float>(std::atof(a[1].c_str())));
        return ConsoleResult{};
    });
    Console::Register("durability", "durability N  (set the durability of the vehicle being driven)",
                      [](const std::vector<std::string>& a) {
                          if (a.size() != 2) return ConsoleResult::Fail("usage: durability N");
                          PlayerData::SetDurability(static_cast<float>(std::atof(a[1].c_str())));
                          return ConsoleResult{};
                      });
    Console::Register("car", "car TYPE  (make the vehicle table's record of TYPE current and owned)",
                      [](const std::vector<std::string>& a) {
                          PlayerData* pd = PlayerData::instance.get();
                          if (a.size() != 2 || !pd) return ConsoleResult::Fail("usage: car TYPE (with a live PlayerData)");
                          PlayerCarRef pick;
                          for (auto& c : pd->playerCars) {
                              int t = static_cast<int>(c->type);
                              if (t >= 0 && t < EnumNames<CarType>::count && a[1] == EnumNames<CarType>::names[t]) pick = c;
                          }
                          if (!pick) return ConsoleResult::Fail("no record of type " + a[1] + " in the vehicle table");
                          for (auto& c : pd->playerCars) c->current = c == pick;
                          pick->bought = true;
                          return ConsoleResult{};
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

int PlayerData::SteeringInUse() { return steeringType == 2 && !Input::hasTiltSensor() ? 3 : steeringType; }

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
