#pragma once
#include <cstdint>

#include "engine/scene/Reflect.hpp"

namespace th {

// The vehicle kind; the numbers are stored in the save file.
enum class CarType : int32_t {
    TimberHarvester = 0,
    LoggingTruck = 1,
    TowTruck = 2,
    Kirovets = 3,
    UAZ = 4,
    KRAZ = 5,
    FuelTruck = 6,
    LoggingTractor = 7,
    MAZLoggingTruck = 8,
};

enum class GameRegime : int32_t {
    Missions = 0,
    Free = 1,
};

}  // namespace th

TH_ENUM_NAMES(th::CarType, "TimberHarvester", "LoggingTruck", "TowTruck", "Kirovets", "UAZ", "KRAZ", "FuelTruck",
              "LoggingTractor", "MAZLoggingTruck")
TH_ENUM_NAMES(th::GameRegime, "Missions", "Free")
