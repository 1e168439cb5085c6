// Traffic and pedestrians of the game scene, from the map layout's nodes.
#include "TrafficGen.hpp"

#include "SceneJson.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace th::scenegen {

namespace {

using Json = OrderedJson;

double X(const Json& p) { return p[0].get<double>(); }
double Y(const Json& p) { return p[1].get<double>(); }
double Z(const Json& p) { return p[2].get<double>(); }
// The arguments go in as (dx, dz), so 0 degrees points along +z and 90 along +x: (1, 0) gives 90
// and (-1, 0) gives -90, which wraps to 270. Rounding comes after the wrap, so the result runs
// from 0 to 360 with both ends possible. A zero vector gives 0.
double YawOf(double dx, double dz) {
    double y = std::atan2(dx, dz) * 180.0 / M_PI;
    return r2(y < 0 ? y + 360 : y);
}

Json Obj(const std::string& name, const std::string& layer = "") {
    Json o = object(name);
    if (!layer.empty()) o["layer"] = layer;
    return o;
}
// Only the mesh and its material: no collider is added, so a caller that wants a solid part adds
// one itself, as the barrier's post does.
Json Shape(const std::string& name, const std::string& mesh, const std::string& material, Json position, Json scale) {
    Json o = Obj(name);
    o["position"] = position;
    o["scale"] = scale;
    Json mf = component("MeshFilter");
    mf["mesh"] = "primitive:" + mesh;
    Json mr = component("MeshRenderer");
    mr["materials"] = Json::array({"materials/" + material + ".json"});
    components(o).push_back(mf);
    components(o).push_back(mr);
    return o;
}
Json SphereTrigger(double radius) {
    Json c = component("SphereCollider");
    c["isTrigger"] = true;
    c["radius"] = radius;
    return c;
}
std::string NodePath(size_t i) { return "/Nodes/Node " + std::to_string(i); }

// A yard's footprint.
struct Rect {
    double cx, cz, hx, hz, y;
    // Tested along the world axes with strict comparisons, so a point exactly on the edge counts
    // as outside. A positive margin grows the rectangle on all four sides.
    bool Inside(double x, double z, double margin = 0) const {
        return std::fabs(x - cx) < hx + margin && std::fabs(z - cz) < hz + margin;
    }
};

// Turns one layout into the scene's traffic objects. The constructor gathers road widths, yards
// and planned lights; Build then runs the generators, which refer to each other's objects by scene
// path, not by pointer. Renaming an object or moving it under another parent therefore means
// changing the code that spells its path: NodePath, LightPath, SpawnPoint and the strings in
// Barriers, Traffic and WalkAreas.
class TrafficBuilder {
public:
    // L_ and nodes_ are references into the layout, so the layout must outlive the builder. It
    // must also hold the keys read here, since operator[] on const JSON does not create a missing
    // one.
    explicit TrafficBuilder(const Json& layout) : L_(layout), nodes_(layout["nodes"]) {
        for (auto& r : L_["roads"]) roadWidth_[r["name"].get<std::string>()] = r["width"].get<double>();
        for (auto& y : L_["yards"])
            yards_.push_back({y["name"].get<std::string>(),
                              {X(y["centre"]), Z(y["centre"]), y["size"][0].get<double>() / 2,
                               y["size"][1].get<double>() / 2, Y(y["centre"])},
                              y.value("surface", std::string("dirt"))});
        PlanLights();
    }

    // The order matters. Zones fills spawns_, so it runs before spawns_ is copied into the list,
    // and WalkAreas fills groundOf_ before Bots reads it, which holds because a braced list is
    // evaluated from left to right. Use a builder for one Build only: spawnNames_ is not cleared,
    // so a second run would take its spawn points for already written.
    std::vector<Json> Build() {
        Json zones = Zones();
        return {Nodes(), Footpaths(), Lights(), Barriers(), zones, spawns_, Traffic(), WalkAreas(), Bots()};
    }

private:
    struct Yard {
        std::string name;
        Rect rect;
        std::string surface;
    };
    struct Light {
        size_t junction, approach;
        int phase;  // 0: the junction's own road, 1: the branch
    };

