#pragma once
#include "Design.hpp"
#include "Grid.hpp"

namespace th::mapgen {

// The ground before any road or yard: hills, the ridge with its pass, the
// plateau beyond, border hills, the lake basin and the quarry.
Grid BuildLandform(const MapDesign& d, int resolution);

// Signed distance from a point to a yard's rectangle (negative inside).
float YardDistance(const YardDef& y, Vector2 p);
// Levels every yard at the mean height of the ground under it, blending into
// the land around; returns each yard's height in design order.
std::vector<float> LevelYards(const MapDesign& d, Grid& g);

}  // namespace th::mapgen
