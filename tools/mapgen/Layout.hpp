#pragma once
#include <string>
#include <vector>

#include "engine/math/Vector.hpp"

// Every place of the forest map the game scene needs, in world coordinates:
// metres, Y up, yaw in degrees about Y (0 faces +z, 90 faces +x). Positions
// are on the ground; whatever stands there is lifted by its own height.
namespace th::mapgen {

struct Place {
    std::string name;
    Vector3 position;
    float yaw = 0;
};

// A box standing on the ground: `centre` is the middle of its footprint at
// ground height, `size` across (x), up (y) and along (z) its yaw.
struct Box {
    std::string name;
    Vector3 centre;
    Vector3 size;
    float yaw = 0;
};

struct GoalZone {
    std::string name;
    Vector3 position;
    float radius = 10;
};

struct Yard {
    std::string name;
    Vector3 centre;
    Vector2 size;
    bool paved = false;
};

struct StandingTree {
    Vector3 position;
    float yaw = 0;
    int prototype = 0;  // index into the terrain's tree prototypes
    float heightScale = 1;
};

struct Forest {
    std::string name;
    Vector2 centre;  // x, z
    float radius = 0;
    Place landing;  // on the road beside the stand, facing along it
    std::vector<StandingTree> trees;
    Box logPile;  // across the road from the stand: where felled logs wait for a crane truck
};

struct CheckpointChain {
    std::string name;
    std::vector<Place> points;
};

struct WaypointNode {
    Vector3 position;
    float yaw = 0;  // along the road, towards links[0]
    int road = 0;
    std::vector<int> links;  // forward, backward, then the branches of a junction
};

struct MapLayout {
    Vector3 terrainPosition;
    Vector3 terrainSize;
    Vector2 lakeCentre;
    float lakeRadius = 0, waterLevel = 0;
    std::vector<Yard> yards;
    std::vector<Box> buildings;      // the garage, the stations' canopies, the sawmill shed...
    Box fuelStation, repairStation;  // trigger volumes
    std::vector<Place> parking;      // nine slots in the base yard
    std::vector<Forest> forests;
    std::vector<Box> mudZones, snowZones;
    std::vector<Place> resetPoints;  // 0 by the repair station, 1 by the fuel station
    std::vector<Place> taskGivers;
    std::vector<Place> missionStarts;
    std::vector<GoalZone> goalZones;
    std::vector<CheckpointChain> checkpointChains;
    std::vector<Box> loseZones;
    std::vector<WaypointNode> nodes;
    std::vector<int> trafficSpawnNodes;
    // The fence round the map, a closed loop of posts on the ground a few
    // metres in from the terrain's edge: nothing drives off the world.
    std::vector<Vector3> border;
};

}  // namespace th::mapgen
