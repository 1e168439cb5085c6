#pragma once
#include <nlohmann/json.hpp>
#include <vector>

namespace th::scenegen {

using OrderedJson = nlohmann::ordered_json;

// The road graph's nodes with their links, the footpaths in the yards, the
// crossings' lights, the yards' barriers, the zones that feed the traffic,
// the traffic pool and the pedestrian spawner with its grounds.
std::vector<OrderedJson> TrafficObjects(const OrderedJson& layout);

// The pool groups of the pedestrians, for the scene's object pool, and the
// optimiser the pool carries for them.
std::vector<OrderedJson> PedestrianPoolGroups();
OrderedJson PedestrianOptimizer();

}  // namespace th::scenegen
