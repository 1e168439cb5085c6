#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Design.hpp"
#include "Grid.hpp"
#include "Layout.hpp"

namespace th::mapgen {

// A road as laid: its centreline sampled every couple of metres with the
// height of its surface there. Arc lengths `s` are along the map plane.
struct Road {
    std::string name;
    RoadKind kind = RoadKind::Dirt;
    float width = 6, maxGradeDeg = 8.5f;
    std::vector<Vector2> p;
    std::vector<float> s, h;
    std::vector<float> shoulder;       // horizontal run of the cut or fill beside the road
    int startRoad = -1, endRoad = -1;  // the road this one starts / ends on
    float startS = 0, endS = 0;        // where on that road

    float length() const { return s.empty() ? 0 : s.back(); }
    // The nearest point of the centreline: its arc length and its distance.
    std::pair<float, float> Project(Vector2 q) const;
    Vector2 PointAt(float at) const;
    float HeightAt(float at) const;
    Vector2 DirectionAt(float at) const;  // unit, along the road
    float YawAt(float at) const;          // degrees about Y, 0 along +z, 90 along +x
};

struct RoadHit {
    int road = -1;
    float s = 0;
    float distance = 1e9f;  // from the centreline
    float height = 0, shoulder = 0;
};

class RoadNetwork {
public:
    std::vector<Road> roads;

    int Find(const std::string& name) const;
    // Nearest road by distance to its edge, within `reach` metres of that edge
    // (at most kIndexReach); road -1 when none.
    RoadHit Nearest(Vector2 p, float reach = 30) const;
    static constexpr float kIndexReach = 40;
    void BuildIndex();

private:
    struct Segment {
        int road, index;
    };
    static constexpr float kBucket = 32;
    int buckets_ = 0;
    float origin_ = 0;
    std::vector<std::vector<Segment>> index_;
};

// Lays every road of the design over the ground (levelled yards included):
// curves through the control points, ends snapped onto the roads they join,
// and a height profile that follows the ground within the road's grade,
// meets the yards and the junctions exactly, and keeps clear of the lake.
RoadNetwork LayRoads(const MapDesign& d, const Grid& ground, const std::vector<float>& yardLevels);

// Cuts and fills the ground so that every road is flat across its width
// with smooth shoulders.
void CarveRoads(const RoadNetwork& net, Grid& ground);

// Widens the level verge of the nearest road over a box's footprint (grown
// by `margin`), blending into the ground around over `blend` metres: a pad
// at the road's own height, whatever the road does.
void LevelRoadsidePad(const RoadNetwork& net, Grid& ground, const Box& pad, float margin, float blend);

// Half the width plus the verge that is levelled with the road.
inline float FlatHalfWidth(const Road& r) { return r.width * 0.5f + 1.0f; }

}  // namespace th::mapgen
