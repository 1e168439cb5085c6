#pragma once
#include <vector>

#include "Grid.hpp"
#include "Layout.hpp"
#include "Roads.hpp"

namespace th::mapgen {

// Nodes every 10 to 20 m along every road, one shared node where roads meet,
// linked both ways along each road.
std::vector<WaypointNode> BuildWaypoints(const RoadNetwork& net, const Grid& heights);

// Every ninth node away from junctions: where traffic may appear.
std::vector<int> TrafficSpawnNodes(const std::vector<WaypointNode>& nodes);

// Node nearest a map-plane point.
int NearestNode(const std::vector<WaypointNode>& nodes, Vector2 p);
// Shortest chain of nodes from `from` to `to` (both included); empty when unreachable.
std::vector<int> FindPath(const std::vector<WaypointNode>& nodes, int from, int to);

}  // namespace th::mapgen
