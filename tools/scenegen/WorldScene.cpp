#include "WorldScene.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace th::scenegen::world {

namespace {

constexpr double kPi = 3.14159265358979323846;

double r2(double v) { return std::round(v * 100.0) / 100.0; }
Json vec(double x, double y, double z) { return Json::array({r2(x), r2(y), r2(z)}); }
Json named(const std::string& name) { return Json{{"name", name}}; }
Json comp(const std::string& type) { return Json{{"component", type}}; }
Json& kids(Json& o) {
    if (!o.contains("children")) o["children"] = Json::array();
    return o["children"];
}
Json& comps(Json& o) {
    if (!o.contains("components")) o["components"] = Json::array();
    return o["components"];
}
Json colour(double r, double g, double b) { return Json::array({r, g, b, 1}); }

// A box or cylinder drawn with a material, solid or not.
Json part(const std::string& name, const std::string& mesh, const std::string& material, Json position, Json scale,
          bool solid, bool shadows = true) {
    Json o = named(name);
    o["position"] = std::move(position);
    o["scale"] = std::move(scale);
    Json mf = comp("MeshFilter");
    mf["mesh"] = "primitive:" + mesh;
    Json mr = comp("MeshRenderer");
    mr["materials"] = Json::array({"materials/world/" + material + ".json"});
    if (!shadows) mr["shadowCastingMode"] = "Off";
    comps(o).push_back(mf);
    comps(o).push_back(mr);
    if (solid) {
        Json c = comp("CapsuleCollider");
        c["radius"] = 0.5;
        c["height"] = 2.0;
        comps(o).push_back(c);
    }
    return o;
}

struct P2 {
    double x, z;
};
double dist(P2 a, P2 b) { return std::hypot(a.x - b.x, a.z - b.z); }
double segmentDistance(P2 p, P2 a, P2 b) {
    double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0, 1.0) : 0.0;
    return dist(p, {a.x + t * dx, a.z + t * dz});
}
P2 at(const Json& p) { return {p[0].get<double>(), p[2].get<double>()}; }

// Whether a lamp post at p stands clear of the roads, the buildings and
// every place a vehicle is sent to or parks at.
bool clearForPost(const Json& layout, P2 p) {
    for (auto& r : layout["roads"]) {
        const Json& pts = r["points"];
        double half = r["width"].get<double>() / 2 + 4;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            if (segmentDistance(p, at(pts[i]), at(pts[i + 1])) < half) return false;
    }
    for (auto& b : layout["buildings"]) {
        P2 c = at(b["centre"]);
        // Round the footprint whatever its turn: the half diagonal plus a margin.
        double reach = std::hypot(b["size"][0].get<double>(), b["size"][2].get<double>()) / 2 + 3;
        if (dist(p, c) < reach) return false;
    }
    auto awayFrom = [&](const Json& list, double gap) {
        for (auto& e : list)
            if (dist(p, at(e.contains("position") ? e["position"] : e["centre"])) < gap) return false;
        return true;
    };
    const Json& base = layout["base"];
    return awayFrom(layout["taskGivers"], 14) && awayFrom(layout["resetPoints"], 10) &&
           awayFrom(layout["missions"]["starts"], 12) && awayFrom(layout["missions"]["goalZones"], 16) &&
           awayFrom(base["parking"], 8) && awayFrom(Json::array({base["fuelStation"], base["repairStation"]}), 12);
}

// Lamp posts round each yard's edge (its corners and the middles of its
// sides, where they stand clear), each with its light in the night lights.
void LampPosts(const Json& layout, Json& posts, Json& lights) {
    int n = 0;
    for (auto& y : layout["yards"]) {
        double cx = y["centre"][0], cy = y["centre"][1], cz = y["centre"][2];
        double hx = y["size"][0].get<double>() / 2 - 3, hz = y["size"][1].get<double>() / 2 - 3;
        for (double fx : {-1.0, 0.0, 1.0})
            for (double fz : {-1.0, 0.0, 1.0}) {
                if (fx == 0 && fz == 0) continue;
                P2 p{cx + fx * hx, cz + fz * hz};
                if (!clearForPost(layout, p)) continue;
                std::string name = "Lamp " + std::to_string(++n) + " " + y["name"].get<std::string>();
                Json post = named(name);
                post["position"] = vec(p.x, cy, p.z);
                kids(post).push_back(part("Pole", "cylinder", "lamp_pole", vec(0, 3.5, 0), vec(0.2, 3.5, 0.2), true));
                kids(post).push_back(part("Head", "box", "lamp_pole", vec(0, 7.1, 0), vec(0.9, 0.25, 0.9), false));
                posts["children"].push_back(post);

                Json lamp = named(name);
                lamp["position"] = vec(p.x, cy + 6.8, p.z);
                Json light = comp("Light");
                light["type"] = "Point";
                light["color"] = colour(1.0, 0.84, 0.6);
                light["intensity"] = 3.0;
                light["range"] = 36;
                comps(lamp).push_back(light);
                kids(lamp).push_back(part("Glow", "box", "lamp_glow", vec(0, 0.16, 0), vec(0.8, 0.06, 0.8), false, false));
                lights["children"].push_back(lamp);
            }
    }
}

