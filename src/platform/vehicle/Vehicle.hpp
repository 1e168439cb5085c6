#pragma once
// The vehicle package: controller and its parts, wheels, effects, cameras,
// trailers, and the hooks a game changes them through.
#include "platform/vehicle/BodyDeformation.hpp"
#include "platform/vehicle/Drivetrain.hpp"
#include "platform/vehicle/TowedTrailer.hpp"
#include "platform/vehicle/VehicleCameras.hpp"
#include "platform/vehicle/VehicleController.hpp"
#include "platform/vehicle/VehicleEffects.hpp"
#include "platform/vehicle/VehicleHooks.hpp"
#include "platform/vehicle/VehicleWheel.hpp"
