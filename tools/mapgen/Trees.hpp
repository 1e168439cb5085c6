#pragma once
#include <vector>

#include "Design.hpp"
#include "Grid.hpp"
#include "Layout.hpp"
#include "Roads.hpp"

namespace th::mapgen {

// The terrain's tree prototypes, drawn by the renderer as built-in models.
enum TreePrototypeIndex { kPine = 0, kSpruce = 1, kBirch = 2, kBush = 3, kTreePrototypeCount = 4 };
const char* TreePrototypeName(int index);

// A tree painted on the terrain (scenery: never felled).
struct SceneryTree {
    Vector2 p;  // x, z
    int prototype = kPine;
    float widthScale = 1, heightScale = 1;
};

// A stretch of road whose sides are cleared for a harvestable stand.
struct StandClearing {
    int road;
    float s0, s1;
};

// The standing trees a harvester fells: 6 to 20 per forest, in a row along
// the forest's road just off its edge, with the landing beside them and a
// levelled log pile across the road. Fills layout.forests.
std::vector<StandClearing> PlantStands(const MapDesign& d, Grid& heights, const RoadNetwork& net, MapLayout& layout);

// Thousands of trees, clustered by noise, thickest in the forests, birches
// low and conifers high; none on roads, yards, the lake, or where the layout
// puts something.
std::vector<SceneryTree> PlantScenery(const MapDesign& d, const Grid& heights, const RoadNetwork& net,
                                      const MapLayout& layout, const std::vector<StandClearing>& clearings);

// Prototype for a tree at a height, given a 0..1 draw and a little noise.
int PickPrototype(float height, float draw);

}  // namespace th::mapgen
