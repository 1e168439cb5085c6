// Runs the save fuzzer's seed and crash corpus through the fuzzer's own
// check (the reader, then the mapping onto the player's data), so that every
// input the fuzzer ever broke stays fixed in builds without a fuzzing compiler.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SaveChecks.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {
const fs::path corpusDir = fs::path(TH_SOURCE_DIR) / "fuzz" / "corpus" / "nrbf";

std::vector<uint8_t> load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

TEST(SaveCorpus, EveryInputPassesTheFuzzersCheck) {
    int files = 0, gameData = 0;
    for (const auto& entry : fs::directory_iterator(corpusDir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::vector<uint8_t> bytes = load(entry.path());
        EXPECT_EQ(fuzz::CheckSaveStream(bytes), "") << entry.path().filename();
        try {
            DecodeGameData(bytes);
            ++gameData;
        } catch (const std::runtime_error&) {
        }
    }
    EXPECT_GE(files, 10);
    EXPECT_GE(gameData, 3);  // the mapping is reached, not only the reader
}

// Writes a seed that reaches every mending path. Run by hand after a format change:
//   test_core_game --gtest_also_run_disabled_tests --gtest_filter=SaveCorpus.DISABLED_WriteSeeds
TEST(SaveCorpus, DISABLED_WriteSeeds) {
    GameData d;
    d.currentCar = 3;
    d.missionLevel = -4;
    d.highestLevel = 99;
    d.steeringType = -1;
    d.tutorialCompleted = 7;
    d.menuSteeringChoose = 2;
    d.cars = DefaultVehicleTable();
    d.cars[0]->engineUpgrade = 0;
    d.cars[0]->tankVolume = std::nanf("");
    d.cars[1]->MAXDURABILITY = -1;
    d.cars[2]->type = static_cast<CarType>(40);
    d.cars[3]->price = -5;
    d.cars.push_back(nullptr);
    d.hasPositions = true;
    d.carPositions = {Vector3Serializer({1, 2, 3}), Vector3Serializer({1e9f, 0, 0})};
    d.carRotations = {QuaternionSerializer(Quaternion::identity), QuaternionSerializer(Quaternion::identity)};
    std::vector<uint8_t> b = EncodeGameData(d);
    std::ofstream(corpusDir / "ok-gamedata-out-of-range.nrbf", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
