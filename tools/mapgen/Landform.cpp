#include "Landform.hpp"

#include <cmath>

#include "Noise.hpp"
#include "platform/math/Mathf.hpp"

namespace th::mapgen {

namespace {

float Bell(float t) { return std::exp(-t * t); }

float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    Vector2 ab = b - a;
    float len2 = ab.sqrMagnitude();
    float t = len2 > 0 ? std::clamp(Vector2::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).magnitude();
}

float RidgeCentreZ(const MapDesign& d, float x) { return d.ridgeZ + d.ridgeWave * std::sin(x / 170.0f); }

float NaturalHeight(const MapDesign& d, const Noise& n, Vector2 p) {
    float x = p.x, z = p.y;
    float h = d.baseLevel;
    h += 6.0f * n.Fbm(x, z, 330, 3);
    h += 3.5f * n.Fbm(x + 900, z - 400, 105, 3);
    h += 0.7f * n.Fbm(x - 300, z + 700, 26, 2);
    for (const HillDef& hill : d.hills) {
        float t = (p - hill.centre).magnitude() / hill.radius;
        if (t < 1.6f) h += hill.height * Bell(t * 1.4f) * (0.8f + 0.4f * n.Ridged(x, z, 90, 2));
    }

    // The ridge, rough along its crest, with the plateau behind it.
    float zr = RidgeCentreZ(d, x);
    float across = (z - zr) / d.ridgeHalfWidth;
    float crest = 0.8f + 0.4f * n.Ridged(x, z, 140, 3);
    float saddle = Bell((x - d.passSaddle.x) / d.passHalfWidth);
    h += (d.ridgeHeight * crest - d.passDepth * saddle) * Bell(across * 1.3f);
    h += d.plateauHeight * Mathf::SmoothStep(0, 1, (z - zr + 40) / 120.0f);

    // A broad low around the lake so its shores are meadows, not banks.
    float dl = (p - d.lake.centre).magnitude();
    h -= 7.0f * Bell(dl / 230.0f);

    // Border hills close the map in.
    float edge = std::max(std::fabs(x), std::fabs(z));
    h += 12.0f * Mathf::SmoothStep(0, 1, (edge - 445) / 67.0f) * (0.7f + 0.3f * n.Fbm(x, z, 60, 2));
    return h;
}

float ApplyLake(const MapDesign& d, const Noise& n, Vector2 p, float h) {
    const LakeDef& l = d.lake;
    float r = l.radius * (1.0f + 0.14f * n.Fbm(p.x, p.y, 70, 2));
    float dist = (p - l.centre).magnitude();
    if (dist < r) {
        float t = dist / r;
        return l.waterLevel - 0.4f - l.depth * (1 - t * t);
    }
    // Shores rise gently out of the water and meet the land 110 m out.
    const float band = 110;
    if (dist - r >= band) return h;
    float shore = l.waterLevel + 0.6f + (dist - r) * 0.05f;
    float t = Mathf::SmoothStep(0, 1, (dist - r) / band);
    return std::max(Mathf::LerpUnclamped(shore, h, t), l.waterLevel + 0.6f);
}

float ApplyPit(const PitDef& pit, Vector2 p, float h) {
    float sd = SegmentDistance(p, pit.a, pit.b) - pit.radius;
    if (sd >= pit.wall) return h;
    float floor = h - pit.depth;
    if (sd <= 0) return floor;
    float t = sd / pit.wall;
    return std::min(h, floor + pit.depth * std::sqrt(t));  // steep near the floor, a sharp rim above
}

}  // namespace

float YardDistance(const YardDef& y, Vector2 p) {
    float dx = std::fabs(p.x - y.centre.x) - y.size.x * 0.5f;
    float dz = std::fabs(p.y - y.centre.y) - y.size.y * 0.5f;
    float outside = Vector2(std::max(dx, 0.0f), std::max(dz, 0.0f)).magnitude();
    return outside + std::min(std::max(dx, dz), 0.0f);
}

Grid BuildLandform(const MapDesign& d, int resolution) {
    Grid g(resolution, -d.mapSize * 0.5f, d.mapSize);
    Noise n(d.seed);
    for (int j = 0; j < g.res; ++j)
        for (int i = 0; i < g.res; ++i) {
            Vector2 p = g.world(i, j);
            float h = ApplyLake(d, n, p, NaturalHeight(d, n, p));
            for (const PitDef& pit : d.pits) h = ApplyPit(pit, p, h);
            g.at(i, j) = h;
        }
    return g;
}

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
        float level = static_cast<float>(count ? sum / count : 0) + y.heightBias;
        levels.push_back(level);
        for (int j = 0; j < g.res; ++j)
            for (int i = 0; i < g.res; ++i) {
                float sd = YardDistance(y, g.world(i, j));
                if (sd >= falloff) continue;
                float t = Mathf::SmoothStep(0, 1, sd / falloff);
                g.at(i, j) = Mathf::LerpUnclamped(level, g.at(i, j), t);
            }
    }
    return levels;
}

}  // namespace th::mapgen
