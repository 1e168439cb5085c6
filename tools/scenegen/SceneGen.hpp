#pragma once
#include <string>

namespace th::scenegen {

// Builds the game scene from ASSETS/map/layout.json, ASSETS/game/missions.json
// and ASSETS/game/freeride.json and returns it as JSON text. Throws
// std::runtime_error naming what is missing or wrong.
std::string BuildGameScene(const std::string& assetsDir);

}  // namespace th::scenegen
