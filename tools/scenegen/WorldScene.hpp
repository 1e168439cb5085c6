#pragma once
#include <nlohmann/json.hpp>
#include <vector>

namespace th::scenegen {

// The world's presentation in the game scene: the sun and the day-night
// cycle, the main camera's view distances by day and night, the lamp posts
// and night lights of the yards, and the mud and snow ground that wheels
// press in.
namespace world {

using Json = nlohmann::ordered_json;

// The scene's lighting object and the sun with its day-night cycle.
std::vector<Json> SunAndCycle();
// The camera's per-layer view distances, by day and by night.
Json CameraDistances();
// Lamp posts round the yards with their lights, and the pressable ground over the mud and snow
// zones but the deep mud's (`deepMud`: zone names), whose hold the ruts would loosen.
std::vector<Json> Objects(const Json& layout, const Json& deepMud);

}  // namespace world
}  // namespace th::scenegen