    // Throws std::out_of_range if the node names a road that the layout's roads do not list.
    double Width(size_t node) const { return roadWidth_.at(nodes_[node]["road"].get<std::string>()); }
    const Json& Pos(size_t i) const { return nodes_[i]["position"]; }

    // Every crossing of three roads or more has a light on each way in.
    void PlanLights() {
        std::set<size_t> taken;
        for (size_t j = 0; j < nodes_.size(); ++j) {
            const Json& links = nodes_[j]["links"];
            if (links.size() < 3) continue;
            for (size_t k = 0; k < links.size(); ++k) {
                size_t a = links[k].get<size_t>();
                // A neighbour that is itself a crossing gets no light, and one shared by two
                // crossings goes to the lower-numbered, so a node has one light at most. The link
                // count is tested first, which keeps crossings out of the taken set.
                if (nodes_[a]["links"].size() >= 3 || !taken.insert(a).second) continue;
                // The index is read before the push, so it is the new light's own. An index stays
                // valid while lights_ grows, where a pointer would not.
                lightAt_[a] = lights_.size();
                // The order of a junction's links decides the phase: with links 4, 6 and 9, nodes
                // 4 and 6 share phase 0 and node 9 gets phase 1.
                lights_.push_back({j, a, k < 2 ? 0 : 1});
            }
        }
    }
    // Must spell the same names as Lights gives its root, crossings and lights, as each lit node's
    // waypoint finds its light by this path.
    std::string LightPath(const Light& l) const {
        return "/Traffic Lights/Crossing " + std::to_string(l.junction) + "/Light " + std::to_string(l.approach);
    }

    // A node's name is its index in the layout, so links can be written as paths even to nodes
    // that come later in the loop. Nodes that PlanLights chose also get their junction and light.
    Json Nodes() {
        Json root = Obj("Nodes", "Nodes");
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Json& n = nodes_[i];
            Json o = Obj("Node " + std::to_string(i), "Nodes");
            o["tag"] = "Node";
            o["position"] = vec(X(Pos(i)), Y(Pos(i)), Z(Pos(i)));
            if (n.value("yaw", 0.0) != 0) o["rotation"] = vec(0, n["yaw"].get<double>(), 0);
            components(o).push_back(SphereTrigger(0.5));
            Json w = component("Waypoint");
            w["manual"] = true;  // the roads' links come from the map
            w["possibleNodes"] = Json::array();
            for (auto& l : n["links"]) w["possibleNodes"].push_back(NodePath(l.get<size_t>()));
            if (auto it = lightAt_.find(i); it != lightAt_.end()) {
                const Light& l = lights_[it->second];
                w["trafficNode"] = true;
                w["junction"] = NodePath(l.junction);
                w["trafficLight"] = LightPath(l);
            }
            components(o).push_back(w);
            children(root).push_back(o);
        }
        return root;
    }

    // Keeps walkers' nodes off obstacles, each with its own margin: 2.5 m round a building, 2 m
    // round a station, and a 6 m circle round a parking place. A building 10 m wide thus blocks
    // 7.5 m to either side of its centre.
    bool Blocked(double x, double z) const {
        for (auto& b : L_["buildings"]) {
            double hx = b["size"][0].get<double>() / 2 + 2.5, hz = b["size"][2].get<double>() / 2 + 2.5;
            if (std::fabs(x - X(b["centre"])) < hx && std::fabs(z - Z(b["centre"])) < hz) return true;
        }
        for (auto& p : L_["base"]["parking"])
            if (std::hypot(x - X(p["position"]), z - Z(p["position"])) < 6) return true;
        for (const char* s : {"fuelStation", "repairStation"}) {
            const Json& st = L_["base"][s];
            if (std::fabs(x - X(st["centre"])) < st["size"][0].get<double>() / 2 + 2 &&
                std::fabs(z - Z(st["centre"])) < st["size"][2].get<double>() / 2 + 2)
                return true;
        }
        return false;
    }

