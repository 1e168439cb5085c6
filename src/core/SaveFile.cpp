// Writing and reading the player's save file.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "core/GameData.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"

namespace th {

namespace {
constexpr size_t kMaxSaveBytes = 16u << 20;

bool isGameScene() {
    World* w = World::current();
    return w && w->activeScene().name() == "game";
}
bool isMenuScene() {
    World* w = World::current();
    return w && w->activeScene().name() == "menu";
}

// The vehicle list of the last game scene, for saves made in the menu.
size_t g_lastVehicleListLength = 0;

GameObject* vehicleView(GameManager* gm, size_t i) {
    if (!gm || i >= gm->cars.size()) return nullptr;
    CarView* cv = gm->cars[i].get();
    return cv ? cv->view.get() : nullptr;
}

// Keeps an unreadable save beside the original name, never overwriting an
// earlier kept copy.
void keepDamaged(const std::string& path) {
    std::string target = path + ".damaged";
    for (int n = 2; std::filesystem::exists(target) && n < 1000; ++n) target = path + ".damaged." + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(path, target, ec);
    if (ec) std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing, ec);
}
}  // namespace

std::string PlayerData::saveFilePath() const { return Application::persistentDataPath() + savePath; }

void PlayerData::SaveToBinaryFile() {
    Debug::Log("<b>File saved at: </b>" + saveFilePath());
    GameData d;
    d.currentCar = 0;
    d.playerLevel = playerLevel;
    d.missionLevel = missionLevel;
    d.highestLevel = highestLevel;
    d.steeringType = steeringType;
    d.tutorialCompleted = tutorialCompleted;
    d.tutorialCompletedLogging = tutorialCompletedTimber;
    d.tutorialCompletedTow = tutorialCompletedTow;
    d.menuSteeringChoose = menuSteeringChoose;
    d.cars = playerCars;

    if (FogValuesHolder* fog = LiveFogMap::Get()) {
        fogOfWar = fog->GetFogValues();
        d.fogOfWar = fogOfWar;
        Debug::Log("Fog Of War save");
    } else if (fogOfWar && !fogOfWar->empty()) {
        d.fogOfWar = fogOfWar;
        Debug::Log("Fog Of War save from PD");
    }

    if (PlayerCarRef current = GetCurrentCar()) {
        current->tankVolume = Fuel();
        current->durability = Durability();
    }

    GameManager* gm = GameManager::instance.get();
    bool game = isGameScene(), menu = isMenuScene();
    if (game) {
        carPositions.assign(playerCars.size(), Vector3Serializer());
        carRotations.assign(playerCars.size(), QuaternionSerializer());
        if (gm) g_lastVehicleListLength = gm->cars.size();
    }
    if (!carPositions.empty()) {
        size_t entries = std::max(game && gm ? gm->cars.size() : g_lastVehicleListLength, playerCars.size());
        d.hasPositions = true;
        d.carPositions.assign(entries, Vector3Serializer());
        d.carRotations.assign(entries, QuaternionSerializer());
        for (size_t i = 0; i < playerCars.size(); ++i) {
            if (game) {
                if (GameObject* v = vehicleView(gm, i)) {
                    d.carPositions[i].Fill(v->transform()->position());
                    d.carRotations[i].Fill(v->transform()->rotation());
                    carPositions[i] = d.carPositions[i];
                    carRotations[i] = d.carRotations[i];
                }
            } else if (menu) {
                if (i < carPositions.size()) d.carPositions[i] = carPositions[i];
                if (i < carRotations.size()) d.carRotations[i] = carRotations[i];
            }
        }
    }

    // The record is complete before the file is touched, and the file is
    // replaced in one rename, so a failure leaves the earlier save whole.
    std::vector<uint8_t> bytes = EncodeGameData(d);
    std::string error;
    if (!WriteFileAtomically(saveFilePath(), std::string(bytes.begin(), bytes.end()), &error))
        throw std::runtime_error("could not write the save file: " + error);
}

void PlayerData::LoadBinaryFile() {
    std::string path = saveFilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        Initialize();
        SaveToBinaryFile();
        return;
    }
    GameData d;
    try {
        std::string raw;
        if (std::filesystem::file_size(path, ec) > kMaxSaveBytes) throw std::runtime_error("the file is too large");
        if (!ReadWholeFile(path, raw)) throw std::runtime_error("the file cannot be read");
        d = DecodeGameData(std::vector<uint8_t>(raw.begin(), raw.end()));
    } catch (const std::exception& e) {
        Debug::LogWarning(std::string("The save file ") + path + " cannot be loaded (" + e.what() +
                          "); it is kept as " + savePath.substr(1) + ".damaged and the game starts from the defaults");
        keepDamaged(path);
        Initialize();
        SaveToBinaryFile();
        return;
    }

    playerLevel = d.playerLevel;
    missionLevel = d.missionLevel;
    highestLevel = d.highestLevel;
    steeringType = d.steeringType;
    tutorialCompleted = d.tutorialCompleted;
    tutorialCompletedTimber = d.tutorialCompletedLogging;
    tutorialCompletedTow = d.tutorialCompletedTow;
    menuSteeringChoose = d.menuSteeringChoose;
    playerCars = d.cars;
    currentCar = d.currentCar;

    if (FogValuesHolder* fog = LiveFogMap::Get()) {
        fogOfWar = d.fogOfWar;
        fog->SetFogValues(fogOfWar);
        Debug::Log("Fog Of War load");
    } else if (fogOfWar && !fogOfWar->empty()) {
        fogOfWar = d.fogOfWar;
        Debug::Log("Fog Of War load from PD");
    } else if (d.fogOfWar) {
        fogOfWar = d.fogOfWar;
        Debug::Log("Fog Of War load from menu");
    }

    if (PlayerCarRef current = GetCurrentCar()) {
        SetFuel(current->tankVolume);
        SetDurability(current->durability);
    }

    GameManager* gm = GameManager::instance.get();
    if (isGameScene() && GameRegime() == th::GameRegime::Free && gm && d.hasPositions) {
        for (size_t i = 0; i < playerCars.size() && i < d.carPositions.size() && i < d.carRotations.size(); ++i)
            if (GameObject* v = vehicleView(gm, i))
                v->transform()->SetPositionAndRotation(d.carPositions[i].V3(), d.carRotations[i].Q().normalized());
    }
}

}  // namespace th
