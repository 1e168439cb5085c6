#include "Places.hpp"

#include <cmath>
#include <stdexcept>
#include <tuple>

#include "Portable.hpp"
#include "Waypoints.hpp"

namespace th::mapgen {

namespace {

Vector3 Ground(const Grid& g, float x, float z) { return {x, g.Sample(x, z), z}; }

const SpotDef& FindSpot(const MapDesign& d, const std::string& name) {
    for (const SpotDef& s : d.spots)
        if (s.name == name) return s;
    throw std::runtime_error("no road spot named " + name);
}

// A spot moved onto the centreline of its road, facing along the road.
Place SpotPlace(const MapDesign& d, const Grid& g, const RoadNetwork& net, const std::string& name,
                const std::string& rename = "") {
    const SpotDef& spot = FindSpot(d, name);
    int ri = net.Find(spot.road);
    if (ri < 0) throw std::runtime_error("spot " + name + " names no road");
    const Road& r = net.roads[ri];
    float at = r.Project(spot.near).first;  // on this road, whichever road is nearest
    Vector2 p = r.PointAt(at);
    return {rename.empty() ? name : rename, Ground(g, p.x, p.y), r.YawAt(at)};
}

Box YardBox(const Grid& g, const std::string& name, Vector2 c, Vector3 size, float yaw = 0) {
    return {name, Ground(g, c.x, c.y), size, yaw};
}

// Points every `spacing` metres along the node path through the named spots.
CheckpointChain Chain(const MapDesign& d, const Grid& g, const RoadNetwork& net, const MapLayout& l,
                      const std::string& name, const std::vector<std::string>& via, float spacing) {
    std::vector<int> path;
    for (size_t k = 0; k + 1 < via.size(); ++k) {
        Place a = SpotPlace(d, g, net, via[k]), b = SpotPlace(d, g, net, via[k + 1]);
        std::vector<int> leg = FindPath(l.nodes, NearestNode(l.nodes, {a.position.x, a.position.z}),
                                        NearestNode(l.nodes, {b.position.x, b.position.z}));
        if (leg.empty()) throw std::runtime_error("checkpoint chain " + name + " has no way from " + via[k]);
        path.insert(path.end(), leg.begin() + (path.empty() ? 0 : 1), leg.end());
    }
    CheckpointChain chain{name, {}};
    float run = spacing;  // the first checkpoint at the first node
    for (size_t k = 0; k < path.size(); ++k) {
        const WaypointNode& n = l.nodes[path[k]];
        if (k > 0) run += (n.position - l.nodes[path[k - 1]].position).magnitude();
        bool last = k + 1 == path.size();
        if (run < spacing && !last) continue;
        Vector3 next = l.nodes[path[last ? k : k + 1]].position, prev = l.nodes[path[last ? k - 1 : k]].position;
        chain.points.push_back({name + "_" + std::to_string(chain.points.size() + 1), n.position,
                                portable::Yaw(next.x - prev.x, next.z - prev.z)});
        run = 0;
    }
    return chain;
}

// The worst drops beside the roads: where the ground a few metres off the
// edge lies far below the road. A lose zone sits at the foot of each.
void AddDrops(const Grid& g, const RoadNetwork& net, MapLayout& l) {
    struct Drop {
        float depth;
        int road;
        float s, side;
    };
    std::vector<Drop> drops;
    for (size_t ri = 0; ri < net.roads.size(); ++ri) {
        const Road& r = net.roads[ri];
        for (size_t i = 10; i + 10 < r.p.size(); ++i) {
            Vector2 dir = r.DirectionAt(r.s[i]), right(dir.y, -dir.x);
            for (float side : {1.0f, -1.0f}) {
                Vector2 q = r.p[i] + right * (side * (r.width * 0.5f + 14));
                if (net.Nearest(q, 6).road >= 0) continue;  // another road there, not a drop
                drops.push_back({r.h[i] - g.Sample(q.x, q.y), static_cast<int>(ri), r.s[i], side});
            }
        }
    }
    std::stable_sort(drops.begin(), drops.end(), [](const Drop& a, const Drop& b) { return a.depth > b.depth; });
    int added = 0;
    for (const Drop& dr : drops) {
        if (dr.depth < 7 || added == 3) break;
        const Road& r = net.roads[dr.road];
        Vector2 p = r.PointAt(dr.s), dir = r.DirectionAt(dr.s), right(dir.y, -dir.x);
        bool apart = true;
        for (const Box& z : l.loseZones) apart &= (Vector2(z.centre.x, z.centre.z) - p).magnitude() > 150;
        if (!apart) continue;
        Vector2 foot = p + right * (dr.side * (r.width * 0.5f + 16));
        ++added;
        l.loseZones.push_back({r.name + "_drop_" + std::to_string(added),
                               Ground(g, foot.x, foot.y) - Vector3(0, 2, 0),
                               {12, 6, 40},
                               r.YawAt(dr.s)});
    }
}

}  // namespace

void PlaceYards(const MapDesign& d, const Grid& g, const std::vector<float>& levels, MapLayout& l) {
    for (size_t i = 0; i < d.yards.size(); ++i) {
        const YardDef& y = d.yards[i];
        l.yards.push_back({y.name, {y.centre.x, levels[i], y.centre.y}, y.size, y.paved});
    }
    // The base: garage along the south side with the parking row in front, the
    // repair station west and the fuel station east, both open to the north gate.
    Vector2 c = d.yards[0].centre;
    l.buildings.push_back(YardBox(g, "garage", c + Vector2(-6, -27), {40, 9, 16}));
    l.buildings.push_back(YardBox(g, "repair_shed", c + Vector2(-57, 18), {8, 6, 16}));
    l.buildings.push_back(YardBox(g, "fuel_pumps", c + Vector2(56, 18), {3, 2.5f, 8}));
    l.repairStation = YardBox(g, "repair_station", c + Vector2(-46, 18), {10, 5, 14});
    l.fuelStation = YardBox(g, "fuel_station", c + Vector2(46, 18), {10, 5, 14});
    for (int k = 0; k < 9; ++k)
        l.parking.push_back({"parking_" + std::to_string(k + 1), Ground(g, c.x - 40 + 8.0f * k, c.y - 8), 0});
    // On the pads, so a rescued vehicle stands in the station and is offered the service; a little
    // off the middle, away from the shed and the pumps, so a long truck across the pad clears them.
    l.resetPoints.push_back({"reset_repair_station", Ground(g, c.x - 44, c.y + 18), 0});
    l.resetPoints.push_back({"reset_fuel_station", Ground(g, c.x + 44, c.y + 18), 0});
    l.taskGivers.push_back({"giver_base_west", Ground(g, c.x - 24, c.y + 22), 0});
    l.taskGivers.push_back({"giver_base_east", Ground(g, c.x + 18, c.y + 22), 0});
    l.goalZones.push_back({"base_return", Ground(g, c.x - 3, c.y + 20), 9});

    Vector2 m = d.yards[1].centre;
    l.buildings.push_back(YardBox(g, "sawmill_shed", m + Vector2(35, -2), {22, 10, 44}));
    l.buildings.push_back(YardBox(g, "log_deck", m + Vector2(-30, 25), {20, 3, 12}));
    l.buildings.push_back(YardBox(g, "sawmill_office", m + Vector2(-38, -28), {10, 4, 8}));
    l.goalZones.push_back({"sawmill_delivery", Ground(g, m.x - 12, m.y + 2), 12});
    l.taskGivers.push_back({"giver_sawmill_yard", Ground(g, m.x - 5, m.y - 24), 0});
    l.missionStarts.push_back({"sawmill_yard", Ground(g, m.x - 20, m.y - 20), 45});

    Vector2 f = d.yards[2].centre;
    l.buildings.push_back(YardBox(g, "far_yard_hut", f + Vector2(25, 15), {10, 4, 8}));
    l.goalZones.push_back({"far_yard_delivery", Ground(g, f.x + 2, f.y + 6), 11});
    l.missionStarts.push_back({"far_yard", Ground(g, f.x - 15, f.y + 5), 180});
}

void PlaceOnRoads(const MapDesign& d, const Grid& g, const RoadNetwork& net, MapLayout& l) {
    for (const std::string& s : d.resetSpots) l.resetPoints.push_back(SpotPlace(d, g, net, s, "reset_" + s));
    for (const std::string& s : d.giverSpots) l.taskGivers.push_back(SpotPlace(d, g, net, s, "giver_" + s));

    for (const std::string& s : d.startSpots) l.missionStarts.push_back(SpotPlace(d, g, net, s));
    for (const Forest& f : l.forests) l.missionStarts.push_back(f.landing);
    for (const std::string& s : d.goalSpots) l.goalZones.push_back({s, SpotPlace(d, g, net, s).position, 9});
    for (const Forest& f : l.forests) l.goalZones.push_back({f.landing.name, f.landing.position, 12});
    for (const ChainDef& c : d.chains) l.checkpointChains.push_back(Chain(d, g, net, l, c.name, c.via, 70));

    // Lose zones: their boxes start below the ground so that only what falls in reaches them.
    // The water's: from below the lake bed to just over the surface, so the shore stays clear of them.
    const LakeDef& lake = d.lake;
    for (auto [name, c, r] :
         {std::tuple{"lake_water", lake.centre, lake.radius}, std::tuple{"lake_bay_water", lake.bay, lake.bayRadius}})
        l.loseZones.push_back(
            {name, {c.x, lake.waterLevel - lake.depth - 2, c.y}, {r * 2.2f, lake.depth + 2.4f, r * 2.2f}, 0});
    for (const PitDef& pit : d.pits)
        l.loseZones.push_back({pit.name + "_pit",
                               Ground(g, pit.centre.x, pit.centre.y) - Vector3(0, 1, 0),
                               {pit.radius * 2, 4, pit.radius * 2},
                               0});
    AddDrops(g, net, l);
}

std::vector<Vector3> BorderPosts(const MapDesign& d, const Grid& g) {
    constexpr float kInset = 6, kSpacing = 8;
    const float half = d.mapSize * 0.5f - kInset, side = 2 * half;
    const int perSide = static_cast<int>(std::ceil(side / kSpacing));
    // South-west corner, then anticlockwise seen from above: east, north, west, south.
    const Vector2 corners[5] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}};
    std::vector<Vector3> posts;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < perSide; ++i) {
            float t = static_cast<float>(i) / perSide;
            Vector2 a = corners[c], b = corners[c + 1];
            posts.push_back(Ground(g, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
        }
    return posts;
}

}  // namespace th::mapgen