    // A walk round each yard, 5 m in from its edge, its nodes 8 m apart or
    // less and each facing the next; they find their links by themselves.
    Json Footpaths() {
        Json root = Obj("Footpaths", "Nodes");
        for (const Yard& y : yards_) {
            const Rect& r = y.rect;
            double hx = r.hx - 5, hz = r.hz - 5;
            std::vector<std::pair<double, double>> corners{
                {r.cx - hx, r.cz - hz}, {r.cx + hx, r.cz - hz}, {r.cx + hx, r.cz + hz}, {r.cx - hx, r.cz + hz}};
            std::vector<std::pair<double, double>> ring;
            for (size_t c = 0; c < 4; ++c) {
                auto [ax, az] = corners[c];
                auto [bx, bz] = corners[(c + 1) % 4];
                // Rounding up keeps the spacing at 8 m or less. A yard of 60 by 40 m has walk
                // sides of 50 and 30 m: 50 / 8 gives 7 steps of about 7.1 m, and 30 / 8 gives 4
                // steps of 7.5 m, 22 points in all before the blocked ones drop out.
                int steps = static_cast<int>(std::ceil(std::hypot(bx - ax, bz - az) / 8.0));
                // The far corner is left to the next side, which starts there, so no corner
                // appears twice.
                for (int s = 0; s < steps; ++s) ring.push_back({ax + (bx - ax) * s / steps, az + (bz - az) * s / steps});
            }
            int k = 0;
            for (size_t i = 0; i < ring.size(); ++i) {
                auto [x, z] = ring[i];
                if (Blocked(x, z)) continue;
                // The heading follows the whole ring, even when the next point is blocked and gets
                // no node. The modulo turns the last point towards the first. Only placed nodes
                // raise k, so the names have no gaps.
                auto [nx, nz] = ring[(i + 1) % ring.size()];
                Json o = Obj("Path " + y.name + " " + std::to_string(++k), "Nodes");
                o["tag"] = "Node";
                o["position"] = vec(x, r.y, z);
                o["rotation"] = vec(0, YawOf(nx - x, nz - z), 0);
                components(o).push_back(SphereTrigger(0.4));
                Json w = component("Waypoint");
                // Now and then a walker stops for a while.
                if (k % 5 == 0) w["actionNode"] = true;
                components(o).push_back(w);
                children(root).push_back(o);
            }
        }
        return root;
    }

    Json Lights() {
        Json root = Obj("Traffic Lights", "Props");
        std::map<size_t, Json> crossings;
        for (const Light& l : lights_) {
            Json& c = crossings[l.junction];
            // The first light of a junction creates its crossing; later ones find it in the map
            // and add to it. The map also puts the crossings in order of junction number.
            if (c.is_null()) {
                c = Obj("Crossing " + std::to_string(l.junction), "Props");
                Json tl = component("TrafficLights");
                tl["phaseA"] = Json::array();
                tl["phaseB"] = Json::array();
                tl["redOn"] = "materials/traffic/lamp_red.json";
                tl["redOff"] = "materials/traffic/lamp_off.json";
                tl["greenOn"] = "materials/traffic/lamp_green.json";
                tl["greenOff"] = "materials/traffic/lamp_off.json";
                components(c).push_back(tl);
            }
            // Index 0 is the TrafficLights component, the only one a crossing gets. Anything
            // pushed ahead of it would break this line.
            components(c)[0][l.phase == 0 ? "phaseA" : "phaseB"].push_back(NodePath(l.approach));
            // Beside the road on the right of the way in, facing the cars that come.
            const Json &a = Pos(l.approach), &j = Pos(l.junction);
            // With (dx, dz) as the unit direction of travel, (dz, -dx) points to its right:
            // driving along +z, right is +x. On a road 6 m wide the pole stands 3 + 1.2 = 4.2 m
            // from the middle. The two nodes must differ in x or z, or there is no length to
            // divide by.
            double dx = X(j) - X(a), dz = Z(j) - Z(a), len = std::hypot(dx, dz);
            dx /= len;
            dz /= len;
            double off = Width(l.approach) / 2 + 1.2;
            Json o = Obj("Light " + std::to_string(l.approach), "Props");
            o["position"] = vec(X(a) + dz * off, Y(a), Z(a) - dx * off);
            o["rotation"] = vec(0, YawOf(-dx, -dz), 0);
            children(o).push_back(Shape("Pole", "cylinder", "traffic/pole", vec(0, 1.5, 0), vec(0.14, 1.5, 0.14)));
            children(o).push_back(Shape("Head", "box", "traffic/pole", vec(0, 3.3, 0), vec(0.4, 0.9, 0.3)));
            // Both lamps start with the off material; the on and off materials are listed in the
            // crossing's TrafficLights component.
            children(o).push_back(Shape("Red", "sphere", "traffic/lamp_off", vec(0, 3.52, 0.13), vec(0.26, 0.26, 0.12)));
            children(o).push_back(Shape("Green", "sphere", "traffic/lamp_off", vec(0, 3.08, 0.13), vec(0.26, 0.26, 0.12)));
            children(c).push_back(o);
        }
        for (auto& [j, c] : crossings) children(root).push_back(c);
        return root;
    }