// The ground over one mud or snow zone, in tiles a few metres across so that
// each works only while the player is near it.
Json ZoneGround(const Json& zone, bool snow, int index, int joinedEdges) {
    double sx = zone["size"][0], sz = zone["size"][2];
    Json group = named(zone["name"].get<std::string>() + " ground");
    group["layer"] = "Dirt";
    group["position"] = vec(zone["centre"][0].get<double>(), zone["centre"][1].get<double>() - 1.5,
                            zone["centre"][2].get<double>());
    if (double yaw = zone.value("yaw", 0.0); yaw != 0) group["rotation"] = vec(0, yaw, 0);
    int nx = static_cast<int>(std::ceil(sx / 5.5)), nz = static_cast<int>(std::ceil(sz / 5.5));
    double tx = sx / nx, tz = sz / nz;
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            Json tile = named("Tile " + std::to_string(j) + "." + std::to_string(i));
            tile["layer"] = "Dirt";
            tile["position"] = vec(-sx / 2 + (i + 0.5) * tx, 0, -sz / 2 + (j + 0.5) * tz);
            int free = 0;
            if (i == 0) free |= 1;
            if (i == nx - 1) free |= 2;
            if (j == 0) free |= 4;
            if (j == nz - 1) free |= 8;
            free &= ~joinedEdges;
            Json patch = comp("GroundPatch");
            patch["size"] = Json::array({r2(tx), r2(tz)});
            patch["spacing"] = 0.25;
            // A hair higher for each later zone, so overlapping corners at bends never flicker.
            patch["lift"] = r2((snow ? 0.15 : 0.13) + 0.01 * (index % 4));
            patch["rim"] = snow ? 3.0 : 2.0;
            patch["freeEdges"] = free;
            Json renderer = comp("MeshRenderer");
            renderer["materials"] = Json::array({snow ? "materials/world/ground_snow.json" : "materials/world/ground_mud.json"});
            renderer["shadowCastingMode"] = "Off";
            Json d = comp("Deformable");
            // Tyres press the ground where they touch it; a little beyond, mud oozes back while snow stays packed.
            d["_restore"] = !snow;
            d["_deformMagnifier"] = snow ? 0.13 : 0.11;
            d["_effectRange"] = 0.3;
            d["_deformerMinDistance"] = 0.6;
            d["fadeSpeed"] = snow ? 14 : 10;
            if (snow) d["rutDrag"] = 0.3;
            for (Json c : {comp("MeshFilter"), renderer, comp("MeshCollider"), patch, d}) comps(tile).push_back(c);
            kids(group).push_back(tile);
        }
    return group;
}

// Edges of zone a that run on into zone b (consecutive stretches of one road):
// its far end (+z) or its near end (-z).
int JoinedEdge(const Json& a, const Json& b) {
    P2 ca = at(a["centre"]), cb = at(b["centre"]);
    double reach = (a["size"][2].get<double>() + b["size"][2].get<double>()) / 2 + 3;
    if (dist(ca, cb) > reach) return 0;
    double yaw = a.value("yaw", 0.0) * kPi / 180;
    double along = (cb.x - ca.x) * std::sin(yaw) + (cb.z - ca.z) * std::cos(yaw);
    return along > 0 ? 8 : 4;
}

}  // namespace

