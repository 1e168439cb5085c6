/*
 * Keeps the player's money and progress for the whole run and moves them between memory and disk.
 * Money, fuel, durability and the game mode sit in file-level variables behind static accessors,
 * so they can be used without an instance; setting one of the first three raises its event. The
 * first instance to wake survives scene changes and loads the state, and later ones destroy
 * themselves. LoadData takes the money from the settings and then reads the save file, or sets up
 * a new player. SaveData writes both, and a change of money marks the state for LateUpdate to
 * save.
 */
#include "core/PlayerData.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/GameData.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "ui/Notices.hpp"

namespace th {

namespace {
int g_gold = 0;
float g_fuel = 0;
float g_durability = 0;
th::GameRegime g_regime = th::GameRegime::Missions;
bool g_goldUnsaved = false;  // the money changed since the last save

constexpr int kStartMoney = 1500;
// Money beyond this cannot come from playing; it leaves room for rewards
// without overflowing.
constexpr int kMostMoney = 999'999'999;

// Keys are upgrade levels and run from 1 to 11, the same top as kTopUpgradeLevel. The engine,
// brake and steering tables each get their own copy, so a change to one leaves the others alone.
std::map<int, int> priceTable() {
    return {{1, 1000}, {2, 1500}, {3, 2000}, {4, 2500}, {5, 3000}, {6, 3500},
            {7, 4000}, {8, 5000}, {9, 6000}, {10, 7000}, {11, 10000}};
}

// `print gold|fuel|durability` and friends for scripts and the console.
const bool g_consoleValues = [] {
    // Registration happens during static initialisation, before an instance exists. The lambdas
    // read the state only when asked, so they give the value of that moment.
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
                          // Saved as the menu does, or the game scene's load of the save brings back the old one.
                          if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
                          return ConsoleResult{};
                      });
    Console::Register("gold", "gold N  (set the money)", [](const std::vector<std::string>& a) {
        if (a.size() != 2) return ConsoleResult::Fail("usage: gold N");
        // SetGold marks the money as unsaved, so this command needs no save of its own: LateUpdate
        // does it.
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
                              // The range test keeps an odd type value from indexing past the name
                              // array. The loop has no break, so with two records of one type the
                              // later one is picked.
                              if (t >= 0 && t < EnumNames<CarType>::count && a[1] == EnumNames<CarType>::names[t]) pick = c;
                          }
                          if (!pick) return ConsoleResult::Fail("no record of type " + a[1] + " in the vehicle table");
                          // Compares the shared pointers, not the types, so exactly one record
                          // ends up current even if another has the same type. GetCurrentCar
                          // returns the first current record and depends on this.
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
Event<> PlayerData::TutorialCompletedEvent;
std::map<int, int> PlayerData::EngineUpgrade = priceTable();
std::map<int, int> PlayerData::BrakesUpgrade = priceTable();
std::map<int, int> PlayerData::SteerUpgrade = priceTable();

int PlayerData::Gold() { return g_gold; }
// The value and the unsaved mark are set before the event, so a listener already reads the new
// amount. Loading writes g_gold directly instead, which raises no event and leaves the mark alone.
void PlayerData::SetGold(int v) {
    g_gold = v;
    g_goldUnsaved = true;
    GoldChanged.Invoke();
}
float PlayerData::Fuel() { return g_fuel; }
// Stored as given, with no limit applied here. Unlike money, fuel and durability do not set the
// unsaved mark, so they reach the disk with the next save made for another reason.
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

// Static state outlives the instance, so it has to be put back by hand. The events are cleared
// too, or listeners from before the reset would still be called. A new static field needs a line
// here as well.
void PlayerData::ResetClassState() {
    instance = nullptr;
    g_gold = 0;
    g_fuel = 0;
    g_durability = 0;
    g_regime = th::GameRegime::Missions;
    g_goldUnsaved = false;
    MaxFuel = MaxDurability = 0;
    missionLevel = highestLevel = playerLevel = steeringType = 0;
    tutorialCompleted = tutorialCompletedTimber = tutorialCompletedTow = menuSteeringChoose = currentCar = 0;
    fogOfWar.reset();
    GoldChanged.Clear();
    FuelChanged.Clear();
    DurabilityChanged.Clear();
    TutorialCompletedEvent.Clear();
    EngineUpgrade = BrakesUpgrade = SteerUpgrade = priceTable();
}

void PlayerData::Awake() {
    if (!instance) {
        DontDestroyOnLoad(gameObject());
        // Claimed on the first wake, so a PlayerData in a scene loaded later finds it taken and
        // removes itself below without loading.
        instance = this;
        goToUpgradeMenuFlag = false;
        LoadData();
        // Cleared once more after the load, so a new instance starts with the flag down whatever
        // LoadData left in it.
        goToUpgradeMenuFlag = false;
    } else if (instance.get() != this) {
        Destroy(gameObject());
    }
}

void PlayerData::OnApplicationQuit() {
    // A duplicate awaiting destruction never loaded the vehicle table, so only the kept instance
    // may write.
    if (instance.get() == this) SaveData();
}

// Every change of money is saved with the rest of the state, at the latest
// at the end of the frame it happened in: one snapshot for all that a click
// changed, so a purchase is saved whole.
void PlayerData::LateUpdate() {
    if (instance.get() == this && g_goldUnsaved) SaveData();
}

void PlayerData::LoadData() {
    Debug::Log("Load data");
    // What is in memory and not on disk yet is newer than the disk.
    if (g_goldUnsaved) SaveData();
    // The store is opened before the first look at GoldCurrent, since the branches below depend on
    // whether that key is present, lost or was never there.
    SaveStore::Open(PlayerPrefs::journalPath(), {saveFilePath()});
    ReportSettingsDamage();
    if (!PlayerPrefs::HasKey("GoldCurrent")) {
        if (!PlayerPrefs::Lost("GoldCurrent")) {
            // No key and no record of losing one means a new player. LoadDefault itself writes
            // nothing, so the key first appears with the next SaveData.
            LoadDefault();
            return;
        }
        // A damaged settings file lost the money, not the progress: the start
        // money, and the save file as it is.
        g_gold = kStartMoney;
        // Puts the key back, so the next load takes the ordinary path instead of resetting the
        // money and posting the notice again.
        PlayerPrefs::SetInt("GoldCurrent", g_gold);
        Debug::LogWarning(Str("The money could not be read back from the settings; it is ", kStartMoney,
                              " and the save file is loaded"));
        Notices::Post(Str("Your money could not be read back and is ", kStartMoney,
                          " again. Your vehicles and missions are kept."));
        LoadBinaryFile();
        return;
    }
    int stored = PlayerPrefs::GetInt("GoldCurrent");
    // A stored -50 becomes 0 and 2000000000 becomes 999999999; 1500 passes unchanged and logs
    // nothing.
    g_gold = std::clamp(stored, 0, kMostMoney);
    if (g_gold != stored)
        Debug::LogWarning(Str("The stored GoldCurrent was ", stored, "; it is now ", g_gold));
    LoadBinaryFile();
}

void PlayerData::ReportSettingsDamage() {
    const PrefsDamage& d = PlayerPrefs::damage();
    // LoadData can run many times in one session; the reported mark limits the notice to once for
    // each damage.
    if (!d.damaged || d.reported) return;
    PlayerPrefs::MarkDamageReported();
    std::string kept = d.keptAs.empty() ? "" : " The damaged file is kept as " + d.keptAs + ".";
    // Something counts as lost when keys are named as lost, or when the file was unreadable and
    // nothing was restored. An unreadable file with restored entries and no lost keys gets the
    // milder message.
    bool lostSome = !d.lost.empty() || (d.unreadable && d.restored.empty());
    if (!lostSome) Notices::Post("Your settings file was damaged and has been restored from the last good copy." + kept);
    else Notices::Post("Your settings file was damaged; settings that could not be read are back at their defaults." + kept);
}

void PlayerData::LoadDefault() {
    g_gold = kStartMoney;
    playerLevel = 1;
    highestLevel = 1;
    tutorialCompleted = 0;
    menuSteeringChoose = 1;
    Initialize();
}

void PlayerData::Initialize() {
    playerCars = DefaultVehicleTable();
    // Needs at least one record in the default table. Record 0 gives the starting fuel and
    // durability, and the maxima are then read back from those same amounts.
    SetFuel(playerCars[0]->tankVolume);
    MaxFuel = Fuel();
    SetDurability(playerCars[0]->durability);
    MaxDurability = Durability();
}

// The money goes into the settings and is written in one commit with the save file.
void PlayerData::SaveData() {
    // Lowered before writing, so LateUpdate does not save the same change again; a later SetGold
    // raises it anew.
    g_goldUnsaved = false;
    PlayerPrefs::SetInt("GoldCurrent", g_gold);
    SaveToBinaryFile();
}

// Returns the shared record itself, so changes made through it change the table. Null means no
// vehicle is current, which FreeRide uses to fall back to the first owned one.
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
// Only the step from 0 to 1 raises the event. The flag is set first, so a listener sees the
// tutorial as done, and a repeated call from inside the event returns at once.
void markDone(int& flag) {
    if (flag != 0) return;
    flag = 1;
    PlayerData::TutorialCompletedEvent.Invoke();
}
}  // namespace

void PlayerData::TutorialCompleted() { markDone(tutorialCompleted); }
void PlayerData::TutorialCompletedTimber() { markDone(tutorialCompletedTimber); }
void PlayerData::TutorialCompletedTow() { markDone(tutorialCompletedTow); }

// Type 2 needs a tilt sensor and becomes 3 on a device without one; other types pass through. The
// stored choice stays 2, so it applies again where a sensor exists.
int PlayerData::SteeringInUse() { return steeringType == 2 && !Input::hasTiltSensor() ? 3 : steeringType; }

void PlayerData::SetSteeringType(int type) {
    steeringType = type;
    // Saves the whole state at once, unsaved money included. Without an instance the choice is
    // kept in memory only.
    if (instance) instance->SaveData();
}

void PlayerData::ClearData() {
    // This removes GoldCurrent as well, so a LoadData that comes before the next SaveData no
    // longer finds stored money.
    PlayerPrefs::DeleteAll();
    Initialize();
}

// Goes through SetGold, so 1500 becomes 21500, GoldChanged is raised and the sum is saved by the
// end of the frame.
void PlayerData::Add20000Gold() { SetGold(Gold() + 20000); }

TH_REGISTER(PlayerData)

}  // namespace th