    // Where a road crosses a yard's edge, an arm that lifts for the player.
    Json Barriers() {
        Json root = Obj("Barriers", "Sensor");
        for (const Yard& y : yards_) {
            int k = 0;
            for (size_t a = 0; a < nodes_.size(); ++a) {
                // Starting only from nodes inside the yard gives a link listed at both ends one
                // barrier, not two. A link with both ends outside gets none, even if it cuts
                // across the yard.
                if (!y.rect.Inside(X(Pos(a)), Z(Pos(a)))) continue;
                for (auto& l : nodes_[a]["links"]) {
                    size_t b = l.get<size_t>();
                    if (y.rect.Inside(X(Pos(b)), Z(Pos(b)))) continue;
                    // The edge between the node inside and the one outside.
                    double lo = 0, hi = 1;
                    // Halves the link 20 times, with lo staying inside the yard and hi outside,
                    // which pins the edge to about a millionth of the link's length: 0.1 mm on a
                    // 100 m link. The yard is convex, so there is just one crossing to find.
                    for (int it = 0; it < 20; ++it) {
                        double m = (lo + hi) / 2;
                        double x = X(Pos(a)) + (X(Pos(b)) - X(Pos(a))) * m, z = Z(Pos(a)) + (Z(Pos(b)) - Z(Pos(a))) * m;
                        (y.rect.Inside(x, z) ? lo : hi) = m;
                    }
                    double t = (lo + hi) / 2;
                    double x = X(Pos(a)) + (X(Pos(b)) - X(Pos(a))) * t, z = Z(Pos(a)) + (Z(Pos(b)) - Z(Pos(a))) * t;
                    double h = Y(Pos(a)) + (Y(Pos(b)) - Y(Pos(a))) * t;
                    // Facing into the yard; the post on the right of the way in.
                    double dx = X(Pos(a)) - X(Pos(b)), dz = Z(Pos(a)) - Z(Pos(b)), len = std::hypot(dx, dz);
                    dx /= len;
                    dz /= len;
                    double w = std::max(Width(a), Width(b)), off = w / 2 + 0.8;
                    std::string name = "Barrier " + y.name + " " + std::to_string(++k);
                    Json o = Obj(name, "Sensor");
                    o["position"] = vec(x + dz * off, h, z - dx * off);
                    o["rotation"] = vec(0, YawOf(dx, dz), 0);
                    Json box = component("BoxCollider");
                    box["isTrigger"] = true;
                    box["size"] = vec(w + 6, 5, 30);
                    // The object's origin is the post at the roadside, so the box shifts back by
                    // off to centre on the road. Its height of 5 centred at 2.5 stands it on the
                    // ground, and its length of 30 reaches 15 m to each side of the yard's edge.
                    box["center"] = vec(-off, 2.5, 0);
                    components(o).push_back(box);
                    Json bar = component("OpenCloseBarrier");
                    bar["arm"] = "/Barriers/" + name + "/Arm";
                    bar["openAngle"] = -80;  // the arm reaches across the road, to the left of the post
                    components(o).push_back(bar);
                    Json post = Shape("Post", "box", "traffic/pole", vec(0, 0.55, 0), vec(0.35, 1.1, 0.35));
                    post["layer"] = "Props";
                    components(post).push_back(component("BoxCollider"));
                    children(o).push_back(post);
                    // An empty pivot at the post. The bar hangs from it by half its length to the
                    // left, so turning the arm swings the bar about its end, not its middle. For a
                    // road 6 m wide the post is 3.8 m right of the middle and the span 6.6 m, so
                    // the tip ends 2.8 m to the left, just short of the road's edge.
                    Json arm = Obj("Arm", "Props");
                    arm["position"] = vec(0, 1.0, 0);
                    double span = w + 0.6;
                    Json barBox = Shape("Bar", "box", "traffic/barrier_white", vec(-span / 2, 0, 0), vec(span, 0.12, 0.12));
                    barBox["layer"] = "Props";
                    children(arm).push_back(barBox);
                    for (int s = 1; s < 4; ++s) {
                        // The stripes are 0.13 thick against the bar's 0.12, so their faces stand
                        // clear of the bar's and do not flicker. They sit at a quarter, half and
                        // three quarters of the span.
                        Json stripe = Shape("Stripe " + std::to_string(s), "box", "world/fuel_red",
                                            vec(-span * s / 4.0, 0, 0), vec(0.5, 0.13, 0.13));
                        stripe["layer"] = "Props";
                        children(arm).push_back(stripe);
                    }
                    children(o).push_back(arm);
                    children(root).push_back(o);
                }
            }
        }
        return root;
    }

