// Saving and loading a full save file: four vehicles, nine positions, a 128 x 128 fog map;
// what a save costs the frame, what the writer thread does, and how saves close together coalesce.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/GameData.hpp"
#include "core/PlayerData.hpp"
#include "engine/app/Application.hpp"
#include "engine/app/SaveStore.hpp"
#include "engine/loop/World.hpp"

using namespace th;

namespace {
GameData fullSave() {
    GameData d;
    d.highestLevel = 30;
    for (int i = 0; i < 4; ++i) d.cars.push_back(std::make_shared<PlayerCar>(CarType::Kirovets, 7000, true, 80, 90));
    d.hasPositions = true;
    d.carPositions.assign(9, Vector3Serializer({1, 2, 3}));
    d.carRotations.assign(9, QuaternionSerializer(Quaternion::Euler(0, 45, 0)));
    d.fogOfWar = std::make_shared<std::vector<uint8_t>>(128 * 128, 127);
    return d;
}
}  // namespace

static void BM_SaveGameData(benchmark::State& state) {
    GameData d = fullSave();
    size_t bytes = 0;
    for (auto _ : state) {
        auto out = EncodeGameData(d);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
static void BM_LoadGameData(benchmark::State& state) {
    auto bytes = EncodeGameData(fullSave());
    for (auto _ : state) {
        GameData d = DecodeGameData(bytes);
        benchmark::DoNotOptimize(d.fogOfWar.get());
    }
}
// The whole save: encode, write a temporary file, flush it to disk, rename.
static void BM_SaveGameDataToDisk(benchmark::State& state) {
    GameData d = fullSave();
    std::string path = std::filesystem::temp_directory_path() / "th-bench-save.dat";
    for (auto _ : state) {
        auto out = EncodeGameData(d);
        WriteFileAtomically(path, std::string(out.begin(), out.end()));
    }
    std::filesystem::remove(path);
}
static void BM_LoadGameDataFromDisk(benchmark::State& state) {
    std::string path = std::filesystem::temp_directory_path() / "th-bench-load.dat";
    auto bytes = EncodeGameData(fullSave());
    WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()));
    for (auto _ : state) {
        std::string raw;
        ReadWholeFile(path, raw);
        GameData d = DecodeGameData(std::vector<uint8_t>(raw.begin(), raw.end()));
        benchmark::DoNotOptimize(d.fogOfWar.get());
    }
    std::filesystem::remove(path);
}
// ---- what a save costs the frame, and what the writer does with it ----

namespace {
// The menu's live player state with a full save to make; private folders.
struct LiveState {
    std::filesystem::path root = std::filesystem::temp_directory_path() / "th-bench-live-save";
    World world{WorldOptions{true, 1}};
    PlayerData* pd = nullptr;
    LiveState() {
        std::filesystem::remove_all(root);
        Application::SetPersistentDataPath((root / "data").string());
        Application::SetConfigPath((root / "config").string());
        PlayerPrefs::Reload();
        Debug::SetEcho(false);
        PlayerData::ResetClassState();
        PlayerPrefs::SetInt("GoldCurrent", 5000);
        world.ResetActiveScene("menu");
        pd = GameObject::Create("PlayerData", world.activeScene())->AddComponent<PlayerData>();
        for (auto& c : pd->playerCars) c->bought = true;
        pd->playerCars[3]->current = true;
        pd->carPositions.assign(9, Vector3Serializer({1, 2, 3}));
        pd->carRotations.assign(9, QuaternionSerializer(Quaternion::Euler(0, 45, 0)));
        PlayerData::fogOfWar = std::make_shared<std::vector<uint8_t>>(128 * 128, 127);
        SaveStore::Flush();
    }
    ~LiveState() {
        SaveStore::Flush();
        std::filesystem::remove_all(root);
    }
};
}  // namespace

// The frame's share of a save: the snapshot and the request. The writer is
// left to finish between saves (not timed), as between two saves in play.
static void BM_SaveDataOnTheFrame(benchmark::State& state) {
    LiveState live;
    for (auto _ : state) {
        auto began = std::chrono::steady_clock::now();
        live.pd->SaveData();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        SaveStore::Flush();
    }
}
// Saves close together, as the frame pays for each while the writer waits to coalesce them.
static void BM_SaveDataBackToBack(benchmark::State& state) {
    LiveState live;
    for (auto _ : state) live.pd->SaveData();
}
// The whole of a save as the frame paid for it before the writer thread:
// the request and waiting until both files are on the disk.
static void BM_SaveDataWaitingForTheDisk(benchmark::State& state) {
    LiveState live;
    for (auto _ : state) {
        live.pd->SaveData();
        SaveStore::Flush();
    }
}
// What the writer thread does for one save: the three files and the journal.
static void BM_CommitSaveAndSettings(benchmark::State& state) {
    std::filesystem::path root = std::filesystem::temp_directory_path() / "th-bench-commit";
    std::filesystem::create_directories(root);
    auto bytes = EncodeGameData(fullSave());
    std::string save(bytes.begin(), bytes.end()), prefs(300, 'p');
    std::vector<std::pair<std::string, std::string>> files = {
        {(root / "playerDatav0_2.dat").string(), save},
        {(root / "prefs.json").string(), prefs},
        {(root / "prefs.json.backup").string(), prefs}};
    for (auto _ : state) CommitFiles((root / "commit.journal").string(), files, nullptr);
    std::filesystem::remove_all(root);
}
// Starting free ride saves four times in about 0.2 s: how many commits they make.
static void BM_FourSavesCloseTogether(benchmark::State& state) {
    LiveState live;
    int commits = 0, bursts = 0;
    for (auto _ : state) {
        int before = SaveStore::commits();
        for (int i = 0; i < 4; ++i) {
            live.pd->SaveData();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        SaveStore::Flush();
        commits += SaveStore::commits() - before;
        ++bursts;
    }
    state.counters["commits_per_burst"] = static_cast<double>(commits) / bursts;
}
BENCHMARK(BM_SaveDataOnTheFrame)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_SaveDataBackToBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDataWaitingForTheDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitSaveAndSettings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourSavesCloseTogether)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveGameDataToDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadGameDataFromDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveGameData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
