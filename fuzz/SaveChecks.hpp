#pragma once
// What every input of the save fuzz target must satisfy. The fuzzer aborts on
// a fault; the corpus test runs the same check over the kept inputs in every
// build. The check returns the fault in words, or an empty string.

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameData.hpp"
#include "engine/save/nrbf_reader.hpp"
#include "engine/save/nrbf_writer.hpp"

namespace th::fuzz {

// The save stream. Beyond "no crash, no leak, no unbounded allocation": every
// graph the reader accepts and the writer can write reads back and rewrites
// to the same bytes; a stream that reads as a GameData is mended into values
// the game can use, and mending changes nothing more, also after the mended
// record has been written and read again.
inline std::string CheckSaveStream(std::span<const std::uint8_t> data) {
    using namespace th::nrbf;
    // A smaller slot budget than the game's keeps each run fast; the checks are the same.
    ReadLimits limits;
    limits.maxSlots = std::size_t{1} << 16;
    Graph graph;
    try {
        graph = read(data, limits);
    } catch (const Error&) {
        return "";
    }
    try {
        std::vector<std::uint8_t> first = write(graph);
        std::vector<std::uint8_t> second;
        try {
            second = write(read(first));
        } catch (const Error& e) {
            return std::string("own stream rejected: ") + e.what();
        }
        if (first != second) return "rewriting changed the stream";
    } catch (const Error&) {
        // readable but not writable, such as a struct that contains itself
    }

    GameData d;
    try {
        d = DecodeGameData(std::vector<std::uint8_t>(data.begin(), data.end()));
    } catch (const std::runtime_error&) {
        return "";  // not a GameData: the game keeps the file aside and starts afresh
    }
    CheckGameData(d);
    auto usable = [](const GameData& g) -> std::string {
        if (g.currentCar != 0) return "currentCar";
        if (g.missionLevel < 0 || g.missionLevel > kLastMission) return "missionLevel";
        if (g.highestLevel < 0 || g.highestLevel > kLastMission) return "highestLevel";
        if (g.steeringType < 0 || g.steeringType > 3) return "steeringType";
        for (int32_t flag : {g.tutorialCompleted, g.tutorialCompletedLogging, g.tutorialCompletedTow,
                             g.menuSteeringChoose})
            if (flag != 0 && flag != 1) return "a flag";
        if (g.cars.size() < DefaultVehicleTable().size()) return "the vehicle table's length";
        for (const auto& c : g.cars) {
            if (!c) return "a missing record";
            int type = static_cast<int>(c->type);
            if (type < 0 || type >= EnumNames<CarType>::count) return "a vehicle type";
            for (int32_t level : {c->engineUpgrade, c->brakeUpgrade, c->steerUpgrade})
                if (level < 1 || level > kTopUpgradeLevel) return "an upgrade level";
            for (float max : {c->MAXTANKVOLUME, c->MAXDURABILITY})
                if (!std::isfinite(max) || max <= 0) return "a capacity";
            if (!(c->tankVolume >= 0 && c->tankVolume <= c->MAXTANKVOLUME)) return "a tank";
            if (!(c->durability >= 0 && c->durability <= c->MAXDURABILITY)) return "a durability";
            if (c->price < 0) return "a price";
        }
        return "";
    };
    if (std::string bad = usable(d); !bad.empty()) return "mended data still has an unusable " + bad;
    if (!CheckGameData(d).empty()) return "mending twice changed more";

    GameData again;
    try {
        again = DecodeGameData(EncodeGameData(d));
    } catch (const std::runtime_error& e) {
        return std::string("a mended record does not read back: ") + e.what();
    }
    if (!CheckGameData(again).empty()) return "a mended record needed mending after a round trip";
    if (EncodeGameData(again) != EncodeGameData(d)) return "a mended record changed in a round trip";
    return "";
}

}  // namespace th::fuzz