    // Zones along every road that hand the traffic manager spawn points round
    // them and set the speeds. A car must appear 120 m from the player or
    // more and is taken away past 1.2 times the traffic range (150 m in town,
    // 250 m on the highway), so the points lie in that ring round the zone,
    // near the zone's height, heading towards it: any road node between two
    // others serves.
    // A spawn point on road node `s` whose slot 0 is the neighbour nearer to
    // `centre`, so the car placed there comes towards the zone. It is not
    // tagged "Node": no agent walks to it, nothing links to it.
    std::string SpawnPoint(size_t s, const Json& centre) {
        // Callers pass only nodes with two links, so the loop below always replaces this starting
        // value.
        size_t to = 0;
        double best = 1e18;
        for (auto& l : nodes_[s]["links"]) {
            const Json& p = Pos(l.get<size_t>());
            double d = std::hypot(X(p) - X(centre), Z(p) - Z(centre));
            if (d < best) {
                best = d;
                to = l.get<size_t>();
            }
        }
        // The name carries the target, so zones on either side of a node get separate points,
        // while zones that want the same direction share one object and just receive its path
        // again.
        std::string name = "Spawn " + std::to_string(s) + " to " + std::to_string(to);
        if (spawnNames_.insert(name).second) {
            Json o = Obj(name, "Ignore Raycast");
            o["position"] = vec(X(Pos(s)), Y(Pos(s)), Z(Pos(s)));
            o["rotation"] = vec(0, YawOf(X(Pos(to)) - X(Pos(s)), Z(Pos(to)) - Z(Pos(s))), 0);
            Json w = component("Waypoint");
            w["manual"] = true;
            w["possibleNodes"] = Json::array({NodePath(to)});
            components(o).push_back(w);
            children(spawns_).push_back(o);
        }
        return "/Traffic Spawns/" + name;
    }

