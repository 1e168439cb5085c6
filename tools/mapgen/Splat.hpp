#pragma once
#include <cstdint>
#include <vector>

#include "Design.hpp"
#include "Grid.hpp"
#include "Layout.hpp"
#include "Roads.hpp"

namespace th::mapgen {

enum SplatLayer { kGrass = 0, kDirt = 1, kMud = 2, kRoad = 3, kLayers = 4 };

// Layer weights per sample, summing to 255; sample (i, j) sits at world
// origin + (i, j) * size / (res - 1), as the terrain reads it.
struct Splat {
    int res = 0;
    float origin = 0, size = 0;
    std::vector<uint8_t> w;  // [(j * res + i) * kLayers + layer]

    Vector2 world(int i, int j) const { return {origin + i * size / (res - 1), origin + j * size / (res - 1)}; }
    const uint8_t* at(int i, int j) const { return &w[(static_cast<size_t>(j) * res + i) * kLayers]; }
};

// Meadow grass with dirt patches, dirt roads and the paved road, yards, mud
// zones and muddy lake shores.
Splat PaintSplat(const MapDesign& d, const Grid& heights, const RoadNetwork& net, const MapLayout& layout, int res);

}  // namespace th::mapgen
