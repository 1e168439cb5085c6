#pragma once
#include <utility>
#include <vector>

#include "Design.hpp"
#include "Grid.hpp"
#include "Noise.hpp"

namespace th::mapgen {

// The ground before any road or yard: hills, the ridge with its pass, the
// plateau beyond, border hills and the lake basin.
Grid BuildLandform(const MapDesign& d, int resolution);

// Digs the quarries, after the roads so that their rims stay sharp.
void DigPits(const MapDesign& d, Grid& g);

// The lake's outline: the basin and its bay, with a wobbling shore.
class LakeShape {
public:
    explicit LakeShape(const MapDesign& d);
    // Metres from the shore, negative in the water.
    float ShoreDistance(Vector2 p) const { return Measure(p).first; }
    // Metres from the shore, and how far in a point is: 0 at the shore, 1 at the middle.
    std::pair<float, float> Measure(Vector2 p) const;

private:
    LakeDef lake_;
    Noise noise_;
};

// How far from the lake's centre the water reaches: the radius of a water plane that covers it.
float WaterReach(const MapDesign& d, const Grid& g);

// Signed distance from a point to a yard's rectangle (negative inside).
float YardDistance(const YardDef& y, Vector2 p);
// Levels every yard at the mean height of the ground under it, blending into
// the land around; returns each yard's height in design order.
std::vector<float> LevelYards(const MapDesign& d, Grid& g);

}  // namespace th::mapgen
