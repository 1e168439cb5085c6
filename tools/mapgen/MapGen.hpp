#pragma once
#include <string>
#include <utility>
#include <vector>

namespace th::mapgen {

// Every file of the forest map, by path under assets/, with its bytes:
// terrain/forest.{json,heights,splat,trees}, map/layout.json, map/preview.png.
// Throws std::runtime_error when the design cannot be built (a road too steep
// for its ends, nodes that do not fit between junctions...).
struct MapOutput {
    std::vector<std::pair<std::string, std::string>> files;
    std::string summary;  // counts worth a glance
};
MapOutput BuildForestMap();

}  // namespace th::mapgen
