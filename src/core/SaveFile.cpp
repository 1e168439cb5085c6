// Writing and reading the player's save file.

#include "core/GameData.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "ui/Notices.hpp"
#include "core/CarView.hpp"

namespace th {

namespace {
// The most LoadBinaryFile lets SaveStore::Read take in: 16 << 20 is 16,777,216 bytes.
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

// Null when there is no manager, when i is past the end of its list or when the entry has no view.
// Saving then leaves that vehicle's pose at its default, and loading skips it.
GameObject* vehicleView(GameManager* gm, size_t i) {
    if (!gm || i >= gm->cars.size()) return nullptr;
    CarView* cv = gm->cars[i].get();
    return cv ? cv->view.get() : nullptr;
}

// What the player reads when saving fails: the reason without the file names.
std::string inWords(const std::string& error) {
    // The causes are searched for as parts of the error text and the first match wins, so
    // "Read-only file system" becomes "the save folder cannot be written". An error that matches
    // none gets the general sentence below.
    for (auto [cause, words] : {std::pair<const char*, const char*>{"No space left", "the disk is full"},
                                {"Disk quota", "the disk is full"},
                                {"Read-only", "the save folder cannot be written"},
                                {"Permission denied", "the save folder cannot be written"},
                                {"Not a directory", "the save folder is not a folder"},
                                {"Is a directory", "a folder stands where the save file goes"}})
        if (error.find(cause) != std::string::npos) return words;
    return "the save file cannot be written";
}

// Saving that stops working is told once, and again when it works again.
bool g_saveFailing = false;
// Keeps one bit between commits, so the player hears of changes and not of each attempt. Three
// failures followed by a success post two notices: one at the first failure, one at the success.
void reportSave(const std::string& path, const CommitResult& r) {
    if (r.ok) {
        Debug::Log("<b>File saved at: </b>" + path);
        if (g_saveFailing) {
            Debug::Log("Saving works again");
            Notices::Post("Your progress is being saved again.");
        }
        g_saveFailing = false;
    } else if (!g_saveFailing) {
        g_saveFailing = true;
        Debug::LogError("The game could not be saved (" + r.error + "); it goes on and saves again as soon as it can");
        Notices::Post("Your progress is not being saved: " + inWords(r.error) +
                      ". The game goes on and saves as soon as it can.");
    }
}

// The save's own copy of the state, for the writer thread.
GameData snapshot(GameData d) {
    // Copying GameData copies only the pointers to the cars and the fog bytes, so each one that is
    // set gets an object of its own here. Without that the game could change a car while the
    // writer thread encodes it.
    for (auto& c : d.cars)
        if (c) c = std::make_shared<PlayerCar>(*c);
    if (d.fogOfWar) d.fogOfWar = std::make_shared<std::vector<uint8_t>>(*d.fogOfWar);
    return d;
}
}  // namespace

std::string PlayerData::saveFilePath() const { return Application::persistentDataPath() + savePath; }

// Gathers the state into a GameData on the calling thread and hands a private copy to
// PlayerPrefs::SaveWith. The result comes back through reportSave, so returning from here does not
// mean that the file is written.
void PlayerData::SaveToBinaryFile() {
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

    // A live fog map is the newest source. Its values are also kept in the static fogOfWar, which
    // lets a later save without a live map still write them.
    if (FogValuesHolder* fog = LiveFogMap::Get()) {
        fogOfWar = fog->GetFogValues();
        d.fogOfWar = fogOfWar;
        Debug::Log("Fog Of War save");
    } else if (fogOfWar && !fogOfWar->empty()) {
        d.fogOfWar = fogOfWar;
        Debug::Log("Fog Of War save from PD");
    }

    // d.cars already points to the same car objects, so the live fuel and durability written into
    // the current car reach the saved data too. This has to come before snapshot, which swaps
    // those objects for copies.
    if (PlayerCarRef current = GetCurrentCar()) {
        current->tankVolume = Fuel();
        current->durability = Durability();
    }

    GameManager* gm = GameManager::instance.get();
    bool game = isGameScene(), menu = isMenuScene();
    if (game) {
        // Both caches start over at the table's size, so a vehicle without a view does not keep
        // the pose of an earlier save.
        carPositions.assign(playerCars.size(), Vector3Serializer());
        carRotations.assign(playerCars.size(), QuaternionSerializer());
        if (gm) g_lastVehicleListLength = gm->cars.size();
    }
    if (!carPositions.empty()) {
        // The file gets one entry per listed vehicle and never fewer than the table has, which
        // keeps index i in range below. With 6 vehicles in the scene and 4 in the table there are
        // 6 entries, and the last two stay at their defaults. A menu save uses the remembered
        // length and also writes 6.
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
                // The cache has the table's size as of the last save in the game scene. The table
                // may have grown since, so both indexes are checked and a newer vehicle keeps the
                // default pose.
                if (i < carPositions.size()) d.carPositions[i] = carPositions[i];
                if (i < carRotations.size()) d.carRotations[i] = carRotations[i];
            }
        }
    } else if (menu && filePosesRead) {
        // No game scene has run yet: the poses it left last time stay as they were read.
        d.hasPositions = true;
        d.carPositions = filePositions;
        d.carRotations = fileRotations;
    }

    // The frame pays for the snapshot only; encoding and writing happen on
    // the writer, in one commit with the settings.
    auto data = std::make_shared<const GameData>(snapshot(std::move(d)));
    std::string path = saveFilePath();
    // The encoder holds the data through a shared pointer to const and the path by value, so both
    // outlive this call.
    PlayerPrefs::SaveWith({{path,
                            [data] {
                                std::vector<uint8_t> bytes = EncodeGameData(*data);
                                return std::string(bytes.begin(), bytes.end());
                            }}},
                          "save", [path](const CommitResult& r) { reportSave(path, r); });
}