    Json Zones() {
        spawns_ = Obj("Traffic Spawns", "Ignore Raycast");
        // On the sensor layer, which meets only vehicles.
        Json root = Obj("Traffic Zones", "Sensor");
        auto zone = [&](const std::string& name, const Json& centre, bool highway, Json trigger) {
            // Distances here are from the zone's centre, but the player may be elsewhere in it, so
            // the band is kept narrower than the ring: it starts at 135 m, not 120, and ends at
            // 165 of 1.2 * 150 = 180 m in town, or 270 of 1.2 * 250 = 300 m on the highway.
            double outer = highway ? 270 : 165;
            std::vector<std::pair<double, size_t>> near;
            for (size_t s = 0; s < nodes_.size(); ++s) {
                // Exactly two links leaves out dead ends and crossings, and nodes with a light are
                // passed over too, so no car appears at a crossing's way in.
                if (nodes_[s]["links"].size() != 2 || lightAt_.count(s)) continue;
                double d = std::hypot(X(Pos(s)) - X(centre), Z(Pos(s)) - Z(centre));
                if (d >= 135 && d <= outer && std::fabs(Y(Pos(s)) - Y(centre)) <= 5) near.push_back({d, s});
            }
            // A zone with no spawn point in reach is left out of the scene.
            if (near.empty()) return;
            // Spread round the ring: every few of them by distance.
            std::sort(near.begin(), near.end());
            std::vector<size_t> pick;
            // With 20 candidates the stride is 3 and the picks are 0, 3, 6, 9, 12 and 15. Below 12
            // it is 1, so the nearest six are taken, or all if there are fewer; the floor of 1
            // keeps the loop moving when the division gives 0. Equal distances sort by node
            // number, which keeps the output stable.
            size_t stride = std::max<size_t>(1, near.size() / 6);
            for (size_t k = 0; k < near.size() && pick.size() < 6; k += stride) pick.push_back(near[k].second);
            Json o = Obj(name, "Sensor");
            o["position"] = vec(X(centre), Y(centre), Z(centre));
            components(o).push_back(trigger);
            Json z = component("TrafficZone");
            z["inCity"] = !highway;
            z["spawnPoints"] = Json::array();
            for (size_t s : pick) z["spawnPoints"].push_back(SpawnPoint(s, centre));
            components(o).push_back(z);
            children(root).push_back(o);
        };
        for (const Yard& y : yards_) {
            Json box = component("BoxCollider");
            box["isTrigger"] = true;
            box["size"] = vec(y.rect.hx * 2, 12, y.rect.hz * 2);
            zone("Zone " + y.name, vec(y.rect.cx, y.rect.y, y.rect.cz), false, box);
        }
        std::map<std::string, int> seen;
        for (size_t i = 0; i < nodes_.size(); ++i) {
            std::string road = nodes_[i]["road"];
            // Counts per road, so the first, sixth, eleventh and so on of each road's nodes get a
            // zone with a 40 m trigger. The count goes up even when the zone turns out to have no
            // spawn points.
            if (seen[road]++ % 5 == 0) zone("Zone " + std::to_string(i), Pos(i), road == "highway", SphereTrigger(40));
        }
        return root;
    }

    Json Traffic() {
        Json root = Obj("Traffic", "Nodes");
        // This sphere is the collider that trafficCollider names below. Its radius is the town
        // range that the bounds in Zones are built on, so change them together.
        components(root).push_back(SphereTrigger(150));  // the traffic range
        Json m = component("TrafficManager");
        m["trafficCollider"] = "/Traffic";
        m["carPool"] = Json::array();
        struct Kind {
            const char* prefab;
            const char* paint;  // empty: the prefab's own
        };
        static const Kind kinds[] = {{"car", ""},       {"van", ""},           {"truck", ""},
                                     {"car", "blue"},   {"van", ""},           {"car", "green"},
                                     {"truck", "yellow"}, {"car", "white"}};
        int i = 0;
        for (const Kind& k : kinds) {
            std::string name = "Car " + std::to_string(++i);
            Json o = Json::object();
            o["prefab"] = std::string("traffic/") + k.prefab;
            o["name"] = name;
            o["position"] = vec(0, -50, 0);  // out of the way until the manager places it
            if (*k.paint) {
                Json mats = Json::array({std::string("materials/traffic/paint_") + k.paint + ".json"});
                Json set = Json::object();
                // The part names must be those of the prefab being painted. Anything other than a
                // car falls to the second list, so painting a further kind needs its own parts
                // here.
                for (const char* part : std::string(k.prefab) == "car" ? std::vector<const char*>{"Lower", "Roof", "Pillar"}
                                                                      : std::vector<const char*>{"Cab", "CargoStripe"})
                    set[part] = {{"MeshRenderer.materials", mats}};
                o["set"] = set;
            }
            children(root).push_back(o);
            m["carPool"].push_back("/Traffic/" + name);
        }
        components(root).push_back(m);
        // A car far off moves in steps of half a metre at most; past 60 m nobody sees them.
        Json opt = component("CarOptimizer");
        opt["thinDistance"] = 60;
        opt["farInterval"] = 2;
        components(root).push_back(opt);
        return root;
    }

