#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector.hpp"

// The forest map as its designer drew it: where the yards, roads, lake, ridge
// and forests go. Points on the map plane are Vector2(x, z) in world metres;
// the map runs from -512 to +512 on both axes.
namespace th::mapgen {

enum class RoadKind { Paved, Dirt };

struct YardDef {
    std::string name;
    Vector2 centre;
    Vector2 size;  // along x and z
    bool paved = false;
};

struct RoadDef {
    std::string name;
    RoadKind kind = RoadKind::Dirt;
    float width = 6;
    float maxGradeDeg = 8.5f;
    std::vector<Vector2> points;  // control points; the road is a smooth curve through them
    std::string startOn, endOn;   // road whose centreline the first / last point is snapped to
};

// The lake: a round basin with a bay running off it.
struct LakeDef {
    Vector2 centre;
    float radius = 80;
    Vector2 bay;
    float bayRadius = 40;
    float waterLevel = 16;
    float depth = 6;  // below the water at the centre
};

// A rounded hill standing between roads, so that they run in valleys.
struct HillDef {
    Vector2 centre;
    float radius = 70;
    float height = 12;
};

// A steep-sided pit (a gravel quarry): its rim is a cliff edge.
struct PitDef {
    std::string name;
    Vector2 centre;
    float radius = 20;  // of the floor
    float depth = 14;
    float wall = 10;  // horizontal run of the wall
};

struct ForestDef {
    std::string name;
    Vector2 centre;
    float radius = 100;
    std::string road;   // the road the harvestable stand lines, on the side facing `centre`
    Vector2 standNear;  // the stand is on the stretch of `road` nearest this point
};

// Scenery forest with nothing to fell.
struct WoodDef {
    Vector2 centre;
    float radius = 100;
};

// A named spot on a road, snapped to its centreline.
struct SpotDef {
    std::string name;
    Vector2 near;
    std::string road;
};

// A checkpoint chain: the road route through these spots, in order.
struct ChainDef {
    std::string name;
    std::vector<std::string> via;
};

struct MapDesign {
    uint32_t seed = 0;
    float mapSize = 1024;
    float heightRange = 80;
    float baseLevel = 20;
    float snowLine = 52;  // road stretches above this get snow: the pass's top, not its steepest climb
    // The ridge that the pass crosses, a band across the map at z = ridgeZ + ridgeWave * sin(x / 170).
    float ridgeZ = 330, ridgeWave = 30, ridgeHeight = 42, ridgeHalfWidth = 90;
    float plateauHeight = 10;  // how much higher the land beyond the ridge lies
    Vector2 passSaddle;
    float passDepth = 13, passHalfWidth = 70;
    std::vector<HillDef> hills;
    std::vector<YardDef> yards;  // base, sawmill, far yard first, in that order
    std::vector<RoadDef> roads;  // a road that starts or ends on another comes after it
    LakeDef lake;
    std::vector<PitDef> pits;
    std::vector<ForestDef> forests;
    std::vector<WoodDef> woods;
    std::vector<SpotDef> spots;           // named road spots: starts, givers, resets, checkpoints
    std::vector<std::string> resetSpots;  // reset points after the two at the base stations
    std::vector<std::string> giverSpots;  // task givers out on the roads
    std::vector<std::string> startSpots;  // mission starts (the forest landings are starts too)
    std::vector<std::string> goalSpots;   // goal zones on the roads (and at every landing)
    std::vector<ChainDef> chains;
    std::vector<Vector2> mudSpots;  // valley bottoms where a dirt road turns to mud
};

// The one map of the game.
MapDesign ForestMapDesign();

}  // namespace th::mapgen