// Replaces the state with the file's, or with defaults when the file is missing or unreadable.
// Both of those cases save at once, so that a valid file exists again. Nothing is assigned to the
// player's state until decoding and checking are done.
void PlayerData::LoadBinaryFile() {
    std::string path = saveFilePath();
    StoredFile file = SaveStore::Read(path, kMaxSaveBytes);
    if (file.missing()) {
        Initialize();
        SaveToBinaryFile();
        return;
    }
    GameData d;
    std::string why = file.error;
    bool ok = file.read();
    if (ok) {
        try {
            // Decoding reports malformed data by throwing. The exception becomes the same failure
            // as an unreadable file, with its text as the reason.
            d = DecodeGameData(std::vector<uint8_t>(file.data.begin(), file.data.end()));
        } catch (const std::exception& e) {
            ok = false;
            why = e.what();
        }
    }
    if (!ok) {
        // The damaged file has to be moved before SaveToBinaryFile below, which writes to the same
        // path.
        std::string kept = KeepDamagedFile(path);
        Debug::LogWarning("The save file " + path + " cannot be loaded (" + why + "); " +
                          (kept.empty() ? "it could not be moved aside" : "it is kept as " + kept) +
                          " and the game starts from the defaults");
        Notices::Post("Your save file could not be read, so the game starts afresh." +
                      (kept.empty() ? std::string() : " The damaged file is kept as " + kept + "."));
        Initialize();
        SaveToBinaryFile();
        return;
    }
    // The check comes before the first assignment, so the values copied below are the mended ones.
    std::vector<std::string> mended = CheckGameData(d);
    for (auto& line : mended) Debug::LogWarning("The save file's " + line);
    if (!mended.empty())
        Notices::Post("Some values in your save file could not be used and were set to ones that work.");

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

    // The static copy and the live map are set together. Without a live map, bytes already held
    // are replaced even when the file has none, while an empty holder is filled only when the file
    // has some.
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

    // The reverse of the step in SaveToBinaryFile: the driven car's stored fuel and durability
    // become the live values. The table and currentCar must be assigned first.
    if (PlayerCarRef current = GetCurrentCar()) {
        SetFuel(current->tankVolume);
        SetDurability(current->durability);
    }

    // Kept in every scene, because a menu save made before a game scene has run writes these back.
    filePosesRead = d.hasPositions;
    filePositions = d.carPositions;
    fileRotations = d.carRotations;
    GameManager* gm = GameManager::instance.get();
    if (isGameScene() && GameRegime() == th::GameRegime::Free && gm && d.hasPositions) {
        // The loop stops at the shortest of the three lists, as the file may hold more or fewer
        // poses than the table has cars. An unusable pose leaves the vehicle where the scene put
        // it, and the rotation is normalized before it is applied.
        for (size_t i = 0; i < playerCars.size() && i < d.carPositions.size() && i < d.carRotations.size(); ++i)
            if (GameObject* v = vehicleView(gm, i); v && UsablePose(d.carPositions[i], d.carRotations[i]))
                v->transform()->SetPositionAndRotation(d.carPositions[i].V3(), d.carRotations[i].Q().normalized());
    }
}

}  // namespace th
