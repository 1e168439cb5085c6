#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Vector.hpp"

namespace th::mapgen {

// Every file of the forest map, by path under assets/, with its bytes:
// terrain/forest.{json,heights,splat,trees}, map/layout.json, map/preview.png.
// Throws std::runtime_error when the design cannot be built (a road too steep
// for its ends, nodes that do not fit between junctions...).
// A close look at part of the map, for whoever edits the design.
struct MapView {
    std::string file;  // where to write it (not under assets/)
    Vector2 centre;
    float extent = 200;  // metres across
    int pixels = 1024;
};
struct MapOutput {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, std::string>> views;  // by MapView::file
    std::string summary;                                     // counts worth a glance
};
MapOutput BuildForestMap(const std::vector<MapView>& views = {});

}  // namespace th::mapgen
