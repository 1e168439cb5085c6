/*
 * Starts the game's side by installing the vehicle hooks.
 */
#include "app/GameStartup.hpp"

#include "vehicles/VehicleGameHooks.hpp"

namespace th {

void StartGame() { InstallVehicleGameHooks(); }

}  // namespace th
