// Saving and loading a full save file: four vehicles, nine positions, a 128 x 128 fog map.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/GameData.hpp"
#include "platform/app/Application.hpp"

using namespace th;

namespace {
GameData fullSave() {
    GameData d;
    d.highestLevel = 30;
    // The four vehicles are equal, as are the nine positions and the nine rotations below: the
    // counts make the save full, while the values do not vary.
    for (int i = 0; i < 4; ++i) d.cars.push_back(std::make_shared<PlayerCar>(CarType::Kirovets, 7000, true, 80, 90));
    d.hasPositions = true;
    d.carPositions.assign(9, Vector3Serializer({1, 2, 3}));
    d.carRotations.assign(9, QuaternionSerializer(Quaternion::Euler(0, 45, 0)));
    // One byte a cell, so 128 * 128 = 16,384 bytes before encoding.
    d.fogOfWar = std::make_shared<std::vector<uint8_t>>(128 * 128, 127);
    return d;
}
}  // namespace

static void BM_SaveGameData(benchmark::State& state) {
    GameData d = fullSave();
    size_t bytes = 0;
    for (auto _ : state) {
        // The buffer is created and freed inside the loop, so its allocation is part of the
        // measured cost.
        auto out = EncodeGameData(d);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
static void BM_LoadGameData(benchmark::State& state) {
    // Encoded once outside the loop, so that the timing covers decoding and the release of the
    // decoded data, not the encoding.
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
        // The copy from bytes to a string is timed along with the encoding and the write.
        WriteFileAtomically(path, std::string(out.begin(), out.end()));
    }
    std::filesystem::remove(path);
}
static void BM_LoadGameDataFromDisk(benchmark::State& state) {
    std::string path = std::filesystem::temp_directory_path() / "th-bench-load.dat";
    auto bytes = EncodeGameData(fullSave());
    // Written once before the timing starts, so the loop's reads are usually served from the
    // system's file cache rather than from the disk itself.
    WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()));
    for (auto _ : state) {
        std::string raw;
        ReadWholeFile(path, raw);
        // The copy from the string into a byte vector counts towards the load time as well.
        GameData d = DecodeGameData(std::vector<uint8_t>(raw.begin(), raw.end()));
        benchmark::DoNotOptimize(d.fogOfWar.get());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveGameDataToDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadGameDataFromDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveGameData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
