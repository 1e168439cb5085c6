#pragma once
#include <string>
#include <vector>

#include "Design.hpp"
#include "Grid.hpp"
#include "Layout.hpp"
#include "Roads.hpp"
#include "Splat.hpp"
#include "Trees.hpp"

namespace th::mapgen {

struct MapData {
    const MapDesign& design;
    const Grid& heights;
    const Splat& splat;
    const RoadNetwork& roads;
    const MapLayout& layout;
    const std::vector<SceneryTree>& trees;
};

// A top-down picture of a square of the map, north up, as PNG bytes: the
// ground by its splat colours shaded by height, water, tree crowns, the
// nodes, and every place marked and the main ones labelled.
std::string RenderPreview(const MapData& map, Vector2 centre, float extent, int pixels);

}  // namespace th::mapgen
