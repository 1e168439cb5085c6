#pragma once
#include <vector>

#include "Design.hpp"
#include "Layout.hpp"
#include "Roads.hpp"

namespace th::mapgen {

// Mud on the dirt roads' worst stretches: the two nearest the lake shore and
// the valley bottoms of the design, none near `keepClear` (landings, places).
std::vector<Box> PlaceMudZones(const MapDesign& d, const RoadNetwork& net, const std::vector<Vector2>& keepClear);
// Snow on every stretch of road above the snow line (the pass).
std::vector<Box> PlaceSnowZones(const MapDesign& d, const RoadNetwork& net);

// Whether a map-plane point lies in a box's footprint grown by `margin`.
bool InFootprint(const Box& b, Vector2 p, float margin = 0);
// How far inside the footprint a point is, 0 at the edge, negative outside.
float FootprintDepth(const Box& b, Vector2 p);

}  // namespace th::mapgen