    // Where pedestrians may appear: strips of ground along each yard's walk.
    Json WalkAreas() {
        Json root = Obj("Walk Areas");
        for (const Yard& y : yards_) {
            // Any surface other than paved counts as dirt. Bots uses the same two layer names for
            // its mask and its ground objects.
            std::string layer = y.surface == "paved" ? "YardGround" : "DirtGround";
            const Rect& r = y.rect;
            double hx = r.hx - 5, hz = r.hz - 5;
            struct Strip {
                const char* side;
                double x, z, sx, sz;
            } strips[] = {{"South", r.cx, r.cz - hz, 2 * hx, 6},
                          {"North", r.cx, r.cz + hz, 2 * hx, 6},
                          {"West", r.cx - hx, r.cz, 6, 2 * hz},
                          {"East", r.cx + hx, r.cz, 6, 2 * hz}};
            for (const Strip& s : strips) {
                Json o = Obj(y.name + " " + s.side, layer);
                o["position"] = vec(s.x, r.y, s.z);
                Json box = component("BoxCollider");
                box["isTrigger"] = true;
                box["size"] = vec(s.sx, 0.4, s.sz);
                components(o).push_back(box);
                children(root).push_back(o);
                // Only the first strip made on each layer is remembered; Bots uses it as the
                // sample object for that ground.
                if (!groundOf_.count(layer)) groundOf_[layer] = "/Walk Areas/" + y.name + " " + s.side;
            }
        }
        return root;
    }

    Json Bots() {
        Json o = Obj("Bots");
        Json b = component("BotController");
        b["max_spawn_radius"] = 80;
        b["min_spawn_radius"] = 20;
        // Squared, unlike the two radii above: 12100 stands for 110 m, which is 30 m beyond the
        // largest spawn radius.
        b["destroy_radius_sqr"] = 110 * 110;
        b["max_objects"] = 12;
        b["respawn_cd"] = 1.5;
        b["layer_mask"] = Json::array({"YardGround", "DirtGround"});
        b["setOfBot"] = Json::array();
        // The keys must match the group names made by PedestrianPoolGroups. If no yard has this
        // surface, the lookup yields an empty path.
        b["setOfBot"].push_back({{"objectWithAllowedLayer", groundOf_["YardGround"]}, {"keys", {"Worker", "Mechanic"}}});
        b["setOfBot"].push_back({{"objectWithAllowedLayer", groundOf_["DirtGround"]}, {"keys", {"Lumberjack", "Hiker"}}});
        components(o).push_back(b);
        return o;
    }

    const Json& L_;
    const Json& nodes_;
    std::map<std::string, double> roadWidth_;
    std::vector<Yard> yards_;
    std::vector<Light> lights_;
    // From a way-in node to its light's index in lights_.
    std::map<size_t, size_t> lightAt_;
    std::map<std::string, std::string> groundOf_;
    Json spawns_;
    // Names already in spawns_, so that zones sharing a spawn point write it once.
    std::set<std::string> spawnNames_;
};

}  // namespace

// The temporary builder lives until Build returns, and the result holds its own copies, so nothing
// in it refers back to the layout.
std::vector<Json> TrafficObjects(const Json& layout) { return TrafficBuilder(layout).Build(); }

// Walkers are slow: past 25 m a step every fourth frame moves them by 9 cm.
Json PedestrianOptimizer() {
    Json opt = component("CarOptimizer");
    opt["thinDistance"] = 25;
    opt["farInterval"] = 4;
    opt["hideDistance"] = 160;
    return opt;
}

std::vector<Json> PedestrianPoolGroups() {
    std::vector<Json> out;
    for (const char* key : {"Worker", "Mechanic", "Lumberjack", "Hiker"}) {
        Json group = Obj(key);
        std::string prefab = key;
        // Prefab names are the keys in lower case: Worker uses traffic/worker.
        std::transform(prefab.begin(), prefab.end(), prefab.begin(), ::tolower);
        // The template and three ready to go.
        for (int i = 0; i < 4; ++i) {
            Json o = Json::object();
            o["prefab"] = "traffic/" + prefab;
            // The template has the bare key as its name and the spares are numbered 1 to 3, so
            // names stay unique within the group. All four start inactive.
            o["name"] = i == 0 ? std::string(key) : std::string(key) + " " + std::to_string(i);
            o["active"] = false;
            children(group).push_back(o);
        }
        out.push_back(group);
    }
    return out;
}

}  // namespace th::scenegen
