#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/FogLink.hpp"
#include "core/PlayerCar.hpp"

namespace th {

// The record the save file holds, member for member.
struct GameData {
    int32_t currentCar = 0;
    int32_t playerLevel = 0;
    int32_t missionLevel = 0;
    int32_t highestLevel = 0;
    int32_t steeringType = 0;
    int32_t tutorialCompleted = 0;
    int32_t tutorialCompletedLogging = 0;
    int32_t tutorialCompletedTow = 0;
    int32_t menuSteeringChoose = 0;
    std::vector<PlayerCarRef> cars;
    bool hasPositions = false;  // carPositions and carRotations are both present or both none
    std::vector<Vector3Serializer> carPositions;
    std::vector<QuaternionSerializer> carRotations;
    FogBytes fogOfWar;  // null: none
};

// The campaign's missions are numbered 1 to this.
constexpr int kLastMission = 30;

// The vehicle table a new player starts with.
std::vector<PlayerCarRef> DefaultVehicleTable();

// Replaces every value a game could not use (levels outside the campaign,
// unknown vehicles, upgrade levels outside the price tables, fuel or
// durability that is not a number or outside the tank, poses that are not
// places) with the nearest one it can, keeping the rest. Returns one line
// per field mended, naming it.
std::vector<std::string> CheckGameData(GameData& data);
// A pose a vehicle can be put in: finite, on the scale of a map, a rotation.
bool UsablePose(const Vector3Serializer& position, const QuaternionSerializer& rotation);

// The MS-NRBF stream of a GameData, laid out the way the .NET writer lays it out.
std::vector<uint8_t> EncodeGameData(const GameData& data);
// Reads a stream whose root must be a GameData; throws std::runtime_error with
// the reason otherwise (damaged, truncated, another format).
GameData DecodeGameData(const std::vector<uint8_t>& bytes);

// The library record's name in our files.
extern const char* const kGameLibrary;

}  // namespace th
