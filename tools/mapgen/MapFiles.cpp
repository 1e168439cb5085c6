/*
 * Turns the finished map into the bytes of its files, returning strings and writing nothing to
 * disk. Heights are quantised first, and the caller's grid is changed to match, so what is sampled
 * from it afterwards agrees with the stored terrain. EncodeTerrain then packs heights, splat
 * weights and scenery trees into binary strings with a JSON index beside them. EncodeLayout builds
 * one JSON tree out of small per-record converters, and Write prints it with line breaks only
 * where a record is too long.
 */
#include "MapFiles.hpp"

#include <cmath>
#include <cstring>

#include "engine/scene/Value.hpp"

namespace th::mapgen {

namespace {

// Shifting rather than copying memory puts the lowest byte first on any host: 0x01020304 comes out
// as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
// The float's bit pattern is copied unchanged, so no precision is lost, and it takes the byte
// order of PutU32.
void PutFloat(std::string& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutU32(out, u);
}

// Centimetres are plenty for places, and keep the file readable.
double R(float v, double unit = 100) {
    double r = std::round(v * unit) / unit;
    // Rounding a small negative gives minus zero, as with -0.004, which becomes -0.4 and then -0;
    // plain zero is returned so that no stray sign reaches the file.
    return r == 0 ? 0.0 : r;
}
Value V3(Vector3 v) { return Value::array({R(v.x), R(v.y), R(v.z)}); }
Value V2(Vector2 v) { return Value::array({R(v.x), R(v.y)}); }
// Angles keep one decimal: 12.34 degrees is stored as 12.3.
Value Yaw(float y) { return R(y, 10); }

Value PlaceValue(const Place& p) {
    Value v = Value::object();
    v.set("name", p.name);
    v.set("position", V3(p.position));
    v.set("yaw", Yaw(p.yaw));
    return v;
}
Value BoxValue(const Box& b) {
    Value v = Value::object();
    v.set("name", b.name);
    v.set("centre", V3(b.centre));
    v.set("size", V3(b.size));
    v.set("yaw", Yaw(b.yaw));
    return v;
}
// Keeps the order of the items, which matters wherever other records refer to them by index. An
// empty vector gives an empty array.
template <class T, class F>
Value List(const std::vector<T>& items, F f) {
    Value a = Value::array();
    for (const T& t : items) a.push_back(f(t));
    return a;
}

// JSON with short records kept on one line, so a diff of the data reads well.
void Write(const Value& v, int depth, std::string& out) {
    // The value is first tried on one line, allowing 118 characters less two per level of depth:
    // 112 at depth 3. A key before it and a comma after it are not counted, so a line can run a
    // little longer. Scalars cannot be split and stay whole at any length.
    std::string flat = v.Dump();
    if (flat.size() + depth * 2 <= 118 || !(v.isArray() || v.isObject())) {
        out += flat;
        return;
    }
    std::string pad(depth * 2 + 2, ' ');
    bool obj = v.isObject();
    out += obj ? "{\n" : "[\n";
    size_t n = obj ? v.members().size() : v.items().size();
    for (size_t i = 0; i < n; ++i) {
        out += pad;
        if (obj) {
            // The key goes through Value so that Dump quotes it as a JSON string.
            out += Value(v.members()[i].key).Dump() + ": ";
            Write(v.members()[i].value, depth + 1, out);
        } else {
            Write(v.items()[i], depth + 1, out);
        }
        out += i + 1 < n ? ",\n" : "\n";
    }
    out += std::string(depth * 2, ' ') + (obj ? "}" : "]");
}

}  // namespace

// Heights outside 0 to range are flattened to the nearer end, and range must be above zero. With a
// range of 100, a height of 25 gives 16383.75, is stored as 16384 and goes back into the grid as
// about 25.0004.
std::vector<uint16_t> QuantiseHeights(Grid& g, float range) {
    std::vector<uint16_t> q(g.v.size());
    for (size_t i = 0; i < g.v.size(); ++i) {
        float t = std::clamp(g.v[i] / range, 0.0f, 1.0f);
        q[i] = static_cast<uint16_t>(std::lround(t * 65535.0f));
        g.v[i] = static_cast<float>(q[i]) / 65535.0f * range;  // the way the terrain reads it back
    }
    return q;
}

// The JSON names its three companion files by bare name, without a folder. Sizes are written
// unrounded here, unlike those in the layout.
TerrainFiles EncodeTerrain(const std::string& name, const std::vector<uint16_t>& heights, int resolution,
                           Vector3 size, const Splat& splat, const Grid& ground,
                           const std::vector<SceneryTree>& trees) {
    TerrainFiles f;
    Value j = Value::object();
    j.set("resolution", resolution);
    j.set("size", Value::array({size.x, size.y, size.z}));
    j.set("heights", name + ".heights");
    j.set("alphamapResolution", splat.res);
    j.set("alphamapLayers", static_cast<int>(kLayers));
    j.set("alphamaps", name + ".splat");
    Value protos = Value::array();
    for (int k = 0; k < kTreePrototypeCount; ++k) protos.push_back(TreePrototypeName(k));
    j.set("treePrototypes", protos);
    j.set("trees", name + ".trees");
    f.json = j.Dump(2) + "\n";

    f.heights.reserve(heights.size() * 2);
    // Two bytes a sample, low byte first, in the order of the vector.
    for (uint16_t h : heights) {
        f.heights.push_back(static_cast<char>(h & 0xFF));
        f.heights.push_back(static_cast<char>(h >> 8));
    }
    f.splat.assign(splat.w.begin(), splat.w.end());
    // Each tree takes 24 bytes: six floats of four bytes.
    f.trees.reserve(trees.size() * 24);
    for (const SceneryTree& t : trees) {
        // Positions are stored as fractions of the terrain: with an origin of -500 and a size of
        // 1000, x = 250 becomes 0.75. The height is sampled from the ground and divided by the
        // height range. The y of t.p is the world's z.
        PutFloat(f.trees, (t.p.x - ground.origin) / ground.size);
        PutFloat(f.trees, ground.Sample(t.p.x, t.p.y) / size.y);
        PutFloat(f.trees, (t.p.y - ground.origin) / ground.size);
        PutFloat(f.trees, static_cast<float>(t.prototype));
        PutFloat(f.trees, t.widthScale);
        PutFloat(f.trees, t.heightScale);
    }
    return f;
}

std::string EncodeLayout(const MapLayout& l, const RoadNetwork& net, const std::string& terrainPath) {
    Value root = Value::object();
    Value terrain = Value::object();
    terrain.set("data", terrainPath);
    terrain.set("position", V3(l.terrainPosition));
    terrain.set("size", V3(l.terrainSize));
    root.set("terrain", terrain);
    // The fog of war covers the whole terrain.
    Value fog = Value::object();
    // One number serves both directions, so the terrain has to be square, as BuildForestMap makes
    // it.
    fog.set("mapSize", R(l.terrainSize.x));
    // The terrain's position is its low corner, so half the size is added: -500 + 1000 * 0.5 puts
    // the middle at 0.
    Vector2 middle(l.terrainPosition.x + l.terrainSize.x * 0.5f, l.terrainPosition.z + l.terrainSize.z * 0.5f);
    fog.set("mapOffset", V2(middle));
    root.set("fog", fog);
    Value lake = Value::object();
    lake.set("centre", V3({l.lakeCentre.x, l.waterLevel, l.lakeCentre.y}));
    lake.set("radius", R(l.lakeRadius));
    lake.set("waterLevel", R(l.waterLevel));
    root.set("lake", lake);

    root.set("yards", List(l.yards, [](const Yard& y) {
        Value v = Value::object();
        v.set("name", y.name);
        v.set("centre", V3(y.centre));
        v.set("size", V2(y.size));
        v.set("surface", y.paved ? "paved" : "dirt");
        return v;
    }));
    root.set("buildings", List(l.buildings, BoxValue));
    Value base = Value::object();
    base.set("fuelStation", BoxValue(l.fuelStation));
    base.set("repairStation", BoxValue(l.repairStation));
    base.set("parking", List(l.parking, PlaceValue));
    root.set("base", base);

    root.set("roads", List(net.roads, [](const Road& r) {
        Value v = Value::object();
        v.set("name", r.name);
        v.set("kind", r.kind == RoadKind::Paved ? "paved" : "dirt");
        v.set("width", R(r.width));
        v.set("maxGrade", R(r.maxGradeDeg, 10));
        Value pts = Value::array();
        // Every fourth point is enough for the file, but the road's end must not be lost. Ten
        // points give 0, 4, 8 and then 9; nine give 0, 4, 8, where the last is already in and is
        // not repeated.
        for (size_t i = 0; i < r.p.size(); i += 4) pts.push_back(V3({r.p[i].x, r.h[i], r.p[i].y}));
        if ((r.p.size() - 1) % 4) pts.push_back(V3({r.p.back().x, r.h.back(), r.p.back().y}));
        v.set("points", pts);
        return v;
    }));
    root.set("nodes", List(l.nodes, [&](const WaypointNode& n) {
        Value v = Value::object();
        v.set("position", V3(n.position));
        v.set("yaw", Yaw(n.yaw));
        // The road is given by name, while links are indices into this same nodes array, as are
        // the trafficSpawnNodes below. Leaving out or reordering nodes here would break both.
        v.set("road", net.roads[n.road].name);
        Value links = Value::array();
        for (int k : n.links) links.push_back(k);
        v.set("links", links);
        return v;
    }));
    Value spawn = Value::array();
    for (int k : l.trafficSpawnNodes) spawn.push_back(k);
    root.set("trafficSpawnNodes", spawn);

    root.set("forests", List(l.forests, [](const Forest& f) {
        Value v = Value::object();
        v.set("name", f.name);
        v.set("centre", V2(f.centre));
        v.set("radius", R(f.radius));
        v.set("landing", PlaceValue(f.landing));
        v.set("logPile", BoxValue(f.logPile));
        v.set("trees", List(f.trees, [](const StandingTree& t) {
            Value tv = Value::object();
            tv.set("position", V3(t.position));
            tv.set("yaw", Yaw(t.yaw));
            // Standing trees name their prototype, whereas the terrain's tree records hold its
            // index as a float.
            tv.set("prototype", TreePrototypeName(t.prototype));
            tv.set("heightScale", R(t.heightScale));
            return tv;
        }));
        return v;
    }));
    root.set("mudZones", List(l.mudZones, BoxValue));
    root.set("snowZones", List(l.snowZones, BoxValue));
    root.set("resetPoints", List(l.resetPoints, PlaceValue));
    root.set("taskGivers", List(l.taskGivers, PlaceValue));
    Value missions = Value::object();
    missions.set("starts", List(l.missionStarts, PlaceValue));
    missions.set("goalZones", List(l.goalZones, [](const GoalZone& g) {
        Value v = Value::object();
        v.set("name", g.name);
        v.set("position", V3(g.position));
        v.set("radius", R(g.radius));
        return v;
    }));
    missions.set("checkpointChains", List(l.checkpointChains, [](const CheckpointChain& c) {
        Value v = Value::object();
        v.set("name", c.name);
        v.set("points", List(c.points, PlaceValue));
        return v;
    }));
    missions.set("loseZones", List(l.loseZones, BoxValue));
    root.set("missions", missions);
    root.set("border", List(l.border, V3));

    std::string out;
    Write(root, 0, out);
    return out + "\n";
}

}  // namespace th::mapgen