std::vector<Json> SunAndCycle() {
    Json lighting = named("Lighting");
    Json rs = comp("SceneRenderSettings");
    rs["ambientLight"] = Json::array({0.44, 0.48, 0.52, 1});
    rs["fog"] = true;
    rs["fogColor"] = Json::array({0.68, 0.76, 0.8, 1});
    rs["fogDensity"] = 0.0035;
    rs["fogMode"] = "Exponential";
    rs["skybox"] = "materials/Sky.json";
    rs["sun"] = "/Sun Path/Sun";
    comps(lighting).push_back(rs);

    // The sun turns about its own up axis once a day: tilted 50 degrees, it
    // rises in the east in the middle of the dawn, climbs to 50 degrees in
    // the south a little after the day starts and sets in the west late in
    // the dusk.
    Json path = named("Sun Path");
    path["rotation"] = vec(50, 0, 0);
    Json sun = named("Sun");
    sun["rotation"] = vec(0, -31, 0);
    Json light = comp("Light");
    light["type"] = "Directional";
    light["color"] = Json::array({1.0, 0.94, 0.84, 1});
    light["intensity"] = 1.0;
    light["shadows"] = "Soft";
    light["shadowStrength"] = 0.8;
    comps(sun).push_back(light);
    Json cycle = comp("DayNightController");
    cycle["NightLights"] = "/Night Lights";
    cycle["dayCycleLength"] = 1200;  // twenty minutes, the first third of it gone: a morning start
    cycle["hoursPerDay"] = 24;
    cycle["dawnTimeOffset"] = 1;  // dawn at two, day from eight, the start at eleven, dusk at two, night at eight
    cycle["fullLight"] = Json::array({0.44, 0.48, 0.52, 1});
    cycle["fullDark"] = Json::array({0.22, 0.25, 0.35, 1});  // moonlight: dark, yet the road reads
    cycle["dawnDuskSkybox"] = "materials/SkyDusk.json";
    cycle["daySkybox"] = "materials/Sky.json";
    cycle["nightSkybox"] = "materials/SkyNight.json";
    cycle["dawnDuskFog"] = Json::array({0.8, 0.62, 0.52, 1});
    cycle["dayFog"] = Json::array({0.68, 0.76, 0.8, 1});
    cycle["nightFog"] = Json::array({0.07, 0.085, 0.13, 1});
    cycle["currentPhase"] = "Day";
    comps(sun).push_back(cycle);
    kids(path).push_back(sun);
    return {lighting, path};
}

Json CameraDistances() {
    // By layer: the ground patches, traffic, pedestrians and props; 0 is the far plane.
    Json day = Json::array(), night = Json::array();
    for (int i = 0; i < 32; ++i) {
        day.push_back(0);
        night.push_back(0);
    }
    day[9] = 150, night[9] = 100;    // Dirt
    day[11] = 400, night[11] = 300;  // TrafficCar: their lamps show far
    day[14] = 150, night[14] = 70;   // Pedestrian
    day[15] = 160, night[15] = 110;  // Props
    Json c = comp("CullDistances");
    c["distances"] = day;
    c["nightDistances"] = night;
    c["dnc"] = "/Sun Path/Sun";
    // The view ends in the fog by day; at night the dark fog closes it sooner.
    c["farClip"] = 900;
    c["nightFarClip"] = 500;
    return c;
}

std::vector<Json> Objects(const Json& layout, const Json& deepMud) {
    Json posts = named("Lamp Posts");
    posts["layer"] = "Props";
    posts["children"] = Json::array();
    Json lights = named("Night Lights");
    lights["layer"] = "Props";
    lights["active"] = false;
    lights["children"] = Json::array();
    LampPosts(layout, posts, lights);

    Json ground = named("Ground Patches");
    Json controller = comp("DeformableController");
    controller["deformablesContainers"] = Json::array();
    controller["distanceToDeformablesContainer"] = 150;
    for (bool snow : {false, true}) {
        const Json& zones = layout[snow ? "snowZones" : "mudZones"];
        for (size_t i = 0; i < zones.size(); ++i) {
            bool deep = false;
            for (auto& name : deepMud) deep = deep || name == zones[i]["name"];
            if (deep) continue;
            int joined = 0;
            for (size_t k = 0; k < zones.size(); ++k)
                if (k != i) joined |= JoinedEdge(zones[i], zones[k]);
            Json g = ZoneGround(zones[i], snow, static_cast<int>(i), joined);
            controller["deformablesContainers"].push_back("/Ground Patches/" + g["name"].get<std::string>());
            kids(ground).push_back(g);
        }
    }
    comps(ground).push_back(controller);
    return {posts, lights, ground};
}

}  // namespace th::scenegen::world
