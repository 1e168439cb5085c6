#pragma once
#include <vector>

#include "Design.hpp"
#include "Grid.hpp"
#include "Layout.hpp"
#include "Roads.hpp"

namespace th::mapgen {

// The yards and what stands in them: the base's garage, fuel and repair
// stations, parking row and the two reset points by the stations; the
// sawmill's shed and delivery zone; the far yard's delivery zone.
void PlaceYards(const MapDesign& d, const Grid& heights, const std::vector<float>& yardLevels, MapLayout& layout);

// Out on the roads: reset points, task givers, mission starts, goal zones,
// checkpoint chains along the node graph, and lose zones (the lake, the
// quarry, the steepest drops beside the roads). Needs layout.nodes and layout.forests.
void PlaceOnRoads(const MapDesign& d, const Grid& heights, const RoadNetwork& net, MapLayout& layout);

// The border fence's posts, corner to corner round the map.
std::vector<Vector3> BorderPosts(const MapDesign& d, const Grid& heights);

}  // namespace th::mapgen
