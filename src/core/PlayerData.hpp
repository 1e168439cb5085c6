#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/FogLink.hpp"
#include "core/PlayerCar.hpp"
#include "engine/Engine.hpp"

namespace th {

// The player's state that outlives scenes: money, the vehicle table, the fuel
// and durability of the vehicle being driven, mission progress, tutorial
// flags, the steering choice and the game regime. Most of it exists once per
// process (static); the vehicle table and the position cache belong to the
// live instance, which survives scene loads.
class PlayerData : public MonoBehaviour {
    TH_COMPONENT(PlayerData, MonoBehaviour)

    // ---- process-wide state ----
    static Ref<PlayerData> instance;
    static int Gold();
    static void SetGold(int v);  // raises GoldChanged on every assignment
    static float Fuel();
    static void SetFuel(float v);
    static float MaxFuel;
    static float Durability();
    static void SetDurability(float v);
    static float MaxDurability;
    static th::GameRegime GameRegime();
    static void SetGameRegime(th::GameRegime r);
    static int missionLevel;
    static int highestLevel;
    static constexpr int LASTMISSION = 30;  // the campaign's missions are 1 to 30
    static int playerLevel;
    static int steeringType;
    // The steering the vehicle is driven with: the stored choice, but the
    // steering buttons (3) for tilt (2) while no tilt sensor reports.
    static int SteeringInUse();
    static int tutorialCompleted;
    static int tutorialCompletedTimber;
    static int tutorialCompletedTow;
    static int menuSteeringChoose;
    static int currentCar;
    static FogBytes fogOfWar;
    static Event<> GoldChanged;
    static Event<> FuelChanged;
    static Event<> DurabilityChanged;
    // Raised when a tutorial is marked completed (the mission text waits for it).
    static Event<> TutorialCompletedEvent;
    static std::map<int, int> EngineUpgrade;
    static std::map<int, int> BrakesUpgrade;
    static std::map<int, int> SteerUpgrade;

    // ---- the live instance's state ----
    std::vector<PlayerCarRef> playerCars;
    std::vector<Vector3Serializer> carPositions;     // empty: none
    std::vector<QuaternionSerializer> carRotations;  // empty: none
    // The poses the save file held when it was last read: a menu save before
    // any game scene has run writes them back unchanged.
    bool filePosesRead = false;
    std::vector<Vector3Serializer> filePositions;
    std::vector<QuaternionSerializer> fileRotations;
    bool goToUpgradeMenuFlag = false;
    std::string savePath = "/playerDatav0_2.dat";

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("goToUpgradeMenuFlag", goToUpgradeMenuFlag);
        v.method("LoadData", &PlayerData::LoadData);
        v.method("SaveData", &PlayerData::SaveData);
        v.method("ClearData", &PlayerData::ClearData);
        v.method("Add20000Gold", &PlayerData::Add20000Gold);
        v.method("SetSteeringType", &PlayerData::SetSteeringType);
        v.method("TutorialCompleted", &PlayerData::TutorialCompleted);
        v.method("TutorialCompletedTimber", &PlayerData::TutorialCompletedTimber);
        v.method("TutorialCompletedTow", &PlayerData::TutorialCompletedTow);
    }

    void Awake() override;
    void LateUpdate() override;
    void OnApplicationQuit() override;

    void LoadData();
    void LoadDefault();
    void Initialize();
    void SaveData();
    PlayerCarRef GetCurrentCar() const;
    PlayerCarRef GetCarOfType(CarType type) const;
    void TutorialCompleted();
    void TutorialCompletedTimber();
    void TutorialCompletedTow();
    void SetSteeringType(int type);
    void ClearData();
    void Add20000Gold();

    // The save file (see SaveFile.cpp).
    void SaveToBinaryFile();
    void LoadBinaryFile();
    std::string saveFilePath() const;
    // Tells the player once what a damaged settings file cost.
    void ReportSettingsDamage();

    // Back to the state of a new process (tests).
    static void ResetClassState();
};

}  // namespace th
