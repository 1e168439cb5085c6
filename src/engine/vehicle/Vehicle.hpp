#pragma once
// The vehicle package: controller and its parts, wheels, effects, cameras,
// trailers, and the hooks a game changes them through.
#include "engine/vehicle/BodyDeformation.hpp"
#include "engine/vehicle/Drivetrain.hpp"
#include "engine/vehicle/TowedTrailer.hpp"
#include "engine/vehicle/VehicleCameras.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "engine/vehicle/VehicleEffects.hpp"
#include "engine/vehicle/VehicleHooks.hpp"
#include "engine/vehicle/VehicleWheel.hpp"
