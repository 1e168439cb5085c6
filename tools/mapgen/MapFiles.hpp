#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Grid.hpp"
#include "Layout.hpp"
#include "Roads.hpp"
#include "Splat.hpp"
#include "Trees.hpp"

namespace th::mapgen {

// Heights as the terrain stores them (16 bits of the height range); the
// grid is rounded to what the game will read back.
std::vector<uint16_t> QuantiseHeights(Grid& heights, float range);

// The terrain's files, by name: NAME.json, NAME.heights, NAME.splat, NAME.trees.
struct TerrainFiles {
    std::string json, heights, splat, trees;
};
TerrainFiles EncodeTerrain(const std::string& name, const std::vector<uint16_t>& heights, int resolution, Vector3 size,
                           const Splat& splat, const Grid& ground, const std::vector<SceneryTree>& trees);

// assets/map/layout.json.
std::string EncodeLayout(const MapLayout& layout, const RoadNetwork& roads, const std::string& terrainPath);

}  // namespace th::mapgen
