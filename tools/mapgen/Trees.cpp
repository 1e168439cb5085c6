/*
 * Plants the map's trees in two steps that share the layout. PlantStands sets a row of harvestable
 * trees beside the road of a forest, puts a log pile opposite, levels the ground there and returns
 * the cleared stretches. PlantScenery has to run after it, because it reads those stretches, the
 * stands and piles in the layout and the changed heights. It tries one jittered point per grid
 * cell and keeps those that pass the density draw and the clearance tests. Both choose the kind of
 * tree with PickPrototype.
 */
#include "Trees.hpp"

#include <cmath>
#include <stdexcept>

#include "Landform.hpp"
#include "Noise.hpp"
#include "SurfaceZones.hpp"
#include "engine/math/Mathf.hpp"
#include "engine/math/Random.hpp"

namespace th::mapgen {

namespace {

constexpr float kStandLength = 70;

Vector2 RightOf(Vector2 dir) { return {dir.y, -dir.x}; }

// Everything of the layout a tree must keep away from: discs round places, boxes round buildings.
struct Clearance {
    // Parallel to `radii`; Disc adds to both, so an index means the same disc in each.
    std::vector<Vector2> centres;
    std::vector<float> radii;
    std::vector<Box> boxes;

    void Disc(Vector3 p, float r) {
        centres.push_back({p.x, p.z});
        radii.push_back(r);
    }
    bool Blocks(Vector2 p) const {
        for (size_t i = 0; i < centres.size(); ++i)
            if ((p - centres[i]).sqrMagnitude() < radii[i] * radii[i]) return true;
        for (const Box& b : boxes)
            if (InFootprint(b, p, 4)) return true;
        return false;
    }
};

// Reads layout.forests, so it must run after PlantStands has filled them, or scenery would grow
// among the stands and log piles.
Clearance LayoutClearance(const MapLayout& l) {
    Clearance c;
    for (const Place& p : l.parking) c.Disc(p.position, 8);
    for (const auto* list : {&l.resetPoints, &l.taskGivers, &l.missionStarts})
        for (const Place& p : *list) c.Disc(p.position, 9);
    for (const GoalZone& g : l.goalZones) c.Disc(g.position, g.radius + 3);
    for (const CheckpointChain& ch : l.checkpointChains)
        for (const Place& p : ch.points) c.Disc(p.position, 7);
    for (const Forest& f : l.forests)
        for (const StandingTree& t : f.trees) c.Disc(t.position, 4.5f);
    c.boxes = l.buildings;
    for (const Forest& f : l.forests) c.boxes.push_back(f.logPile);
    c.boxes.push_back(l.fuelStation);
    c.boxes.push_back(l.repairStation);
    return c;
}

}  // namespace

const char* TreePrototypeName(int index) {
    static const char* const names[kTreePrototypeCount] = {"tree:pine", "tree:spruce", "tree:birch", "tree:bush"};
    // Names follow the enum's order; an index outside it gives an empty text.
    return index >= 0 && index < kTreePrototypeCount ? names[index] : "";
}

int PickPrototype(float h, float draw) {
    // Birch leads on low ground and spruce on high. At height 30 a draw of 0.6 is past 0.5 and
    // under 0.8, so it gives a spruce.
    if (h < 26) return draw < 0.55f ? kBirch : draw < 0.85f ? kPine : kBush;
    if (h < 42) return draw < 0.5f ? kPine : draw < 0.8f ? kSpruce : draw < 0.92f ? kBirch : kBush;
    return draw < 0.65f ? kSpruce : draw < 0.95f ? kPine : kBush;
}

std::vector<StandClearing> PlantStands(const MapDesign& d, Grid& heights, const RoadNetwork& net, MapLayout& layout) {
    std::vector<StandClearing> clearings;
    Rng rng(d.seed + 11);
    for (const ForestDef& fd : d.forests) {
        int ri = net.Find(fd.road);
        if (ri < 0) throw std::runtime_error("forest " + fd.name + " lines " + fd.road + ", which is no road");
        const Road& r = net.roads[ri];
        // Keeps the stand 10 m clear of both road ends. std::clamp needs its low bound not above
        // its high one, so the road must be at least 90 m long.
        float mid =
            std::clamp(r.Project(fd.standNear).first, kStandLength * 0.5f + 10, r.length() - kStandLength * 0.5f - 10);
        float s0 = mid - kStandLength * 0.5f, s1 = mid + kStandLength * 0.5f;
        clearings.push_back({ri, s0, s1});

        Forest f;
        f.name = fd.name;
        f.centre = fd.centre;
        f.radius = fd.radius;
        Vector2 lp = r.PointAt(mid);
        f.landing = {fd.name + "_landing", {lp.x, heights.Sample(lp.x, lp.y), lp.y}, r.YawAt(mid)};
        // Positive when the forest's centre lies right of the road. The trees go on that side, and
        // the pile, which subtracts the same offset, on the other.
        float side = Vector2::Dot(RightOf(r.DirectionAt(mid)), fd.centre - lp) >= 0 ? 1.0f : -1.0f;
        int count = rng.Range(8, 17);
        for (int k = 0; k < count; ++k) {
            // Even slots with a small jitter: with 10 trees the first slot is 3.5 m in and the
            // last 66.5 m.
            float at = s0 + kStandLength * (k + 0.5f) / count + rng.Range(-1.2f, 1.2f);
            float off = r.width * 0.5f + rng.Range(3.5f, 8.0f);
            float yaw = rng.Range(0.0f, 360.0f), scale = rng.Range(0.9f, 1.2f), draw = rng.value();
            Vector2 p = r.PointAt(at) + RightOf(r.DirectionAt(at)) * (off * side);
            float h = heights.Sample(p.x, p.y);
            int proto = PickPrototype(h, draw);
            if (proto == kBush) proto = h < 30 ? kBirch : kPine;  // a stand is timber, not scrub
            f.trees.push_back({{p.x, h, p.y}, yaw, proto, scale});
        }
        // The log pile: across the road on the flattest spot near the landing, logs lying along the
        // road, on a pad levelled with the road.
        float best = 1e9f, bestAt = mid;
        for (float off = -25; off <= 25; off += 5) {
            Vector2 p = r.PointAt(mid + off) - RightOf(r.DirectionAt(mid + off)) * ((r.width * 0.5f + 4.5f) * side);
            // Distance counts a little against slope: 25 m away costs as much as 1.25 degrees.
            float score = heights.SlopeDeg(p.x, p.y) + 0.05f * std::fabs(off);
            if (score < best) best = score, bestAt = mid + off;
        }
        Vector2 pile = r.PointAt(bestAt) - RightOf(r.DirectionAt(bestAt)) * ((r.width * 0.5f + 4.5f) * side);
        f.logPile = {fd.name + "_log_pile", {pile.x, r.HeightAt(bestAt), pile.y}, {4, 2, 9}, r.YawAt(bestAt)};
        // Changes `heights`, so whatever samples the ground near a pile has to do it after this.
        LevelRoadsidePad(net, heights, f.logPile, 1.5f, 6);
        layout.forests.push_back(std::move(f));
    }
    return clearings;
}

std::vector<SceneryTree> PlantScenery(const MapDesign& d, const Grid& heights, const RoadNetwork& net,
                                      const MapLayout& layout, const std::vector<StandClearing>& clearings) {
    Noise noise(d.seed + 23);
    Rng rng(d.seed + 29);
    Clearance clear = LayoutClearance(layout);
    std::vector<SceneryTree> trees;
    const float cell = 4.2f, half = d.mapSize * 0.5f;
    int cells = static_cast<int>(d.mapSize / cell);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Every candidate takes the same draws, so a change in one place leaves the rest alone.
            float jx = rng.Range(-0.45f, 0.45f), jz = rng.Range(-0.45f, 0.45f);
            float accept = rng.value(), draw = rng.value(), ws = rng.Range(0.85f, 1.2f), hs = rng.Range(0.8f, 1.25f);
            Vector2 p(-half + (i + 0.5f + jx) * cell, -half + (j + 0.5f + jz) * cell);
            if (std::fabs(p.x) > half - 4 || std::fabs(p.y) > half - 4) continue;

            float forest = 0;
            auto woodland = [&](Vector2 c, float radius) {
                float r = radius * (1 + 0.4f * noise.Fbm(p.x, p.y, 90, 3));
                // Full inside 0.6 of the noisy radius and nothing beyond 1.1; halfway, at 0.85, it
                // gives 0.5.
                forest = std::max(forest, 1 - Mathf::SmoothStep(0, 1, ((p - c).magnitude() / r - 0.6f) / 0.5f));
            };
            for (const ForestDef& f : d.forests) woodland(f.centre, f.radius);
            for (const WoodDef& w : d.woods) woodland(w.centre, w.radius);
            float groves = Mathf::SmoothStep(0, 1, (noise.Fbm(p.x, p.y, 120, 3) + 0.02f) / 0.4f);
            // The 0.015 leaves a few lone trees in the open. In the heart of a forest the chance
            // is 0.935.
            float density = std::max(0.92f * forest, 0.55f * groves) + 0.015f;
            float h = heights.Sample(p.x, p.y), slope = heights.SlopeDeg(p.x, p.y);
            if (slope > 38) continue;
            if (slope > 28) density *= 0.4f;
            if (h > 68) density *= 0.5f;
            // Comes before the road search and the clearance tests, so a rejected point skips
            // them.
            if (accept >= density) continue;

            if (h < d.lake.waterLevel + 1.0f) continue;
            RoadHit hit = net.Nearest(p, 20);
            if (hit.road >= 0) {
                const Road& r = net.roads[hit.road];
                if (hit.distance - r.width * 0.5f < 5) continue;
                bool cleared = false;
                // A clearing reaches 4 m past the stand's ends and 13 m from the road's edge on
                // both sides, which covers the row standing up to 8 m off.
                for (const StandClearing& c : clearings)
                    cleared |= c.road == hit.road && hit.s > c.s0 - 4 && hit.s < c.s1 + 4 &&
                               hit.distance < r.width * 0.5f + 13;
                if (cleared) continue;
            }
            bool off = true;
            for (const YardDef& y : d.yards) off &= YardDistance(y, p) > 8;
            for (const PitDef& pit : d.pits) off &= (p - pit.centre).magnitude() > pit.radius + pit.wall + 2;
            if (!off || clear.Blocks(p)) continue;

            float tallness = 1 + 0.12f * forest;
            // Noise shifts the height used for the pick, so the species mix where their bands
            // meet.
            trees.push_back({p, PickPrototype(h + 6 * noise.Fbm(p.x, p.y, 80, 2), draw), ws, hs * tallness});
        }
    return trees;
}

}  // namespace th::mapgen
