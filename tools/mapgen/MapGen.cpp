/*
 * Builds the whole forest map in memory, from the design to encoded files, extra preview images
 * and a line of counts. The ground is shaped step by step, then rounded to its stored precision,
 * and places, trees and paint are worked out on that rounded ground. The layout is filled along
 * the way, and later steps read what earlier ones put there, so the order of calls matters.
 */
#include "MapGen.hpp"

#include "Design.hpp"
#include "Landform.hpp"
#include "MapFiles.hpp"
#include "Places.hpp"
#include "Preview.hpp"
#include "Roads.hpp"
#include "Splat.hpp"
#include "SurfaceZones.hpp"
#include "Trees.hpp"
#include "Waypoints.hpp"
#include "engine/scene/Value.hpp"

namespace th::mapgen {

namespace {
constexpr int kHeightResolution = 513, kSplatResolution = 512;
}

MapOutput BuildForestMap(const std::vector<MapView>& views) {
    const MapDesign d = ForestMapDesign();
    Grid ground = BuildLandform(d, kHeightResolution);
    // The levels come in design order and are used twice: by the road laying and later as the
    // heights of the yards in the layout.
    std::vector<float> yardLevels = LevelYards(d, ground);
    RoadNetwork net = LayRoads(d, ground, yardLevels);
    CarveRoads(net, ground);
    DigPits(d, ground);

    MapLayout layout;
    // The low corner lies half a map back on x and z, which centres the map on the world's origin.
    layout.terrainPosition = {-d.mapSize * 0.5f, 0, -d.mapSize * 0.5f};
    layout.terrainSize = {d.mapSize, d.heightRange, d.mapSize};
    layout.lakeCentre = d.lake.centre;
    layout.waterLevel = d.lake.waterLevel;
    // The forests must be in the layout before the landings are gathered below and before
    // PlaceOnRoads makes starts and goals of them.
    std::vector<StandClearing> clearings = PlantStands(d, ground, net, layout);
    std::vector<uint16_t> stored = QuantiseHeights(ground, d.heightRange);  // the ground is final from here on
    layout.lakeRadius = WaterReach(d, ground);
    std::vector<Vector2> keepClear;
    for (const Forest& f : layout.forests) keepClear.push_back({f.landing.position.x, f.landing.position.z});
    for (const SpotDef& s : d.spots) keepClear.push_back(s.near);
    layout.mudZones = PlaceMudZones(d, net, keepClear);
    layout.snowZones = PlaceSnowZones(d, net);
    // PlaceOnRoads searches these nodes for its checkpoint chains, so they have to exist first.
    layout.nodes = BuildWaypoints(net, ground);
    layout.trafficSpawnNodes = TrafficSpawnNodes(layout.nodes);
    // Yards go before roads because both append to resetPoints, and the layout promises the repair
    // station at 0 and the fuel station at 1.
    PlaceYards(d, ground, yardLevels, layout);
    PlaceOnRoads(d, ground, net, layout);
    layout.border = BorderPosts(d, ground);
    std::vector<SceneryTree> trees = PlantScenery(d, ground, net, layout, clearings);
    Splat splat = PaintSplat(d, ground, net, layout, kSplatResolution);

    TerrainFiles terrain = EncodeTerrain("forest", stored, kHeightResolution, layout.terrainSize, splat, ground, trees);
    MapOutput out;
    out.files = {
        {"terrain/forest.json", terrain.json},
        {"terrain/forest.heights", terrain.heights},
        {"terrain/forest.splat", terrain.splat},
        {"terrain/forest.trees", terrain.trees},
        {"map/layout.json", EncodeLayout(layout, net, "terrain/forest.json")},
        {"map/preview.png", RenderPreview({d, ground, splat, net, layout, trees}, {0, 0}, d.mapSize, 1024)},
    };
    for (const MapView& v : views)
        out.views.push_back(
            {v.file, RenderPreview({d, ground, splat, net, layout, trees}, v.centre, v.extent, v.pixels)});
    float roadLength = 0;
    for (const Road& r : net.roads) roadLength += r.length();
    int standing = 0;
    for (const Forest& f : layout.forests) standing += static_cast<int>(f.trees.size());
    // The total length is cut to whole metres, not rounded.
    out.summary = "roads " + std::to_string(net.roads.size()) + " (" + std::to_string(static_cast<int>(roadLength)) + " m), nodes " +
                  std::to_string(layout.nodes.size()) + ", scenery trees " + std::to_string(trees.size()) +
                  ", standing trees " + std::to_string(standing) + ", mud zones " +
                  std::to_string(layout.mudZones.size()) + ", snow zones " + std::to_string(layout.snowZones.size()) +
                  ", reset points " + std::to_string(layout.resetPoints.size());
    return out;
}

}  // namespace th::mapgen
