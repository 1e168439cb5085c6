/*
 * Turns a MapDesign into a height grid and reshapes it. BuildLandform comes first: for each sample
 * it sums noise, hills, ridge and border into a natural height, then lets the lake override or
 * blend it. DigPits and LevelYards edit that grid in place, so their results depend on the order
 * they are called in, and WaterReach measures the grid as it finds it. LakeShape gives the same
 * shoreline wherever it is built from the same design, which keeps the carving and the measuring
 * in step.
 */
#include "Landform.hpp"

#include <cmath>

#include "Portable.hpp"
#include "engine/math/Mathf.hpp"

namespace th::mapgen {

namespace {

// A smooth bump like exp(-t * t), but exact on every machine and zero past t = 3.
float Bell(float t) {
    // (1 - t²/9) to the ninth power, by multiplication alone: at t = 1 it gives 0.346 where
    // exp(-1) is 0.368. The early return matters because an odd power of a negative u would dig a
    // hole.
    float u = 1 - t * t / 9;
    if (u <= 0) return 0;
    float u2 = u * u, u4 = u2 * u2;
    return u4 * u4 * u;
}

float RidgeCentreZ(const MapDesign& d, float x) {
    return d.ridgeZ + d.ridgeWave * static_cast<float>(portable::Sin(x / 170.0f));
}

float NaturalHeight(const MapDesign& d, const Noise& n, Vector2 p) {
    float x = p.x, z = p.y;
    float h = d.baseLevel;
    h += 6.0f * n.Fbm(x, z, 330, 3);
    h += 3.5f * n.Fbm(x + 900, z - 400, 105, 3);
    h += 0.7f * n.Fbm(x - 300, z + 700, 26, 2);
    float lumps = 0.85f + 0.3f * n.Fbm(x + 50, z - 80, 90, 2);  // no two hills alike
    for (const HillDef& hill : d.hills) {
        // With the 1.4 below, about 11% of the height is left at the hill's radius and none beyond
        // 2.1 radii.
        float t = (p - hill.centre).magnitude() / hill.radius;
        h += hill.height * Bell(t * 1.4f) * lumps;
    }

    // The ridge, rough along its crest, with the plateau behind it.
    float zr = RidgeCentreZ(d, x);
    float across = (z - zr) / d.ridgeHalfWidth;
    float crest = 0.8f + 0.4f * n.Ridged(x, z, 140, 3);
    float saddle = Bell((x - d.passSaddle.x) / d.passHalfWidth);
    // The pass is cut from the height before the cross-section is applied, so the cut fades out
    // with the ridge. With crest at 1, the saddle stands 42 - 13 = 29 m above its surroundings.
    h += (d.ridgeHeight * crest - d.passDepth * saddle) * Bell(across * 1.3f);
    // The rise begins 40 m before the ridge's centreline and is complete 80 m beyond it.
    h += d.plateauHeight * Mathf::SmoothStep(0, 1, (z - zr + 40) / 120.0f);

    // A broad low around the lake so its shores are meadows, not banks.
    float dl = (p - d.lake.centre).magnitude();
    h -= 7.0f * Bell(dl / 230.0f);

    // Border hills close the map in.
    float edge = std::max(std::fabs(x), std::fabs(z));
    // The larger of |x| and |z| makes a square frame: the rise starts at 445 and is full at 512,
    // the map's edge.
    h += 12.0f * Mathf::SmoothStep(0, 1, (edge - 445) / 67.0f) * (0.7f + 0.3f * n.Fbm(x, z, 60, 2));
    return h;
}

float ApplyLake(const MapDesign& d, const LakeShape& shape, Vector2 p, float h) {
    const LakeDef& l = d.lake;
    auto [outside, inside] = shape.Measure(p);
    // The natural height is ignored under water. With level 16 and depth 6 the bed runs from 15.6
    // at the shore to 9.6 at the centre, falling fastest near the shore: halfway in it is already
    // at 11.1.
    if (outside < 0) return l.waterLevel - 0.4f - l.depth * (1 - (1 - inside) * (1 - inside));
    // Shores rise gently out of the water and meet the land 110 m out.
    const float band = 110;
    if (outside >= band) return h;
    float shore = l.waterLevel + 0.6f + outside * 0.05f;
    float t = Mathf::SmoothStep(0, 1, outside / band);
    // The lower limit keeps natural dips within the band from sinking below the water level and
    // flooding.
    return std::max(Mathf::LerpUnclamped(shore, h, t), l.waterLevel + 0.6f);
}

}  // namespace

// Signed distance to the yard's rectangle: negative inside, zero on the edge. At the centre of the
// 124 by 76 base it is -38; 3 m and 4 m past the two sides of a corner it is 5.
float YardDistance(const YardDef& y, Vector2 p) {
    float dx = std::fabs(p.x - y.centre.x) - y.size.x * 0.5f;
    float dz = std::fabs(p.y - y.centre.y) - y.size.y * 0.5f;
    float outside = Vector2(std::max(dx, 0.0f), std::max(dz, 0.0f)).magnitude();
    return outside + std::min(std::max(dx, dz), 0.0f);
}

Grid BuildLandform(const MapDesign& d, int resolution) {
    Grid g(resolution, -d.mapSize * 0.5f, d.mapSize);
    Noise n(d.seed);
    LakeShape lake(d);
    for (int j = 0; j < g.res; ++j)
        for (int i = 0; i < g.res; ++i) {
            Vector2 p = g.world(i, j);
            g.at(i, j) = ApplyLake(d, lake, p, NaturalHeight(d, n, p));
        }
    return g;
}

void DigPits(const MapDesign& d, Grid& g) {
    for (const PitDef& pit : d.pits) {
        // Read once before this pit is carved, from a single point on the rim at the +z side, so
        // the whole pit hangs from one height.
        float rim = g.Sample(pit.centre.x, pit.centre.y + pit.radius + pit.wall);
        for (int j = 0; j < g.res; ++j)
            for (int i = 0; i < g.res; ++i) {
                float t = ((g.world(i, j) - pit.centre).magnitude() - pit.radius) / pit.wall;
                if (t >= 1) continue;
                // An S-shaped wall: level floor, a steep face, a sharp rim.
                float wall = Mathf::SmoothStep(0, 1, t);
                // Taking the minimum means digging never raises ground. Halfway up the quarry wall
                // the limit is rim - 6.5, and on the floor rim - 13.
                g.at(i, j) = std::min(g.at(i, j), rim - pit.depth * (1 - wall));
            }
    }
}

// The shifted seed gives the shoreline a noise of its own, apart from the one that shapes the
// hills.
LakeShape::LakeShape(const MapDesign& d) : lake_(d.lake), noise_(d.seed + 3) {}

std::pair<float, float> LakeShape::Measure(Vector2 p) const {
    const LakeDef& l = lake_;
    float wobble = 1.0f + 0.12f * noise_.Fbm(p.x, p.y, 70, 2) + 0.05f * noise_.Fbm(p.x, p.y, 24, 2);
    float r1 = l.radius * wobble, r2 = l.bayRadius * wobble;
    float d1 = (p - l.centre).magnitude(), d2 = (p - l.bay).magnitude();
    float outside = std::min(d1 - r1, d2 - r2);
    // The 0.8 caps the bay at 96% of the full depth, since the bed follows 1 - (1 - inside)².
    float inside = std::max(1 - d1 / r1, 0.8f * (1 - d2 / r2));  // the bay is shallower
    return {outside, std::max(0.0f, inside)};
}

// Distance from the lake's centre to the farthest wet sample, plus one grid step for water between
// samples, rounded up. The shore test leaves out low ground elsewhere, such as a pit floor.
float WaterReach(const MapDesign& d, const Grid& g) {
    LakeShape lake(d);
    float reach = 0;
    for (int j = 0; j < g.res; ++j)
        for (int i = 0; i < g.res; ++i)
            if (g.at(i, j) < d.lake.waterLevel && lake.ShoreDistance(g.world(i, j)) < 20)
                reach = std::max(reach, (g.world(i, j) - d.lake.centre).magnitude());
    return std::ceil(reach + g.step());
}

// Flattens each yard to the mean height of its samples and returns those levels in the order of
// d.yards. Yards are handled in turn, so a later one averages ground that an earlier one may have
// changed.
std::vector<float> LevelYards(const MapDesign& d, Grid& g) {
    const float falloff = 26;
    std::vector<float> levels;
    for (const YardDef& y : d.yards) {
        double sum = 0;
        int count = 0;
        for (int j = 0; j < g.res; ++j)
            for (int i = 0; i < g.res; ++i)
                if (YardDistance(y, g.world(i, j)) <= 0) {
                    sum += g.at(i, j);
                    ++count;
                }
        // A yard that covers no sample gets level 0 instead of a division by zero.
        float level = static_cast<float>(count ? sum / count : 0);
        levels.push_back(level);
        for (int j = 0; j < g.res; ++j)
            for (int i = 0; i < g.res; ++i) {
                float sd = YardDistance(y, g.world(i, j));
                if (sd >= falloff) continue;
                float t = Mathf::SmoothStep(0, 1, sd / falloff);
                // Inside the yard t is 0 and the ground becomes exactly level; 13 m out it is half
                // level and half the old height.
                g.at(i, j) = Mathf::LerpUnclamped(level, g.at(i, j), t);
            }
    }
    return levels;
}

}  // namespace th::mapgen
