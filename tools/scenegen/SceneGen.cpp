// The game scene, assembled from the generated map layout and the game's
// design tables. Everything regular (trees, nodes, zones, vehicles, missions)
// comes from data; this file only says how each kind of thing is built.
#include "SceneGen.hpp"
#include "SceneJson.hpp"
#include "TrafficGen.hpp"
#include "WorldScene.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

namespace th::scenegen {

namespace {

using Json = nlohmann::ordered_json;

// Turns the map layout and the design tables into one JSON scene of named objects with components,
// children and prefab overrides. Builder loads the tables through readJson, which accepts comments
// in the JSON and puts the file's path into the exception when reading fails, and then indexes the
// layout's named places. Build runs one method per part of the scene and joins the object lists
// they return. Parts refer to one another by path strings such as "/Audio/Saw", made from object
// names, so renaming an object means changing its paths too. Missions leaves task records and
// countdowns in members that Hud and Managers read, so it has to run before them.
Json readJson(const std::string& path) {
    std::ifstream f(path);
    if (!f) throw std::runtime_error("cannot read " + path);
    try {
        return Json::parse(f, nullptr, true, true);
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// A yaw of exactly 0 writes no rotation key, so a prefab instance placed this way carries no
// rotation override from here.
void place(Json& o, const Json& position, double yaw) {
    o["position"] = vec(position);
    if (yaw != 0) o["rotation"] = vec(0, yaw, 0);
}

// A visible box (or other primitive), optionally solid.
Json shape(const std::string& name, const std::string& mesh, const std::string& material, Json position, Json scale,
           Json rotation = nullptr, bool solid = true) {
    // Null is the mark for "no rotation", which is why callers that want only the solid flag pass
    // nullptr before it. The order of the components is relied on elsewhere: the mesh filter comes
    // first and the renderer second, and FellingTemplates reaches the renderer by index 1.
    Json o = object(name);
    o["position"] = position;
    if (!rotation.is_null()) o["rotation"] = rotation;
    o["scale"] = scale;
    Json mf = component("MeshFilter");
    mf["mesh"] = "primitive:" + mesh;
    Json mr = component("MeshRenderer");
    mr["materials"] = Json::array({"materials/" + material + ".json"});
    components(o).push_back(mf);
    components(o).push_back(mr);
    // The collider sizes are those of the unscaled primitive, a cylinder 1 across and 2 tall, and
    // the object's scale does the rest. That is why callers pass half the wanted length as a
    // cylinder's y scale. Meshes other than box and cylinder get no collider even with solid left
    // true.
    if (solid) {
        if (mesh == "box") components(o).push_back(component("BoxCollider"));
        else if (mesh == "cylinder") {
            Json c = component("CapsuleCollider");
            c["radius"] = 0.5;
            c["height"] = 2.0;
            components(o).push_back(c);
        }
    }
    return o;
}

// The meaning of size follows the type: a box takes a vector of three full lengths, and the other
// colliders take a single number as their radius. Passing a vector for a sphere would write that
// vector as its radius.
Json trigger(const std::string& type, Json size) {
    Json c = component(type);
    c["isTrigger"] = true;
    if (type == "BoxCollider") c["size"] = size;
    else c["radius"] = size;
    return c;
}

// Pads to two digits, so 7 becomes "07" and 12 stays "12". Mission object names are built with it,
// and the paths to their children must use the same form.
std::string pad2(int n) {
    std::ostringstream s;
    if (n < 10) s << '0';
    s << n;
    return s.str();
}

// Holds the loaded tables and the indexes made from them while the scene is assembled. The scene
// parts are private methods that each return a list of root objects, and what a later part needs
// from an earlier one travels through the members at the end of the class.
class Builder {
public:
    // Members are initialised in the order they are declared, not the order written here, so the
    // reads use the parameter and not assets_. IndexPlaces waits for the body because it needs
    // layout_ and the empty maps to exist. A missing or malformed table throws from here, before
    // anything is built.
    explicit Builder(const std::string& assets)
        : layout_(readJson(assets + "/map/layout.json")),
          missions_(readJson(assets + "/game/missions.json")),
          freeride_(readJson(assets + "/game/freeride.json")),
          links_(readJson(assets + "/game/hud_links.json")),
          mudTraps_(readJson(assets + "/game/mud_traps.json")),
          assets_(assets),
          towing_(readJson(assets + "/game/towing.json")) {
        IndexPlaces();
    }

    Json Build() {
        Json scene = Json::object();
        scene["name"] = "game";
        Json& objects = scene["objects"] = Json::array();
        // The list is also the run order. Missions fills timedLevels_, timedSeconds_ and
        // missionTasks_, so it stands before Hud and Managers. The loop needs one common pointer
        // type, so a part added here must be a non-static, non-const method that takes nothing and
        // returns a vector of Json.
        for (auto part : {&Builder::Services, &Builder::Lighting, &Builder::CameraRig, &Builder::World,
                           &Builder::Buildings, &Builder::Forests, &Builder::Border, &Builder::Zones,
                           &Builder::WorldEffects, &Builder::Roads,
                           &Builder::Vehicles, &Builder::Missions, &Builder::FreeRide, &Builder::Towing, &Builder::Hud,
                           &Builder::Winch, &Builder::MudTraps, &Builder::MapRig, &Builder::Managers})
            for (auto& o : (this->*part)()) objects.push_back(std::move(o));
        return scene;
    }

private:
    // ---- places by name ----

    struct Place {
        // The position stays as the layout's JSON array of x, y, z. A radius of 0 means the place
        // names no size, and the users of it then fall back to a default of 9 or 10.
        Json position;
        double yaw = 0;
        double radius = 0;
    };
    // The radius argument is used only when the entry has none of its own. An entry needs either a
    // position or a centre. Assigning through the map means that a later entry with the same name
    // replaces the earlier one.
    void Add(const Json& e, double radius = 0) {
        Place p;
        p.position = e.contains("position") ? e["position"] : e["centre"];
        p.yaw = e.value("yaw", 0.0);
        p.radius = e.value("radius", radius);
        places_[e["name"].get<std::string>()] = p;
    }
    // Starts, goal zones and forest landings share one set of names, added in that order, so a
    // landing would win over a goal zone of the same name. Lose zones are kept whole because their
    // size is needed later, and chains are reduced to their list of points. Landings without a
    // radius get 12.
    void IndexPlaces() {
        const Json& m = layout_["missions"];
        for (auto& e : m["starts"]) Add(e);
        for (auto& e : m["goalZones"]) Add(e);
        for (auto& e : m["loseZones"]) loseZones_[e["name"].get<std::string>()] = e;
        for (auto& c : m["checkpointChains"]) chains_[c["name"].get<std::string>()] = c["points"];
        for (auto& f : layout_["forests"]) Add(f["landing"], 12.0);
    }
    // Throws instead of falling back to some default place, so a misspelt name in a design table
    // stops the build with that name in the message. The reference stays valid for the whole
    // build, since places_ is filled in the constructor and not changed after it.
    const Place& P(const std::string& name) const {
        auto it = places_.find(name);
        if (it == places_.end()) throw std::runtime_error("no place \"" + name + "\" in map/layout.json");
        return it->second;
    }
    const Json& Chain(const std::string& name) const {
        auto it = chains_.find(name);
        if (it == chains_.end()) throw std::runtime_error("no checkpoint chain \"" + name + "\" in map/layout.json");
        return it->second;
    }

    // ---- services the scene runs on ----

    std::vector<Json> Services() {
        std::vector<Json> out;
        // The menu's player state survives into this scene; this one serves
        // runs that start here and removes itself otherwise.
        Json pd = object("PlayerData");
        components(pd).push_back(component("PlayerData"));
        Json notices = Json::object();
        notices["prefab"] = "ui/notice_banner";
        children(pd).push_back(notices);
        out.push_back(pd);
        Json es = object("EventSystem");
        components(es).push_back(component("EventSystem"));
        out.push_back(es);
        Json ads = Json::object();
        ads["prefab"] = "ui/ads_manager";
        out.push_back(ads);

        Json audio = object("Audio");
        // Builds a child with a single audio source that stays silent until something plays it.
        // The source is the child's first component, which the ambient track below depends on when
        // it turns playOnAwake back on through index 0. An empty clip name leaves the clip key
        // out.
        auto source = [](const std::string& name, const std::string& clip, bool loop, double volume) {
            Json o = object(name);
            Json s = component("AudioSource");
            if (!clip.empty()) s["clip"] = "sounds/" + clip + ".wav";
            s["loop"] = loop;
            s["volume"] = volume;
            s["playOnAwake"] = false;
            components(o).push_back(s);
            return o;
        };
        Json shared = component("AudioSource");
        shared["playOnAwake"] = false;
        components(audio).push_back(shared);
        Json am = component("AudioManager");
        // This path and the two below must match the object's name and the children pushed further
        // down. GameManager refers to /Audio/Mud, /Audio/Splash and /Audio/TreeBreak in the same
        // way.
        am["source"] = "/Audio";
        am["clips"] = Json::array();
        for (const char* c : {"win", "fail", "hydraulic", "coin", "button_click"})
            am["clips"].push_back(std::string("sounds/") + c + ".wav");
        am["sawSource"] = "/Audio/Saw";
        am["logFallSource"] = "/Audio/LogFall";
        components(audio).push_back(am);
        children(audio).push_back(source("Saw", "saw", true, 0.8));
        children(audio).push_back(source("LogFall", "log_fall", false, 1.0));
        children(audio).push_back(source("Mud", "mud", true, 0.7));
        children(audio).push_back(source("Splash", "splash", false, 0.9));
        children(audio).push_back(source("TreeBreak", "tree_break", false, 1.0));
        Json ambient = source("Ambient", "ambient_forest", true, 0.45);
        ambient["components"][0]["playOnAwake"] = true;
        children(audio).push_back(ambient);
        out.push_back(audio);
        return out;
    }

    std::vector<Json> Lighting() { return world::SunAndCycle(); }
    std::vector<Json> WorldEffects() { return world::Objects(layout_, mudTraps_["traps"]); }

    // The chase camera with the camera manager; every vehicle's mounts are listed in order.
    std::vector<Json> CameraRig() {
        Json cam = object("Main Camera");
        cam["tag"] = "MainCamera";
        // The camera is put 8 above the gate and 16 back along z as its place in the scene file.
        // The gate's name has to exist in the layout, or P throws and no scene is written.
        const Place& start = P("base_gate_north");
        cam["position"] = vec(start.position[0].get<double>(), start.position[1].get<double>() + 8,
                              start.position[2].get<double>() - 16);
        Json c = component("Camera");
        c["fieldOfView"] = 55;
        c["nearClipPlane"] = 0.3;
        c["farClipPlane"] = 900;
        c["depthTextureMode"] = "Depth";
        c["cullingMask"] = WorldLayers();
        // One entry for each of 32 layers, addressed by layer number, so the list must keep its
        // full length even though two entries are set.
        Json cull = Json::array();
        for (int i = 0; i < 32; ++i) cull.push_back(0);
        cull[15] = 160;  // props
        cull[11] = 400;  // traffic
        c["layerCullDistances"] = cull;
        components(cam).push_back(c);
        components(cam).push_back(world::CameraDistances());
        Json chase = component("ChaseCamera");
        chase["obstacleMask"] = Json::array({"Default", "Vehicle", "TrafficCar", "Props", "Trees", "TreeCrowns"});
        components(cam).push_back(chase);
        Json orbit = component("OrbitCamera");
        orbit["swingOnStart"] = 40;  // a three-quarter view, plainly not the chase view
        orbit["yMinLimit"] = 15;
        components(cam).push_back(orbit);
        Json mgr = component("CameraManager");
        Json overhead = Json::array(), cab = Json::array(), fourth = Json::array();
        // The three lists are filled in one pass over VehicleOrder, so entry i in each belongs to
        // the same vehicle, and Managers lists the cars in that order too. Leaving a vehicle out
        // of one list would shift the vehicles after it onto their neighbours' mounts.
        for (auto& v : VehicleOrder()) {
            std::string root = "/Vehicles/" + v.objectName;
            overhead.push_back(root + "/CameraMounts/Top");
            cab.push_back(root + "/CameraMounts/Cab");
            // The harvester's fourth view rides on its crane, framing the grab.
            fourth.push_back(root + (v.type == "TimberHarvester" ? "/Crane/CraneCamera" : "/CameraMounts/Fourth"));
        }
        mgr["overheadMounts"] = overhead;
        mgr["cabMounts"] = cab;
        mgr["fourthViewMounts"] = fourth;
        mgr["hiddenFromCab"] = Json::array({"Glass"});  // the driver looks through the windscreen
        components(cam).push_back(mgr);
        components(cam).push_back(component("AudioListener"));
        components(cam).push_back(FogOfWar());  // before the grade, so the fog is graded too
        Json grade = component("ColorGrading");
        grade["saturation"] = 1.1;
        grade["contrast"] = 1.05;
        grade["vignette"] = 0.28;
        components(cam).push_back(grade);
        return {cam, Arrow()};
    }

    // The direction arrow, carried over the player's vehicle (or in front of a
    // camera riding on it), its flat model turned to face the camera. The
    // mission controller pitches it down by 60 degrees; the model is pitched
    // back, so it lies level until the carrier turns it.
    Json Arrow() {
        // The arrow starts switched off, and its tilt sits on the child instead of the carrier, so
        // turning the carrier does not overwrite it. Shaft and head are made without colliders, so
        // the arrow cannot push the vehicle it floats over.
        Json arrow = object("Arrow");
        arrow["active"] = false;
        Json carrier = component("GoalArrow");
        carrier["model"] = "/Arrow/Model";
        components(arrow).push_back(carrier);
        Json model = object("Model");
        model["rotation"] = vec(-60, 0, 0);
        children(model).push_back(shape("Shaft", "box", "world/arrow", vec(0, 0, -0.6), vec(0.42, 0.22, 1.2),
                                        nullptr, false));
        children(model).push_back(shape("Head", "cone", "world/arrow", vec(0, 0, 0.0), vec(1.2, 0.9, 0.24),
                                         vec(90, 0, 0), false));
        children(arrow).push_back(model);
        return arrow;
    }

    // ---- the map ----

    std::vector<Json> World() {
        std::vector<Json> out;
        const Json& t = layout_["terrain"];
        Json terrain = object("Terrain");
        terrain["layer"] = "Terrain";
        terrain["position"] = vec(t["position"]);
        Json tc = component("Terrain");
        tc["terrainData"] = t["data"];
        tc["treeDistance"] = 700;
        components(terrain).push_back(tc);
        components(terrain).push_back(component("TerrainCollider"));
        // The painted trees' trunks, so vehicles run into them; bushes stay soft.
        Json trunks = object("Tree Trunks");
        trunks["layer"] = "Trees";
        // Trunks and crowns use the same component on separate objects because they need separate
        // layers. ChaseCamera's obstacle mask names both layers, and the map's picture camera
        // draws TreeCrowns but leaves Trees out. The prototype names must match those of the trees
        // planted in the terrain.
        Json tc2 = component("TreeColliders");
        tc2["trunks"] = Json::array({{{"prototype", "tree:pine"}, {"radius", 0.3}, {"height", 8}},
                                     {{"prototype", "tree:spruce"}, {"radius", 0.32}, {"height", 8}},
                                     {{"prototype", "tree:birch"}, {"radius", 0.22}, {"height", 6}}});
        components(trunks).push_back(tc2);
        children(terrain).push_back(trunks);
        // Their crowns, which nothing collides with: the chase camera keeps out of them.
        Json crowns = object("Tree Crowns");
        crowns["layer"] = "TreeCrowns";
        Json cc = component("TreeColliders");
        cc["trunks"] = Json::array({{{"prototype", "tree:pine"}, {"radius", 2.1}, {"height", 9.5}, {"base", 2.2}},
                                    {{"prototype", "tree:spruce"}, {"radius", 1.9}, {"height", 10}, {"base", 1.4}},
                                    {{"prototype", "tree:birch"}, {"radius", 1.9}, {"height", 4.6}, {"base", 4.2}}});
        components(crowns).push_back(cc);
        children(terrain).push_back(crowns);
        out.push_back(terrain);

        const Json& lake = layout_["lake"];
        // The scale is a diameter, so the radius is doubled, and the extra 40 carries the water 20
        // m past the lake's radius on each side. A radius of 50 gives a disc 140 across. Without
        // the margin a shore that is not a perfect circle could show the disc's edge.
        double r = lake["radius"].get<double>() * 2.0 + 40.0;
        // The centre is lowered by 0.01 because the primitive is 2 tall: scaled by 0.01 it reaches
        // 0.01 above its centre, which puts the top face exactly at the layout's water level. It
        // is not solid, so vehicles drive into the water and not onto it.
        Json water = shape("Lake", "cylinder", "world/water",
                           vec(lake["centre"][0].get<double>(), lake["waterLevel"].get<double>() - 0.01,
                               lake["centre"][2].get<double>()),
                           vec(r, 0.01, r), nullptr, false);
        water["layer"] = "Water";
        out.push_back(water);

        // Marks the player's place on the map, kept high above the vehicle.
        Json mark = object("PlayerMark");
        // The x and z here are mere starting values; GameManager receives the object by its path
        // as playerMark.
        mark["position"] = vec(0, 60, 0);
        out.push_back(mark);
        return out;
    }

    // Simple low-poly buildings from the layout's boxes.
    std::vector<Json> Buildings() {
        // The building's name picks its model, and a name without a branch of its own becomes an
        // office or hut. Parts are placed in the building's own frame, with the origin on the
        // ground at its centre, y up and the doors on the +z side, so the yaw turns the whole
        // building at once.
        Json root = object("Buildings");
        root["layer"] = "Props";
        for (auto& b : layout_["buildings"]) {
            std::string name = b["name"];
            double w = b["size"][0], h = b["size"][1], d = b["size"][2];
            Json o = object(name);
            place(o, b["centre"], b.value("yaw", 0.0));
            // The reference points into o, and the box helper appends through it. o must therefore
            // stay in place until its parts are in, and it is copied into the root after the last
            // branch.
            Json& kids = children(o);
            auto box = [&](const std::string& n, const std::string& mat, double x, double y, double z, double sx,
                           double sy, double sz, bool solid = true) {
                kids.push_back(shape(n, "box", mat, vec(x, y, z), vec(sx, sy, sz), nullptr, solid));
            };
            if (name == "garage" || name == "repair_shed") {
                std::string wall = name == "garage" ? "world/metal_wall" : "world/repair_blue";
                // Wall boxes are placed by their centres, so a wall 0.4 thick is moved in by 0.2
                // to keep its outer face flush with the building's size.
                box("Back", wall, 0, h / 2, -d / 2 + 0.2, w, h, 0.4);
                box("Left", wall, -w / 2 + 0.2, h / 2, 0, 0.4, h, d);
                box("Right", wall, w / 2 - 0.2, h / 2, 0, 0.4, h, d);
                // The front is divided into equal bays with one more pillar than there are bays:
                // the garage gets four bays and five pillars, the repair shed one bay and two
                // pillars.
                int bays = name == "garage" ? 4 : 1;
                double bay = w / bays;
                for (int i = 0; i <= bays; ++i)
                    box("Pillar" + std::to_string(i), wall, -w / 2 + i * bay, h / 2, d / 2 - 0.3, 0.6, h, 0.6);
                // The lintel is 1.6 high and centred 0.8 below the wall's top, so its underside is
                // at h - 1.6. The doors below hang from that height.
                box("Lintel", wall, 0, h - 0.8, d / 2 - 0.3, w, 1.6, 0.6);
                // Roller doors, half open on the garage, so the bays read as bays.
                for (int i = 0; i < bays; ++i) {
                    double open = name == "garage" ? 0.45 : 0.0;
                    // A door shrinks from below and its top stays at the lintel. With a wall 6
                    // high, the garage's door is (6 - 1.6) * 0.55 = 2.42 high and centred at 4.4 -
                    // 1.21 = 3.19. Doors have no collider, so even the repair shed's closed one
                    // does not stop a vehicle.
                    double doorH = (h - 1.6) * (1 - open);
                    box("Door" + std::to_string(i), "world/door", -w / 2 + (i + 0.5) * bay, h - 1.6 - doorH / 2,
                        d / 2 - 0.35, bay - 0.6, doorH, 0.1, false);
                }
                box("Roof", name == "garage" ? "world/roof_red" : "world/roof_dark", 0, h + 0.3, 0, w + 1.2, 0.6,
                    d + 1.2);
                box("Floor", "world/concrete", 0, 0.05, 0, w, 0.1, d, false);
                box("Sign", "world/sign_green", 0, h + 1.4, d / 2, std::min(w * 0.5, 14.0), 1.6, 0.3, false);
                // The board is 0.3 thick around d / 2, so its face is at d / 2 + 0.15. The text
                // goes 0.05 in front of that, which keeps the two surfaces from flickering through
                // each other.
                kids.push_back(Label(name == "garage" ? "TAIGA HAUL GARAGE" : "REPAIR", vec(0, h + 1.4, d / 2 + 0.2),
                                     name == "garage" ? 0.16 : 0.12));
            } else if (name == "fuel_pumps") {
                for (int i = 0; i < 2; ++i) {
                    // The factor i - 0.5 gives -0.5 and 0.5, which puts the two pumps at equal
                    // distances on either side of the island's middle.
                    double z = (i - 0.5) * d * 0.55;
                    box("Pump" + std::to_string(i), "world/fuel_red", 0, 1.0, z, 1.0, 2.0, 1.4);
                    box("Display" + std::to_string(i), "world/white_paint", 0, 1.6, z, 1.05, 0.5, 1.0, false);
                }
                box("Island", "world/concrete", 0, 0.1, 0, w, 0.2, d);
                // The canopy over the station.
                for (int i = 0; i < 4; ++i)
                    box("Post" + std::to_string(i), "world/white_paint", (i % 2 ? 5.5 : -5.5), 3.0, (i / 2 ? 6.5 : -6.5),
                        0.4, 6.0, 0.4);
                box("Canopy", "world/white_paint", 0, 6.2, 0, 11.0, 0.4, 13.0, false);
                box("Fascia", "world/fuel_red", 0, 6.2, 0, 11.4, 0.8, 13.4, false);
            } else if (name == "sawmill_shed") {
                // The index is split in two: i % 2 picks the side and i / 2, a whole-number
                // division, the row. The rows fall at -d / 2 + 1, at 0 and at d / 2 - 1, so the
                // posts stand a metre in from the ends.
                for (int i = 0; i < 6; ++i)
                    box("Post" + std::to_string(i), "world/planks_dark", (i % 2 ? w / 2 - 0.5 : -w / 2 + 0.5), h / 2,
                        -d / 2 + 1 + (i / 2) * (d - 2) / 2, 0.6, h, 0.6);
                box("Roof", "world/roof_dark", 0, h + 0.3, 0, w + 2, 0.5, d + 2, false);
                box("Saw bench", "vehicles/steel", 0, 0.8, 0, 3, 1.6, d * 0.7);
                box("Blade housing", "world/fuel_red", 0, 2.0, 0, 2, 1.4, 2);
                for (int i = 0; i < 4; ++i)
                    kids.push_back(shape("Plank stack " + std::to_string(i), "box", "world/planks",
                                         vec(w / 2 - 4, 0.6 + i * 0.6, -d / 2 + 6 + i * 9), vec(5, 0.5, 7), nullptr,
                                         true));
            } else if (name == "log_deck") {
                box("Deck", "world/planks_dark", 0, h / 2, 0, w, h, d);
                // A log is 0.9 across, so its centre is 0.45 above the deck's top and it lies on
                // the surface. The logs are drawn without colliders, since the solid deck beneath
                // already blocks vehicles.
                for (int i = 0; i < 5; ++i) {
                    Json log = shape("Log " + std::to_string(i), "cylinder", "demo/log",
                                     vec(-w / 2 + 3 + i * 3.5, h + 0.45, 0), vec(0.9, d * 0.45, 0.9), vec(90, 0, 0),
                                     false);
                    kids.push_back(log);
                }
            } else {  // offices and huts
                // The fallback for names not handled above. Door and window are thin panels
                // centred 0.05 in front of the wall, so their back faces meet it and their fronts
                // stand out. They have no colliders, because the walls box is solid already.
                box("Walls", "world/planks", 0, h / 2, 0, w, h, d);
                box("Roof", "world/roof_red", 0, h + 0.4, 0, w + 1, 0.8, d + 1, false);
                box("Door", "world/door", 0, 1.1, d / 2 + 0.05, 1.2, 2.2, 0.1, false);
                box("Window", "world/window", w / 4, 2.0, d / 2 + 0.05, 1.6, 1.0, 0.1, false);
            }
            children(root).push_back(o);
        }
        // Station signs, so a player sees at once where to refuel and repair.
        for (auto& [key, mat, label] : {std::tuple<const char*, const char*, const char*>{"fuelStation", "world/fuel_red", "Fuel"},
                                        {"repairStation", "world/repair_blue", "Repair"}}) {
            const Json& s = layout_["base"][key];
            Json sign = object(std::string(label) + " Sign");
            // The sign takes the station's centre but not its yaw, so the offset of -6, 6.5 below
            // is measured along the world's axes.
            place(sign, s["centre"], 0);
            Json& k = children(sign);
            // On the yard's side of the station: the base lane runs along its other side.
            k.push_back(shape("Pole", "box", "vehicles/steel", vec(-6, 2.5, 6.5), vec(0.3, 5, 0.3), nullptr, true));
            k.push_back(shape("Board", "box", mat, vec(-6, 5.2, 6.5), vec(3.2, 1.6, 0.3), nullptr, false));
            k.push_back(Label(std::string(label) == "Fuel" ? "FUEL" : "REPAIR", vec(-6, 5.2, 6.7), 0.12));
            children(root).push_back(sign);
        }
        return {root};
    }

    // White text on a sign; faces -Z unless turned.
    static Json Label(const std::string& text, Json position, double size, double yaw = 0) {
        Json o = object("Label");
        o["position"] = position;
        // The given yaw is added to a half turn, so the default of 0 writes 180. Callers set the
        // label just off the +z face of its board, and a label for the other face would need a yaw
        // of 180.
        o["rotation"] = vec(0, yaw + 180, 0);
        Json tm = component("TextMesh");
        tm["text"] = text;
        tm["characterSize"] = size;
        tm["fontSize"] = 48;
        tm["anchor"] = "MiddleCenter";
        tm["color"] = Json::array({1, 1, 1, 1});
        components(o).push_back(tm);
        return o;
    }

    // The log pile beside a landing: separate forest logs a crane can take,
    // more than any mission asks for, stacked on two skids.
    static constexpr int PileRows[] = {5, 4, 3};
    static Json LogPile(const Json& pile) {
        Json logs = object("Log Pile");
        // The pile is its own object at the landing's pad, with the logs as children in its frame,
        // so the pad's yaw turns the whole stack. Forests must append the pile after the trees,
        // because the forest's component treats the last child as the pile.
        place(logs, pile["centre"], pile.value("yaw", 0.0));
        // As long as a truck's bed, whatever room the pad leaves.
        double len = std::min(pile["size"][2].get<double>(), 5.0);
        // Skids well clear of the pad's ground, which the terrain's cells leave a little uneven.
        const double d = 0.44, skid = 0.5;
        for (double z : {-len / 3, len / 3})
            children(logs).push_back(shape(z < 0 ? "Skid 1" : "Skid 2", "box", "demo/log", vec(0, skid / 2, z),
                                           vec(3.4, skid, 0.3)));
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < PileRows[row]; ++k) {
                // A row is centred on x = 0 with logs 0.48 apart. Five logs run from -0.96 to 0.96
                // and four from -0.72 to 0.72, so the logs of an upper row lie over the gaps of
                // the row below.
                double x = (k - (PileRows[row] - 1) / 2.0) * (d + 0.04);
                // Rows rise by 0.87 of a diameter, close to the 0.866 of round logs resting in the
                // gaps of the row beneath. The lowest row is centred at 0.5 + 0.22 + 0.01 = 0.73,
                // a centimetre clear of the skids, so it settles without starting inside them.
                Json log = LogBody("Log " + std::to_string(row) + "." + std::to_string(k), "Tree",
                                   vec(x, skid + d / 2 + 0.01 + row * d * 0.87, 0), d, len, 250);
                components(log).push_back(component("LogDestroy"));
                children(logs).push_back(log);
            }
        return logs;
    }

    // Standing trees at the forest landings (the harvester's), and the log piles.
    std::vector<Json> Forests() {
        Json root = object("Forests");
        // The templates and the felled-log container are created once and shared by the forests.
        // Each forest's component refers to them by path, so their names and their place under
        // Forests are fixed by those strings.
        children(root).push_back(FellingTemplates());
        Json felled = object("Felled Logs");  // where the logs a grab lets go of lie
        children(root).push_back(felled);
        for (auto& f : layout_["forests"]) {
            Json forest = object(f["name"].get<std::string>());
            // Every tree but the container's last child (the log pile) gets its log and rope zone.
            Json zones = component("ForestLogZones");
            zones["treesContainer"] = "/Forests/Felled Logs";
            zones["log"] = "/Forests/Templates/Log";
            zones["treeRopeZone"] = "/Forests/Templates/TreeRopeZone";
            components(forest).push_back(zones);
            int i = 0;
            for (auto& t : f["trees"]) {
                Json tree = object("Tree " + std::to_string(++i));
                place(tree, t["position"], t.value("yaw", 0.0));
                double hs = t.value("heightScale", 1.0);
                // The scale is uniform, so a taller tree is thicker as well, and the child
                // collider grows along with the model. TreeMark receives the same factor to undo
                // it for the height of the band.
                tree["scale"] = vec(hs, hs, hs);
                Json model = object("Model");
                model["layer"] = "Trees";
                Json mf = component("MeshFilter");
                mf["mesh"] = t.value("prototype", std::string("tree:pine"));
                Json mr = component("MeshRenderer");
                mr["materials"] = Json::array({"materials/Tree.json"});
                Json col = component("CapsuleCollider");
                col["radius"] = 0.35;
                col["height"] = 14;
                col["center"] = vec(0, 7, 0);
                components(model).push_back(mf);
                components(model).push_back(mr);
                components(model).push_back(col);
                children(tree).push_back(model);
                children(tree).push_back(TreeMark(hs));
                children(forest).push_back(tree);
            }
            // This has to stay the last child pushed into the forest. A tree added after it would
            // be taken for the pile and go without a log, and the pile would be handled as a tree.
            children(forest).push_back(LogPile(f["logPile"]));
            children(root).push_back(forest);
        }
        children(root).push_back(LandingProps());
        return {root};
    }

    // The log each standing tree yields (its trunk, along its Z, which the
    // forest turns upright; hidden until sawn) and the winch's rope zone.
    static Json FellingTemplates() {
        // The container is inactive, so the templates themselves do not appear or collide in the
        // scene; they serve as sources for the forests' components.
        Json templates = object("Templates");
        templates["active"] = false;
        Json log = object("Log");
        log["tag"] = "Tree";
        log["layer"] = "Trees";
        Json cap = component("CapsuleCollider");
        cap["radius"] = 0.22;
        cap["height"] = 6;
        // Direction 2 is the z axis. With a height of 6 and the centre at z = 3 the capsule runs
        // from 0 to 6, so the log's origin is at its foot and it can be turned upright about that
        // point. The drawn trunk below covers the same length, its y scale of 3 doubled by the
        // primitive.
        cap["direction"] = 2;
        cap["center"] = vec(0, 0, 3);
        components(log).push_back(cap);
        Json trunk = shape("Trunk", "cylinder", "demo/log", vec(0, 0, 3), vec(0.44, 3, 0.44), vec(90, 0, 0), false);
        // Index 1 is the mesh renderer, as shape pushes the filter first and the renderer after
        // it. Just the drawing is switched off, while the object stays in place for the component
        // that shows it.
        trunk["components"][1]["enabled"] = false;
        children(log).push_back(trunk);
        children(templates).push_back(log);
        Json rope = object("TreeRopeZone");
        rope["layer"] = "Ignore Raycast";
        Json zone = trigger("SphereCollider", 1.2);
        zone["center"] = vec(0, 0, 1.5);
        components(rope).push_back(zone);
        children(templates).push_back(rope);
        return templates;
    }

    // The orange band on a tree the harvester may fell, at the height of the grab.
    static Json TreeMark(double heightScale) {
        // The height is divided by the tree's scale because the mark is a child of the scaled
        // tree. With a scale of 1.25 the local height is 1.28, and 1.28 * 1.25 comes back to 1.6 m
        // above the ground.
        Json mark = shape("Mark", "cylinder", "world/tree_mark", vec(0, 1.6 / heightScale, 0), vec(0.78, 0.06, 0.78),
                          nullptr, false);
        mark["layer"] = "Ignore Raycast";
        components(mark).push_back(trigger("BoxCollider", vec(1.2, 2.0, 1.2)));
        components(mark).push_back(component("HighlightTree"));
        return mark;
    }

    // Fences, crates and sign posts beside the landings, knocked away by a vehicle's breaker.
    Json LandingProps() {
        Json root = object("Landing Props");
        root["layer"] = "Props";
        for (auto& f : layout_["forests"]) {
            const Json& landing = f["landing"];
            const Json& at = landing["position"];
            double yaw = landing.value("yaw", 0.0) * M_PI / 180.0;
            // Across the road from the stand, 7 m out.
            double ax = std::sin(yaw), az = std::cos(yaw);  // along the road
            double sx = az, sz = -ax;                        // across it
            // A forest's centre has two numbers, x and z, while a landing's position has three.
            // That is why index 1 is compared with index 2 here.
            double fx = f["centre"][0].get<double>() - at[0].get<double>(),
                   fz = f["centre"][1].get<double>() - at[2].get<double>();
            // The dot product is positive when the across direction points at the forest, and the
            // direction is then reversed. With a yaw of 0 it starts as +x; for a forest 20 m away
            // on +x it becomes -x, so the props stand on the far side of the road.
            if (sx * fx + sz * fz > 0) sx = -sx, sz = -sz;
            // Gives a point a number of metres along the road and out from it, measured from the
            // landing. It is sunk by 0.05 so that the props do not show a gap beneath them on
            // slightly uneven ground.
            auto spot = [&](double along, double out) {
                return vec(at[0].get<double>() + ax * along + sx * out, at[1].get<double>() - 0.05,
                           at[2].get<double>() + az * along + sz * out);
            };
            double deg = landing.value("yaw", 0.0);
            Json set = object(f["name"].get<std::string>() + " props");
            // Takes its object by value and finishes it before copying it into the set. The
            // colliders are put on the props beforehand. The force differs by kind: 900 for a
            // fence, 500 for a crate and 300 for a sign post.
            auto prop = [&](Json o, double force) {
                o["layer"] = "Props";
                Json b = component("BreakableObject");
                b["destrucitonForce"] = force;
                components(o).push_back(b);
                children(set).push_back(o);
            };
            for (int k = 0; k < 3; ++k) {
                Json fence = object("Fence " + std::to_string(k + 1));
                // Fences stand at -6, -3.8 and -1.6 along the road. With rails 2.1 long this
                // leaves 0.1 between neighbours, so their colliders do not touch at the start and
                // one can be knocked away without the next.
                fence["position"] = spot(-6 + 2.2 * k, 7);
                fence["rotation"] = vec(0, deg, 0);
                children(fence).push_back(shape("Rail", "box", "world/planks", vec(0, 0.9, 0), vec(0.08, 0.14, 2.1), nullptr, false));
                children(fence).push_back(shape("Rail 2", "box", "world/planks", vec(0, 0.5, 0), vec(0.08, 0.14, 2.1), nullptr, false));
                children(fence).push_back(shape("Post", "box", "world/planks_dark", vec(0, 0.55, 1.0), vec(0.12, 1.1, 0.12), nullptr, false));
                Json box = component("BoxCollider");
                box["size"] = vec(0.2, 1.1, 2.1);
                box["center"] = vec(0, 0.55, 0);
                components(fence).push_back(box);
                prop(fence, 900);
            }
            for (int k = 0; k < 2; ++k) {
                Json crate = shape("Crate " + std::to_string(k + 1), "box", "demo/crate", spot(2.5 + 1.3 * k, 7.5 + 0.2 * k),
                                   vec(1, 1, 1), vec(0, deg + 17 * k, 0));
                // A crate's origin is its centre, so half its height of 1 m is added to the ground
                // height from spot. The fences and the sign have their origin on the ground and
                // need no such step.
                crate["position"][1] = crate["position"][1].get<double>() + 0.5;
                prop(crate, 500);
            }
            Json sign = object("Sign Post");
            sign["position"] = spot(6, 6.5);
            sign["rotation"] = vec(0, deg + 90, 0);
            // The sign's pole and board are drawn without colliders. The single box on the parent
            // stands for the pole, so a vehicle hits one simple body.
            children(sign).push_back(shape("Pole", "box", "world/planks_dark", vec(0, 1.1, 0), vec(0.12, 2.2, 0.12), nullptr, false));
            children(sign).push_back(shape("Board", "box", "world/sign_green", vec(0, 2.0, 0.1), vec(1.2, 0.6, 0.06), nullptr, false));
            Json box = component("BoxCollider");
            box["size"] = vec(0.3, 2.4, 0.3);
            box["center"] = vec(0, 1.2, 0);
            components(sign).push_back(box);
            prop(sign, 300);
            children(root).push_back(set);
        }
        return root;
    }

    // The fence round the map, built by its component from the layout's posts,
    // and the safety net that brings back a vehicle that falls out of the world.
    std::vector<Json> Border() {
        Json border = object("Border");
        border["layer"] = "Props";
        Json fence = component("BorderFence");
        // The posts are copied as points in the layout's order, which is the order the fence
        // component receives them in.
        fence["posts"] = Json::array();
        for (auto& p : layout_["border"]) fence["posts"].push_back(vec(p));
        fence["postMaterial"] = "materials/world/fuel_red.json";
        fence["railMaterial"] = "materials/world/white_paint.json";
        components(border).push_back(fence);
        components(border).push_back(component("FallOutReset"));
        return {border};
    }

    // Mud and snow on the roads' bad stretches, and the reset points.
    std::vector<Json> Zones() {
        std::vector<Json> out;
        // Mud and snow zones share one shape, a trigger box of the zone's size on the Dirt layer,
        // and differ in the component that reacts. With hasDrivingZones_ false the boxes would
        // still be written, but without that component. MudTraps lays boxes of its own over some
        // of these zones.
        auto zoneSet = [&](const char* key, const char* name, const char* type) {
            Json root = object(name);
            for (auto& z : layout_[key]) {
                Json o = object(z["name"].get<std::string>());
                o["layer"] = "Dirt";
                place(o, z["centre"], z.value("yaw", 0.0));
                components(o).push_back(trigger("BoxCollider", vec(z["size"])));
                if (hasDrivingZones_) components(o).push_back(component(type));
                children(root).push_back(o);
            }
            out.push_back(root);
        };
        zoneSet("mudZones", "Mud Zones", "DirtTrigger");
        zoneSet("snowZones", "Snow Zones", "SnowTrigger");

        // The fuel and repair points: a vehicle standing inside is offered the service.
        for (auto& [key, name, stat] : {std::tuple<const char*, const char*, const char*>{"fuelStation", "Fuel Station", "Fuel"},
                                        {"repairStation", "Repair Station", "Breaking"}}) {
            const Json& st = layout_["base"][key];
            Json o = object(name);
            o["layer"] = "Ignore Raycast";
            place(o, st["centre"], st.value("yaw", 0.0));
            // The layout's height for the station is replaced by 6 m. Together with a centre at 3
            // the box runs from the ground to 6 m up, so tall vehicles are inside it as well.
            Json size = vec(st["size"][0].get<double>(), 6.0, st["size"][2].get<double>());
            Json box = trigger("BoxCollider", size);
            box["center"] = vec(0, 3, 0);
            components(o).push_back(box);
            Json rs = component("RefillStat");
            // The refill component is the same for both stations, and this string tells it which
            // of the vehicle's values to restore. The colour and the sign below are chosen from
            // the same string.
            rs["carStat"] = stat;
            components(o).push_back(rs);
            // A square pad in the station's colour (round rings are the task givers') and a sign over it.
            bool fuel = std::string(stat) == "Fuel";
            std::string colour = fuel ? "fuel" : "repair";
            Json pad = Json::object();
            pad["prefab"] = "tasks/station_pad";
            pad["name"] = "Marker";
            // Overrides are keyed by the child inside the prefab and then by "Component.field".
            // The doubled braces matter: a list of name and value pairs becomes an object, while a
            // single pair in one set of braces would become an array of two.
            pad["set"] = {{"Ring", {{"MeshRenderer.materials", Json::array({"materials/tasks/" + colour + "_ring.json"})}}},
                          {"Wall", {{"MeshRenderer.materials", Json::array({"materials/tasks/" + colour + "_wall.json"})}}}};
            children(o).push_back(pad);
            Json sign = Json::object();
            sign["prefab"] = fuel ? "tasks/fuel_sign" : "tasks/repair_sign";
            sign["name"] = "Sign";
            if (fuel) sign["position"] = vec(-2, 0, 0);  // a step away from the pumps' canopy
            children(o).push_back(sign);
            out.push_back(o);
        }

        // The order of the layout is kept, and MapRig counts on it when it skips the first two
        // points. A new point belongs at the end of the layout's list, not before those two.
        Json resets = object("Reset Points");
        for (auto& p : layout_["resetPoints"]) {
            Json o = object(p["name"].get<std::string>());
            place(o, p["position"], p.value("yaw", 0.0));
            children(resets).push_back(o);
        }
        out.push_back(resets);
        return out;
    }

    // The road graph and everything that moves along it.
    std::vector<Json> Roads() { return TrafficObjects(layout_); }

    // ---- vehicles ----

    struct VehicleSpec {
        // The type is the key that the tables and the branches here test, the prefab is what gets
        // instantiated, and objectName is the name in the scene from which the "/Vehicles/..."
        // paths are made.
        std::string type, prefab, objectName;
    };
    static const std::vector<VehicleSpec>& VehicleOrder() {
        // The vehicle table's four first, in table order (the save pairs them by index).
        static const std::vector<VehicleSpec> v = {
            {"LoggingTruck", "game/vehicles/logging_truck", "PlayerLoggingTruck"},
            {"LoggingTractor", "game/vehicles/logging_tractor", "PlayerLoggingTrucktor"},
            {"MAZLoggingTruck", "game/vehicles/maz_logging_truck", "PlayerMAZLoggingTruck"},
            {"Kirovets", "game/vehicles/kirovets", "PlayerKirovets"},
            {"TimberHarvester", "game/vehicles/timber_harvester", "PlayerTimberHarvester"},
            {"TowTruck", "game/vehicles/tow_truck", "PlayerTowTruck"},
            {"UAZ", "game/vehicles/uaz", "PlayerUAZ"},
            {"KRAZ", "game/vehicles/kraz", "PlayerKRAZ"},
            {"FuelTruck", "game/vehicles/fuel_truck", "PlayerFuelTruck"},
        };
        // The table is built once and handed out by reference. The order is shared by the camera
        // mounts, the car list and the load containers, so a new vehicle should go at the end. The
        // object names also serve as keys in hud_links.json, so a change of spelling must be made
        // in both places.
        return v;
    }

    std::vector<Json> Vehicles() {
        Json root = object("Vehicles");
        const Json& parking = layout_["base"]["parking"];
        size_t slot = 0;
        for (auto& v : VehicleOrder()) {
            Json o = Json::object();
            o["prefab"] = v.prefab;
            o["name"] = v.objectName;
            if (v.type == "Kirovets") {
                // The tractor with its trailers is long: it waits along the yard's east side.
                o["position"] = vec(36, parking[0]["position"][1].get<double>() + 0.3, -405);
            } else {
                // The slot advances only in this branch, so the Kirovets does not use up a parking
                // space. When there are more vehicles than spaces, the index stops at the last
                // space and does not run past the list. The extra 0.3 of height drops a vehicle
                // onto its wheels instead of starting it in the ground.
                const Json& p = parking[std::min(slot++, parking.size() - 1)];
                o["position"] = vec(p["position"][0].get<double>(), p["position"][1].get<double>() + 0.3,
                                    p["position"][2].get<double>());
                if (p.value("yaw", 0.0) != 0) o["rotation"] = vec(0, p["yaw"].get<double>(), 0);
            }
            AddLoads(o, v);
            if (v.type == "LoggingTruck") CraneLevers(o);
            // This replaces the whole set of overrides, which works because the tow truck has no
            // beds and AddLoads wrote none for it. It must come before the links below, as those
            // are merged in field by field and would otherwise be lost.
            if (v.type == "TowTruck") o["set"] = TowTruckLinks();
            // Links from the table are added last, so a field named there wins over the same field
            // set above. A vehicle without an entry is left as it is.
            if (links_.contains("Vehicles") && links_["Vehicles"].contains(v.objectName))
                for (auto& [child, fields] : links_["Vehicles"][v.objectName].items())
                    for (auto& [field, value] : fields.items()) o["set"][child][field] = value;
            children(root).push_back(o);
        }
        return {root};
    }

    // The logging truck's crane is worked from the HUD's crane set.
    static void CraneLevers(Json& o) {
        // The paths lead into the HUD prefab, which Hud places under the name "HUD". Writing
        // through a reference adds these fields to the overrides that AddLoads may have made,
        // without replacing them.
        const std::string set = "/HUD/Driving/LoggingTruckCrane/";
        Json& c = o["set"][""];
        c["LoggingTruckManipulator.unit1Scroll"] = set + "BoomLever";
        c["LoggingTruckManipulator.unit2Scroll"] = set + "StickLever";
        c["LoggingTruckManipulator.unit4Scroll"] = set + "GrabLever";
        c["LoggingTruckManipulator.rotateJoystick"] = set + "HeadStick";
    }

    // ---- log loads ----

    // A load bed: where on the vehicle (a child path, "" for the root), the
    // load's middle along z, the logs' length (clear of the headboard), the
    // bunks' top and the half width between the stakes.
    struct Bed {
        // The values are measured in the frame of the object that at names, so the same numbers
        // serve both trailers of the Kirovets. The fields from lashed on have defaults, and a bed
        // overrides them by position, which means a new field is best added at the end.
        std::string at;
        double z, length, y, halfWidth;
        bool lashed = false;  // logs held fast: a bed too short to keep loose logs on a climb
        // How far the load volume reaches past the logs' ends. A trailer's
        // stops short of the next trailer's logs, even with the train bent
        // to its hitch's stop: a log in two volumes would ride the wrong one.
        double ends = 1.2;
        double diameter = 0.48, logMass = 350;
    };
    static std::vector<Bed> Beds(const std::string& type) {
        if (type == "LoggingTruck") return {{"", -2.45, 4.6, 1.46, 1.08}};
        if (type == "MAZLoggingTruck") return {{"", -1.2, 6.0, 1.41, 1.1}};
        if (type == "LoggingTractor") return {{"", -3.1, 3.6, 1.51, 0.98, true}};
        if (type == "Kirovets")
            // Thinner logs: the loaded train still climbs the pass's snow.
            return {{"Trailer1", -0.65, 5.2, 1.31, 1.03, false, 0.3, 0.44, 220},
                    {"Trailer2", -0.65, 5.2, 1.31, 1.03, false, 0.3, 0.44, 220}};
        // An empty list says that the vehicle carries no logs, and AddLoads then leaves it
        // untouched. The Kirovets is the one type with two beds, and AddLoads relies on finding
        // both.
        return {};
    }
    static std::string BedPath(const VehicleSpec& v, const Bed& b) {
        // Gives, for example, "/Vehicles/PlayerKirovets/Trailer1", or just the vehicle's path when
        // the bed is on the vehicle itself. The separating slash is left out in the second case,
        // since a trailing one would double up with the "/Logs" that callers append.
        return "/Vehicles/" + v.objectName + (b.at.empty() ? "" : "/" + b.at);
    }

    // A log body: a box along z (logs stack and rest on bunks without rolling
    // off at a breath), with the round log drawn as a child.
    static Json LogBody(const std::string& name, const std::string& tag, Json position, double diameter,
                        double length, double mass) {
        // Used for the landing piles, the trucks' loads and a broken truck's load, which then
        // change the result. The body is the first component and the collider the second, and
        // LogLoad depends on that order.
        Json log = object(name);
        log["tag"] = tag;
        log["layer"] = "Cargo";
        log["position"] = position;
        Json rb = component("Rigidbody");
        rb["mass"] = mass;
        rb["angularDrag"] = 0.5;
        rb["collisionDetectionMode"] = "ContinuousDynamic";  // a log knocked hard does not pass through the ground
        Json col = component("BoxCollider");
        // The box is 0.92 of the log's diameter, so its flat sides lie a little inside the drawn
        // round log. For a log 0.48 across that is about 0.44.
        col["size"] = vec(diameter * 0.92, diameter * 0.92, length);
        // Bark on steel bunks holds: the greater friction of the two.
        col["material"] = {{"dynamicFriction", 0.9}, {"staticFriction", 0.9}, {"frictionCombine", "Maximum"}};
        components(log).push_back(rb);
        components(log).push_back(col);
        children(log).push_back(shape("Mesh", "cylinder", "demo/log", vec(0, 0, 0), vec(diameter, length / 2, diameter),
                                      vec(90, 0, 0), false));
        return log;
    }

    // The logs a truck carries in delivery tasks, lying on its bunks between
    // the stakes, held there by them and by friction: switched on by the
    // mission controller for those tasks only. The volume round them rides
    // them along with the bed and loses the delivery when one leaves it.
    static Json LogLoad(const VehicleSpec& v, const Bed& b) {
        Json logs = object("Logs");
        logs["active"] = false;
        logs["layer"] = "Trigger";
        // The container's origin is at the top of the bunks in the middle of the load, so the
        // heights of the logs and of the volume are counted from the bunks.
        logs["position"] = vec(0, b.y, b.z);
        // Round the load, well clear of the stakes and the ends: a log that
        // leaves it has left the bed, not shifted on it.
        Json box = trigger("BoxCollider", vec(2 * b.halfWidth + 1.0, 3.0, b.length + 2 * b.ends));
        box["center"] = vec(0, 1.2, 0);
        components(logs).push_back(box);
        components(logs).push_back(component("LogTrigger"));
        components(logs).push_back(component("CargoCollider"));
        const double d = b.diameter;
        int i = 0;
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 3 - row; ++k) {
                // The lower row has three logs and the upper two, each centred on the bed. With
                // logs 0.48 across the spacing is 0.54, so the lower ones lie at -0.54, 0 and 0.54
                // and the upper ones at -0.27 and 0.27, over the gaps.
                double x = (k - (2 - row) / 2.0) * (d + 0.06);
                std::string name = "Log " + std::to_string(++i);
                Json log = LogBody(name, "Cargo", vec(x, d / 2 + 0.01 + row * d * 0.85, 0), d, b.length, b.logMass);
                // Held by friction as a real load is: it does not creep back on a long drive.
                log["components"][0]["frictionAnchors"] = true;
                components(log).push_back(component("Log"));
                if (b.lashed) {
                    // Without a body of its own the log's collider belongs to the vehicle and
                    // cannot slide off. Such a log also goes without LoggingTruckLog, which is
                    // given the path of a log that has a body.
                    log["components"].erase(0);  // part of the vehicle's body
                } else {
                    Json settle = component("LoggingTruckLog");
                    settle["rigid"] = BedPath(v, b) + "/Logs/" + name;
                    components(log).push_back(settle);
                }
                children(logs).push_back(log);
            }
        return logs;
    }
    static std::vector<std::string> LoadLogPaths(const VehicleSpec& v, const Bed& b) {
        std::vector<std::string> out;
        // The five names match the 3 + 2 logs that LogLoad numbers from 1. A change in the number
        // of logs there has to be made here as well, or the paths would miss logs or name some
        // that do not exist.
        for (int i = 1; i <= 5; ++i) out.push_back(BedPath(v, b) + "/Logs/Log " + std::to_string(i));
        return out;
    }

    // The cart a crane loads: the bed between the stakes, up to their tops.
    static Json Cart(const Bed& b) {
        // Tighter than the load volume: exactly the bed's width and length, from the bunks up to
        // 1.3. A log being swung in beside the stakes is therefore not yet inside, while a load
        // already riding may shift without leaving its own larger volume.
        Json cart = object("Cart");
        cart["layer"] = "Trigger";
        cart["position"] = vec(0, b.y, b.z);
        Json box = trigger("BoxCollider", vec(2 * b.halfWidth, 1.3, b.length));
        box["center"] = vec(0, 0.65, 0);
        components(cart).push_back(box);
        Json counter = component("LogsLoadTrigger");
        counter["fallSound"] = "sounds/log_fall.wav";
        components(cart).push_back(counter);
        return cart;
    }

    // A vehicle's beds: the loads and carts in place, and the free-ride preset logs.
    void AddLoads(Json& o, const VehicleSpec& v) {
        std::vector<Bed> beds = Beds(v.type);
        if (beds.empty()) return;
        for (auto& b : beds) {
            // A bed on the vehicle itself takes its objects as ordinary children. A bed on a
            // trailer lies inside the prefab, so the objects go under "add", keyed by the path of
            // the prefab child that is to receive them.
            if (b.at.empty()) {
                children(o).push_back(LogLoad(v, b));
                children(o).push_back(Cart(b));
            } else {
                o["add"][b.at]["children"] = Json::array({LogLoad(v, b), Cart(b)});
                // The trailer's drawn load and its solid block give way to the logs.
                for (int i = 0; i < 5; ++i)
                    for (const char* part : {"Log", "LogEnd"})
                        o["set"][b.at + "/Body/" + part + std::to_string(i)]["MeshRenderer.enabled"] = false;
                o["set"][b.at + "/Colliders/Load"]["BoxCollider.enabled"] = false;
            }
        }
        // The Kirovets has a component of its own because it has two sets of logs. It is given the
        // trailers themselves, while the other component is given the Logs object on the bed, so
        // the two path forms are not interchangeable.
        if (v.type == "Kirovets") {
            Json sets = component("KirovetsSpawnLogs");
            sets["trailer"] = BedPath(v, beds[0]);
            sets["trailer2"] = BedPath(v, beds[1]);
            sets["loggingTruckLogs"] = LoadLogPaths(v, beds[0]);
            sets["loggingTruckLogs2"] = LoadLogPaths(v, beds[1]);
            components(o).push_back(sets);
        } else {
            Json set = component("LoggingTruckSpawnLogs");
            set["trailer"] = BedPath(v, beds[0]) + "/Logs";
            set["loggingTruckLogs"] = LoadLogPaths(v, beds[0]);
            components(o).push_back(set);
        }
    }
    // One path per bed, so a vehicle without beds adds nothing and the Kirovets adds two. Managers
    // strings them together in vehicle order for the task controller, five in total.
    static std::vector<std::string> LoadContainers(const VehicleSpec& v) {
        std::vector<std::string> out;
        for (auto& b : Beds(v.type)) out.push_back(BedPath(v, b) + "/Logs");
        return out;
    }

    // ---- missions ----

    Json TaskRecord(const Json& m, const std::string& zonePath, double radius, const std::string& startPath,
                    const std::string& objectsPath) {
        // Serves campaign missions, free-ride jobs and tow jobs alike. The latter two first copy
        // their entry and give it a vehicle and a goal, because this reads both along with the
        // reward. Title and text are optional and become empty strings.
        Json t = Json::object();
        // An empty path is written as null and not as an empty string, which marks the field as
        // unset. Free-ride and tow jobs pass no start path and use this for startPosition.
        t["position"] = zonePath.empty() ? Json(nullptr) : Json(zonePath);
        t["radius"] = radius;
        t["reward"] = m["reward"];
        t["special_name"] = m.value("title", std::string());
        t["description"] = m.value("text", std::string());
        t["startPosition"] = startPath.empty() ? Json(nullptr) : Json(startPath);
        t["carType"] = m["vehicle"];
        const Json& g = m["goal"];
        std::string kind = g["kind"];
        // A count goal names the item and the number needed. A delivery has a fixed action and no
        // quantity, and any other kind, such as a route or a finish, asks for no action beyond
        // arriving.
        if (kind == "count") {
            t["actionRequired"] = g["item"];
            t["quantityActionRequired"] = g["quantity"];
        } else if (kind == "delivery") {
            t["actionRequired"] = "LogDelivery";
        } else {
            t["actionRequired"] = "No";
        }
        if (!objectsPath.empty()) t["setObjectsActiveForTask"] = {{"objects", Json::array({objectsPath})}};
        return t;
    }

    // A zone marker prefab instance (its trigger comes with the prefab).
    Json Marker(const std::string& prefab, const std::string& name, const Json& position, double yaw) {
        // The result is a prefab instance and not a full object, so changes to what lies inside it
        // must go through its "set" overrides, as Reach does for the trigger's radius.
        Json o = Json::object();
        o["prefab"] = prefab;
        o["name"] = name;
        place(o, position, yaw);
        return o;
    }
    // A checkpoint or finish whose trigger is as wide as the goal zone drawn round it: the
    // player is done where the ring says, and the arrow, which goes out in the zone, is not
    // missed on the last metres.
    static void Reach(Json& marker, double radius) { marker["set"][""]["SphereCollider.radius"] = radius; }

    // ---- where a mission start faces ----

    static double Flat(const Json& a, const Json& b) {
        // Distance on the ground plane; the height at index 1 is left out, so a steep road counts
        // as its length on the map. Both points need three numbers.
        return std::hypot(a[0].get<double>() - b[0].get<double>(), a[2].get<double>() - b[2].get<double>());
    }
    // Checks the nodes one after another, and on a tie the one with the lower index stays. It
    // returns index 0 if the list is empty, so the layout must have nodes before the result is
    // used.
    size_t NearestNode(const Json& p) const {
        const Json& nodes = layout_["nodes"];
        size_t best = 0;
        for (size_t i = 1; i < nodes.size(); ++i)
            if (Flat(nodes[i]["position"], p) < Flat(nodes[best]["position"], p)) best = i;
        return best;
    }
    // The nodes of the shortest way along the roads from one node to another.
    std::vector<size_t> RoadPath(size_t from, size_t to) const {
        // Dijkstra's search over the layout's nodes, with link lengths measured flat. A link is an
        // index into the same node list and is followed in the direction it is listed. The ordered
        // set works as the queue, nearest first. If no way exists the result is empty; otherwise
        // it holds both ends, or a single node when they are the same.
        const Json& nodes = layout_["nodes"];
        std::vector<double> dist(nodes.size(), 1e18);
        std::vector<size_t> prev(nodes.size(), nodes.size());
        std::set<std::pair<double, size_t>> open{{0.0, from}};
        dist[from] = 0;
        while (!open.empty()) {
            auto [d, i] = *open.begin();
            open.erase(open.begin());
            // A node taken from the front of the set has its final distance, so the search can
            // stop here without looking at the rest.
            if (i == to) break;
            for (auto& l : nodes[i]["links"]) {
                size_t j = l.get<size_t>();
                double nd = d + Flat(nodes[i]["position"], nodes[j]["position"]);
                if (nd >= dist[j]) continue;
                // An entry's place in the set depends on its distance, so the old one has to be
                // erased with its old distance before dist[j] changes. For a node not reached yet
                // there is nothing to erase, and the call does nothing.
                open.erase({dist[j], j});
                dist[j] = nd;
                prev[j] = i;
                open.insert({nd, j});
            }
        }
        std::vector<size_t> path;
        if (dist[to] >= 1e18) return path;
        // The walk goes backwards from the goal through prev and ends at the start, whose
        // predecessor still holds nodes.size(), the mark for none.
        for (size_t i = to; i != nodes.size(); i = prev[i]) path.insert(path.begin(), i);
        return path;
    }
    // Along the road towards the first of `targets` that is not at the start:
    // the heading to the first node of the way there that is `ahead` metres off.
    double StartYaw(const Place& start, const std::vector<Json>& targets) const {
        // Nodes nearer than this are passed over, because the closest one may lie behind or beside
        // the start and would give a misleading direction.
        const double ahead = 25;
        for (const Json& target : targets) {
            if (Flat(target, start.position) < 30) continue;
            for (size_t n : RoadPath(NearestNode(start.position), NearestNode(target))) {
                const Json& p = layout_["nodes"][n]["position"];
                if (Flat(p, start.position) < ahead) continue;
                double dx = p[0].get<double>() - start.position[0].get<double>(),
                       dz = p[2].get<double>() - start.position[2].get<double>();
                // The arguments are x before z, so 0 is +z and 90 is +x. A node due west, with dx
                // = -10 and dz = 0, gives -90, which is returned as 270.
                double yaw = std::atan2(dx, dz) * 180.0 / M_PI;
                return r2(yaw < 0 ? yaw + 360 : yaw);
            }
            // The first target far enough away decides. If its route has no node at the needed
            // distance, or there is no route, the place's own yaw is used and later targets are
            // not tried.
            break;
        }
        return start.yaw;
    }

    std::vector<Json> Missions() {
        // Builds one inactive object per mission with its start, markers, goal and lose zones, and
        // a task record that refers to them by path. The records and countdowns go into members at
        // the end for the parts that run later.
        Json root = object("Missions");
        Json tasks = Json::array();
        std::vector<int> timed;
        std::vector<double> times;
        for (auto& m : missions_["missions"]) {
            int n = m["number"];
            std::string id = "Mission " + pad2(n);
            std::string base = "/Missions/" + id;
            Json mo = object(id);
            mo["active"] = false;
            const Place& start = P(m["start"]);
            const Json& g = m["goal"];
            std::string kind = g["kind"];
            // The places the player has to reach, in order, used just to choose the heading at the
            // start. A route gives its checkpoints, and the other kinds the single place of the
            // goal.
            std::vector<Json> targets;
            if (kind == "route")
                for (auto& cp : Chain(g["chain"])) targets.push_back(cp["position"]);
            else
                targets.push_back(P(g["at"]).position);
            // Facing down the shortest road to the goal, unless the mission means another way.
            const double yaw = m.value("startFacing", std::string()) == "place" ? start.yaw : StartYaw(start, targets);
            Json st = object("Start");
            place(st, start.position, yaw);
            children(mo).push_back(st);

            Json goal = object("Goal");
            double radius = 9;
            if (kind == "route") {
                const Json& chain = Chain(g["chain"]);
                for (size_t i = 0; i < chain.size(); ++i) {
                    // The last point of a chain becomes a finish unless the goal has a "then",
                    // which adds a separate Finish object after the chain. Three points without it
                    // give two checkpoints and a finish named "Checkpoint 3"; with it, three
                    // checkpoints of which the third points to "/Finish".
                    bool last = i + 1 == chain.size() && !g.contains("then");
                    Json cp = Marker(last ? "tasks/finish" : "tasks/checkpoint", "Checkpoint " + std::to_string(i + 1),
                                     chain[i]["position"], chain[i].value("yaw", 0.0));
                    // The first checkpoint starts switched on and the others off. Each one that is
                    // not last carries the path of the next as its newTarget.
                    if (i > 0) cp["active"] = false;
                    if (!last) {
                        std::string next = i + 1 < chain.size() ? base + "/Checkpoint " + std::to_string(i + 2)
                                                                : base + "/Finish";
                        cp["set"] = {{"", {{"Checkpoint.newTarget", next}}}};
                    }
                    // Has to follow the assignment of "set" above, which replaces the whole
                    // object. Called earlier, the radius it writes would be lost from the
                    // checkpoints that have a next target.
                    Reach(cp, radius);
                    children(mo).push_back(cp);
                }
                if (g.contains("then")) {
                    const Place& p = P(g["then"]);
                    Json fin = Marker("tasks/finish", "Finish", p.position, 0);
                    fin["active"] = false;
                    Reach(fin, radius);
                    children(mo).push_back(fin);
                }
                // For a route the goal object starts at the first checkpoint and not at the end,
                // since that is where the player must go first. The chain needs at least one
                // point.
                place(goal, chain[0]["position"], 0);
            } else {
                const Place& p = P(g["at"]);
                // The place's own radius is used for both the marker's trigger and the task
                // record, so the two agree. Where the place gives none, both use 9.
                radius = p.radius > 0 ? p.radius : 9;
                place(goal, p.position, 0);
                if (kind == "finish" || kind == "delivery") {
                    Json fin = Marker("tasks/finish", "Finish", p.position, 0);
                    Reach(fin, radius);
                    children(mo).push_back(fin);
                } else
                    children(mo).push_back(Marker("tasks/goal_zone", "Zone", p.position, 0));
            }
            children(mo).push_back(goal);
            for (auto& lz : m.value("loseZones", Json::array())) {
                auto it = loseZones_.find(lz.get<std::string>());
                // Checked by hand because this name is looked up in loseZones_ and not through P.
                // The message contains the name as JSON, so a wrong type in the table can be
                // recognised too.
                if (it == loseZones_.end()) throw std::runtime_error("no lose zone " + lz.dump());
                const Json& z = it->second;
                Json o = Json::object();
                o["prefab"] = "tasks/lose_zone";
                o["name"] = "Lose " + z["name"].get<std::string>();
                place(o, z["centre"], z.value("yaw", 0.0));
                o["set"] = {{"", {{"BoxCollider.size", vec(z["size"])}}}};
                children(mo).push_back(o);
            }
            if (m.value("countdown", 0) > 0) {
                // The two lists grow together, so entry i of the times belongs to entry i of the
                // mission numbers. A mission without a countdown appears in neither.
                timed.push_back(n);
                times.push_back(m["countdown"].get<double>());
            }
            // Runs after the goal has been added to mo, since it looks for a child of that name,
            // and before mo is copied into the root below, because later changes to mo would not
            // reach the copy.
            TowMission(n, start.position, yaw, base, mo);
            tasks.push_back(TaskRecord(m, base + "/Goal", radius, base + "/Start", base));
            children(root).push_back(mo);
        }
        // Missions are numbered from 1: entry 0 repeats mission 1.
        tasks.insert(tasks.begin(), tasks[0]);
        missionTasks_ = tasks;
        timedLevels_ = timed;
        timedSeconds_ = times;
        return {root};
    }

    // ---- free ride ----

    std::vector<Json> FreeRide() {
        Json givers = object("Task Givers");
        Json goals = object("Free Ride Goals");
        int g = 0;
        for (auto& giver : freeride_["givers"]) {
            const Place& spot = P(giver["at"]);
            std::string name = giver["at"];
            // The giver's object is named after its place, and MapRig builds "/Task Givers/..."
            // from the same field for the map icons. Two givers at one place would therefore share
            // a path.
            Json o = Marker("tasks/task_giver", name, spot.position, spot.yaw);
            Json taskList = Json::array();
            int t = 0;
            for (auto& task : giver["tasks"]) {
                const Place& dest = P(task["to"]);
                std::string goalName = name + " goal " + std::to_string(++t);
                Json fin = Marker("tasks/finish", goalName, dest.position, 0);
                fin["active"] = false;
                Reach(fin, dest.radius > 0 ? dest.radius : 10);
                children(goals).push_back(fin);
                std::string path = "/Free Ride Goals/" + goalName;
                // The task is copied so that a vehicle and a goal can be added in the form
                // TaskRecord reads. A task counts as a delivery unless it says "delivery": false.
                Json m = task;
                m["vehicle"] = giver["vehicle"];
                m["goal"] = {{"kind", task.value("delivery", true) ? "delivery" : "finish"}};
                Json rec = TaskRecord(m, path, dest.radius > 0 ? dest.radius : 10, "", path);
                // The job's finish is switched on with the task through the path given to
                // TaskRecord and off again by this entry. Without it the marker would stay in the
                // world after the job.
                rec["setObjectsInactiveAfterTask"] = {{"objects", Json::array({path})}};
                taskList.push_back(rec);
            }
            Json set = Json::object();
            // The first job is set directly, so a giver with one job needs nothing more. With
            // several, the whole list goes along as well, the first included, and one is chosen at
            // random.
            set["TaskGiver.task"] = taskList[0];
            if (taskList.size() > 1) {
                set["TaskGiver.chooseRandomly"] = true;
                set["TaskGiver.randomMissionContainer"] = taskList;
            }
            // The sign over the ring names the vehicle the giver's jobs are for.
            std::string vehicle = giver["vehicle"];
            // The title comes from the table, and the vehicle's type name stands in when there is
            // no entry or no title table. Label and shadow get the same text, as they are two
            // separate meshes.
            std::string title = freeride_.contains("vehicleTitles") ? freeride_["vehicleTitles"].value(vehicle, vehicle) : vehicle;
            o["set"] = {{"", set},
                        {"Marker/Title/Label", {{"TextMesh.text", title}}},
                        {"Marker/Title/Shadow", {{"TextMesh.text", title}}}};
            children(givers).push_back(o);
            ++g;
        }
        return {givers, goals};
    }

    // ---- the fog of war and the map ----

    // Every layer but the map's plane, which only the map cameras see.
    static Json WorldLayers() {
        // A new layer has to be added here before the main camera will draw it. "Map" is left out
        // on purpose: MapRig puts its plane on that layer.
        Json all = Json::array();
        for (const char* l : {"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Terrain", "Dirt", "Vehicle",
                              "TrafficCar", "Cargo", "Trigger", "Pedestrian", "Props", "Trees", "Winch", "Glass",
                              "TreeCrowns", "Sight", "Crane"})
            all.push_back(l);
        return all;
    }

    // The fog over the whole terrain, a cell 4 m across. Unexplored ground lies
    // under the air's haze (whatever the time of day), explored ground under a
    // third of it.
    Json FogOfWar() {
        const Json& f = layout_["fog"];
        Json fog = component("FogOfWar");
        fog["mapResolution"] = 256;
        // Size and offset come from the same layout entry that MapRig uses for the map's plane and
        // cameras, so a fog cell and the ground pictured under it line up.
        fog["mapSize"] = f["mapSize"];
        fog["mapOffset"] = f["mapOffset"];
        fog["fogColor"] = Json::array({0.62, 0.69, 0.74, 0.93});  // the map's; the 3D view takes the air's
        fog["colorFromAir"] = true;
        fog["partialFogAmount"] = 0.35;
        fog["fogEdgeRadius"] = 0.3;
        fog["fieldOfViewPenetration"] = 3;
        return fog;
    }

    // The map: a picture of the map taken from above at the start, laid on a
    // plane far under the world that only the map screen's and the minimap's
    // cameras see, each drawing the fog over it.
    std::vector<Json> MapRig() {
        const Json& f = layout_["fog"];
        // The offset is used as the map's centre in x and z: the cameras and the plane are all
        // placed on it, and half the size reaches from there to each edge.
        double size = f["mapSize"], ox = f["mapOffset"][0], oz = f["mapOffset"][1];
        const double planeY = -1000;
        Json map = object("Map");
        map["layer"] = "Map";
        Json picture = component("MapPicture");
        picture["pictureCamera"] = "/Map/Picture Camera";
        picture["plane"] = "/Map/Plane";
        components(map).push_back(picture);

        Json shot = object("Picture Camera");
        shot["position"] = vec(ox, 400, oz);
        shot["rotation"] = vec(90, 0, 0);
        Json sc = component("Camera");
        sc["enabled"] = false;
        sc["orthographic"] = true;
        // An orthographic size is half the height of the view, so half the map's size takes in the
        // whole map. The far plane of 1400 from a height of 400 ends at -1000, well below the
        // terrain.
        sc["orthographicSize"] = size / 2;
        sc["nearClipPlane"] = 1;
        sc["farClipPlane"] = 1400;
        sc["renderShadows"] = false;
        sc["cullingMask"] = Json::array({"Default", "Water", "Terrain", "Dirt", "Props", "TreeCrowns"});
        components(shot).push_back(sc);
        children(map).push_back(shot);

        Json plane = object("Plane");
        plane["layer"] = "Map";
        plane["position"] = vec(ox, planeY, oz);
        // The plane primitive is 10 units across, so the size is divided by 10. A map 1000 m
        // across gets a scale of 100.
        plane["scale"] = vec(size / 10, 1, size / 10);
        Json mf = component("MeshFilter");
        mf["mesh"] = "primitive:plane";
        components(plane).push_back(mf);
        Json mr = component("MeshRenderer");
        mr["materials"] = Json::array({"materials/map_picture.json"});
        mr["shadowCastingMode"] = "Off";
        mr["receiveShadows"] = false;
        components(plane).push_back(mr);
        children(map).push_back(plane);

        // The camera hangs 50 above the plane and sees 100 deep, so the world about a thousand
        // metres overhead is out of its range as well as out of its mask. It starts disabled, and
        // the map screen and the minimap each get one by path.
        auto mapCamera = [&](const std::string& name, double depth) {
            Json o = object(name);
            o["position"] = vec(ox, planeY + 50, oz);
            o["rotation"] = vec(90, 0, 0);
            Json c = component("Camera");
            c["enabled"] = false;
            c["orthographic"] = true;
            c["orthographicSize"] = size / 2;
            c["nearClipPlane"] = 1;
            c["farClipPlane"] = 100;
            c["depth"] = depth;
            c["clearFlags"] = "SolidColor";
            c["backgroundColor"] = Json::array({0.1, 0.12, 0.13, 1});
            c["cullingMask"] = Json::array({"Map"});
            c["renderShadows"] = false;
            components(o).push_back(c);
            components(o).push_back(component("FogOfWarSecondary"));
            return o;
        };
        children(map).push_back(mapCamera("Map Camera", 10));
        children(map).push_back(mapCamera("Minimap Camera", 5));

        Json screen = component("MapScreen");
        // These paths lead into the ui/map prefab placed at the end of this method as "Map HUD".
        // Renaming that instance would break them together.
        screen["panel"] = "/Map HUD/Screen";
        screen["mapCamera"] = "/Map/Map Camera";
        screen["icons"] = "/Map HUD/Screen/Icons";
        screen["playerIcon"] = "/Map HUD/Screen/Icons/Player";
        screen["hiddenWhileOpen"] = Json::array({"/Map HUD/Minimap", "/Map HUD/MapButton"});
        screen["goalIcon"] = "/Map HUD/Screen/Icons/Goal";
        screen["giverIcon"] = "/Map HUD/Screen/Icons/Giver";
        screen["stationIcon"] = "/Map HUD/Screen/Icons/Station";
        screen["repairIcon"] = "/Map HUD/Screen/Icons/Repair";
        screen["resetIcon"] = "/Map HUD/Screen/Icons/Reset";
        screen["explored"] = "/Map HUD/Screen/Bar/Explored";
        screen["headingLabel"] = "/Map HUD/Screen/Bar/Heading/Label";
        Json marks = Json::object();
        marks["taskGivers"] = Json::array();
        for (auto& giver : freeride_["givers"]) marks["taskGivers"].push_back("/Task Givers/" + giver["at"].get<std::string>());
        marks["stations"] = Json::array({"/Fuel Station"});
        marks["repairStations"] = Json::array({"/Repair Station"});
        // The first two reset points lie on the stations' pads, which have their own icons.
        marks["resetPoints"] = Json::array();
        // Starts at index 2. The names are turned into paths under Reset Points, the object that
        // Zones makes from the same list. With two points or fewer the list stays empty.
        for (size_t i = 2; i < layout_["resetPoints"].size(); ++i)
            marks["resetPoints"].push_back("/Reset Points/" + layout_["resetPoints"][i]["name"].get<std::string>());
        screen["marks"] = marks;
        components(map).push_back(screen);

        components(map).push_back(component("DrivenVehicleFog"));

        Json mini = component("Minimap");
        mini["minimapCamera"] = "/Map/Minimap Camera";
        mini["frame"] = "/Map HUD/Minimap/View";
        mini["playerIcon"] = "/Map HUD/Minimap/View/Player";
        mini["north"] = "/Map HUD/Minimap/View/North";
        components(map).push_back(mini);

        Json hud = Json::object();
        hud["prefab"] = "ui/map";
        hud["name"] = "Map HUD";
        return {map, hud, SightBlockers()};
    }

    // What hides the land behind a hill from the fog's units: a box inside
    // each 32 m square of the terrain that stands 10 m or more above the low
    // ground round it, from under that ground up to just below the square's
    // lowest point. Wholly under the surface, the boxes meet no ray from
    // above; on their own layer, they touch nothing.
    Json SightBlockers() {
        const Json& t = layout_["terrain"];
        // The terrain's data file names its height file, which is looked up in the terrain folder
        // of the assets and not beside the path given in the layout.
        Json data = readJson(assets_ + "/" + t["data"].get<std::string>());
        int res = data["resolution"];
        double sizeX = data["size"][0], sizeY = data["size"][1];
        std::string file = assets_ + "/terrain/" + data["heights"].get<std::string>();
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        // This one test covers a missing file, which leaves the bytes empty, and a file that is
        // cut short or has another resolution. Without it the height lookup below could read past
        // the end of the buffer.
        if (bytes.size() != static_cast<size_t>(res) * res * 2) throw std::runtime_error("cannot read " + file);
        auto height = [&](int x, int z) {
            size_t i = (static_cast<size_t>(z) * res + x) * 2;
            // Samples are 16 bits with the low byte first, stored row by row along z. The full
            // value of 65535 stands for the terrain's height, so half of it is half that height.
            return (bytes[i] | (bytes[i + 1] << 8)) / 65535.0 * sizeY;
        };
        const double tile = 32;
        int n = static_cast<int>(sizeX / tile);
        // With 513 samples over 1024 m there are 32 tiles a side and (513 - 1) / 32 = 16 steps to
        // a tile. The loops below include both ends, so neighbouring tiles share their edge
        // samples and no ground between them is missed.
        int step = static_cast<int>((res - 1) / (sizeX / tile));  // height samples a tile
        std::vector<double> low(static_cast<size_t>(n) * n, 1e9);
        for (int tz = 0; tz < n; ++tz)
            for (int tx = 0; tx < n; ++tx)
                for (int j = 0; j <= step; ++j)
                    for (int i = 0; i <= step; ++i) {
                        double h = height(std::min(res - 1, tx * step + i), std::min(res - 1, tz * step + j));
                        low[tz * n + tx] = std::min(low[tz * n + tx], h);
                    }
        Json root = object("Sight Blockers");
        root["layer"] = "Sight";
        double x0 = t["position"][0], z0 = t["position"][2];
        for (int tz = 0; tz < n; ++tz)
            for (int tx = 0; tx < n; ++tx) {
                // The low ground is the lowest tile within two tiles each way, a square of five by
                // five that is cut off at the map's edges. A wide plateau thus gets boxes near its
                // rim, while tiles with no lower ground in reach are passed over.
                double base = 1e9;
                for (int z = std::max(0, tz - 2); z <= std::min(n - 1, tz + 2); ++z)
                    for (int x = std::max(0, tx - 2); x <= std::min(n - 1, tx + 2); ++x) base = std::min(base, low[z * n + x]);
                double top = low[tz * n + tx] - 1;
                // With a tile's lowest point at 40 and low ground at 25 the hill stands 15 m, so
                // it is kept. Its box goes from 25 - 2 = 23 to 40 - 1 = 39 and is centred at 31.
                if (low[tz * n + tx] - base < 10) continue;
                double bottom = base - 2;
                Json o = object("Hill " + std::to_string(tx) + "," + std::to_string(tz));
                o["layer"] = "Sight";
                o["position"] = vec(x0 + (tx + 0.5) * tile, (top + bottom) / 2, z0 + (tz + 0.5) * tile);
                Json box = component("BoxCollider");
                box["size"] = vec(tile, top - bottom, tile);
                components(o).push_back(box);
                children(root).push_back(o);
            }
        return root;
    }

    // ---- the heads-up display and the managers ----

    std::vector<Json> Hud() {
        Json hud = Json::object();
        hud["prefab"] = "ui/hud";
        hud["name"] = "HUD";
        // The countdown of the timed missions.
        Json timer = Json::object();
        timer["prefab"] = "ui/countdown";
        timer["name"] = "Countdown";
        // The levels and times come from Missions, so both lists would be empty if this ran before
        // it. They are matched by index.
        timer["set"] = {{"", {{"Timer.levels", timedLevels_}, {"Timer.time", timedSeconds_}}}};
        return {hud, timer};
    }

    // ---- the winch and the mud that needs it ----

    // The player's winch with its cable, the HUD's winch set and the marker
    // on the anchor a key press would take.
    std::vector<Json> Winch() {
        Json w = object("Winch");
        Json line = component("LineRenderer");
        line["materials"] = Json::array({"materials/towing/cable.json"});
        components(w).push_back(line);
        Json wl = component("WinchLogic");
        wl["dragButton"] = "/WinchHUD/Set/Pull";
        wl["stopButton"] = "/WinchHUD/Set/Stop";
        wl["inputMask"] = Json::array({"Default", "Terrain", "Props", "Trees"});
        wl["groundMask"] = Json::array({"Default", "Terrain"});
        // Anything a vehicle may be winched to must be on one of these layers. The posts in
        // MudTraps are put on Props for this reason, and the standing trees' models are on Trees.
        wl["anchorMask"] = Json::array({"Props", "Trees"});
        wl["anchorMarker"] = "/WinchMarker";
        wl["winchGUI"] = "/WinchHUD/Set";
        components(w).push_back(wl);
        Json hud = Json::object();
        hud["prefab"] = "ui/winch_hud";
        hud["name"] = "WinchHUD";
        Json marker = Json::object();
        marker["prefab"] = "towing/winch_marker";
        marker["name"] = "WinchMarker";
        return {w, hud, marker};
    }

    // The road height nearest a point, for what stands beside a road.
    double RoadHeightNear(double x, double z) const {
        // Compares squared distances, which keeps the order and saves the root. It takes the
        // height of the nearest listed point, without interpolating as RoadHeight does, so it
        // suits things that stand roughly beside a road.
        double best = 1e18, y = 0;
        for (auto& r : layout_["roads"])
            for (auto& p : r["points"]) {
                double dx = p[0].get<double>() - x, dz = p[2].get<double>() - z;
                if (dx * dx + dz * dz < best) {
                    best = dx * dx + dz * dz;
                    y = p[1].get<double>();
                }
            }
        return y;
    }

    // Deep mud over some of the mud zones, with a post to winch to beyond either end.
    std::vector<Json> MudTraps() {
        Json root = object("Mud Traps");
        const double post = mudTraps_["post"].get<double>(), side = mudTraps_["side"].get<double>();
        for (auto& name : mudTraps_["traps"]) {
            const Json* zone = nullptr;
            for (auto& z : layout_["mudZones"])
                if (z["name"] == name) zone = &z;
            // A trap takes its place, yaw and size from the mud zone of the same name, so a name
            // without a zone stops the build.
            if (!zone) throw std::runtime_error("mud_traps.json: no mud zone " + name.dump());
            const Json& z = *zone;
            Json o = object(name.get<std::string>() + " trap");
            o["layer"] = "Dirt";
            double yaw = z.value("yaw", 0.0);
            place(o, z["centre"], yaw);
            components(o).push_back(trigger("BoxCollider", vec(z["size"])));
            if (hasDrivingZones_) {
                components(o).push_back(component("DirtTrigger"));
                Json trap = component("MudTrap");
                trap["minMass"] = mudTraps_["minMass"];
                trap["hold"] = mudTraps_["hold"];
                components(o).push_back(trap);
            }
            children(root).push_back(o);
            const double a = yaw * 3.14159265358979323846 / 180, half = z["size"][2].get<double>() / 2;
            const double fx = std::sin(a), fz = std::cos(a);  // along the zone
            const Json& c = z["centre"];
            for (int end : {1, -1}) {
                // Each post stands beyond its end by post metres and to one side by side metres,
                // with the side changing along with the end. For a yaw of 0, half = 10, post = 4
                // and side = 3, the posts are at (3, 14) and (-3, -14) from the centre, at
                // opposite corners.
                double x = c[0].get<double>() + fx * end * (half + post) + fz * end * side;
                double zz = c[2].get<double>() + fz * end * (half + post) - fx * end * side;
                // The cylinder is 3.2 tall at a y scale of 1.6, so centred 0.6 above the road it
                // reaches 2.2 up and 1.0 down. The buried part hides differences between the
                // road's height and the ground at the post.
                Json p = shape(name.get<std::string>() + (end > 0 ? " post ahead" : " post behind"), "cylinder",
                               "demo/log", vec(x, RoadHeightNear(x, zz) + 0.6, zz), vec(0.7, 1.6, 0.7));
                p["layer"] = "Props";
                children(root).push_back(p);
            }
        }
        return {root};
    }

    std::vector<Json> Managers() {
        std::vector<Json> out;
        // The pool: the floating popups.
        Json pool = object("Pool");
        Json group = object("Popup");
        Json tmpl = Json::object();
        tmpl["prefab"] = "ui/popup";
        tmpl["name"] = "Popup";
        tmpl["active"] = false;
        children(group).push_back(tmpl);
        children(pool).push_back(group);
        for (auto& g : PedestrianPoolGroups()) children(pool).push_back(g);
        components(pool).push_back(component("ObjectPool"));
        components(pool).push_back(PedestrianOptimizer());
        out.push_back(pool);

        // The goal zones' rings take the zone's size and show while a zone is in use.
        Json zoneRing = Json::object();
        zoneRing["prefab"] = "tasks/goal_zone";
        zoneRing["name"] = "Zone";
        // A column of light over the zone, seen from across the map.
        Json beacon = Json::object();
        beacon["prefab"] = "tasks/goal_beacon";
        beacon["name"] = "Beacon";

        Json tc = object("TaskController");
        components(tc).push_back(trigger("SphereCollider", 9));
        children(tc).push_back(zoneRing);
        children(tc).push_back(beacon);
        Json tcc = component("TaskController");
        // The links from the table go in first, so the fields assigned after the loop win if the
        // table names the same ones. GameManager is filled in the same order further down.
        for (auto& [field, path] : links_["TaskController"].items()) tcc[field] = path;
        tcc["arrow"] = "/Arrow";
        Json containers = Json::array();
        for (auto& v : VehicleOrder())
            for (auto& c : LoadContainers(v)) containers.push_back(c);
        tcc["loggingTruckLogsContainers"] = containers;
        // Filled by Missions, with the repeated record at index 0. If this ran earlier the
        // controller would get null in place of a task list.
        tcc["tasks"] = missionTasks_;
        components(tc).push_back(tcc);
        out.push_back(tc);

        Json fr = object("FreeRideTaskController");
        components(fr).push_back(trigger("SphereCollider", 10));
        children(fr).push_back(zoneRing);
        children(fr).push_back(beacon);
        if (hasFreeRide_) components(fr).push_back(component("FreeRideTaskController"));
        out.push_back(fr);

        Json gm = object("GameManager");
        Json g = component("GameManager");
        g["pool"] = "/Pool";
        g["taskController"] = "/TaskController";
        g["freeRideTaskController"] = "/FreeRideTaskController";
        for (auto& [field, path] : links_["GameManager"].items()) g[field] = path;
        Json cars = Json::array();
        for (auto& v : VehicleOrder()) cars.push_back("/Vehicles/" + v.objectName);
        g["cars"] = cars;
        Json res = Json::array();
        // Lists the reset points in layout order and includes the first two, which the map leaves
        // without a reset icon.
        for (auto& p : layout_["resetPoints"]) res.push_back("/Reset Points/" + p["name"].get<std::string>());
        g["resPoints"] = res;
        g["playerMark"] = "/PlayerMark";
        // The fog is a component of the camera and has no object of its own, hence this path.
        g["fogOfWar"] = "/Main Camera";
        g["treeBreak"] = "/Audio/TreeBreak";
        g["MudAudioSource"] = "/Audio/Mud";
        g["SplashAudioSource"] = "/Audio/Splash";
        g["winch"] = "/Winch";
        components(gm).push_back(g);
        out.push_back(gm);
        return out;
    }

    // ---- towing: the broken-down cars, the yards that count them, the tow jobs ----

    // The road's height under a point: along the nearest stretch of the nearest road.
    double RoadHeight(double x, double z) const {
        // Unlike RoadHeightNear, this measures to the stretches between points and not to the
        // points themselves, so a car on a long straight gets the right height. Without any road
        // the result is 0.
        double best = 1e18, y = 0;
        for (auto& r : layout_["roads"]) {
            const Json& pts = r["points"];
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                double ax = pts[i][0].get<double>(), az = pts[i][2].get<double>();
                double bx = pts[i + 1][0].get<double>(), bz = pts[i + 1][2].get<double>();
                double dx = bx - ax, dz = bz - az, len2 = dx * dx + dz * dz;
                // The projection onto the stretch is limited to 0..1, so a point beyond an end is
                // measured to that end. Two equal points have no length and are given 0, which
                // avoids a division by zero.
                double t = len2 > 0 ? std::clamp(((x - ax) * dx + (z - az) * dz) / len2, 0.0, 1.0) : 0.0;
                double px = ax + t * dx, pz = az + t * dz, d = std::hypot(x - px, z - pz);
                if (d < best) {
                    best = d;
                    // The height is interpolated with the same t: from 10 to 14 at a quarter of
                    // the way it is 11.
                    y = pts[i][1].get<double>() + t * (pts[i + 1][1].get<double>() - pts[i][1].get<double>());
                }
            }
        }
        return y;
    }

    // Where a kind's model sits in its body: the tow point (the joint rule's
    // connected anchor) at the front of the car, below the fork's hand by the lift.
    Json ModelOffset(const Json& kind) const {
        const Json& h = towing_["hitch"];
        double eyeY = h["hand"][1].get<double>() - h["ground"].get<double>() + kind.value("anchorDrop", 0.0) -
                      h["lift"].get<double>();
        double eyeZ = kind["length"].get<double>() / 2 - h["eyeInset"].get<double>();
        Json tp = kind.contains("towPoint") ? kind["towPoint"] : StandardOffset();
        // The offset is the tow point less the eye's place in the model, so the eye lands on the
        // tow point. Take a kind 6 long with no tow point of its own and a Sedan 4 long: the
        // insets cancel, and the model moves by 2 - 3 = -1 along z, keeping its front at the same
        // spot.
        return vec(tp[0].get<double>(), tp[1].get<double>() - eyeY, tp[2].get<double>() - eyeZ);
    }
    // The tow point of cars that no joint rule names: their models sit at their bodies' origin.
    Json StandardOffset() const {
        const Json& h = towing_["hitch"];
        const Json& k = towing_["kinds"]["Sedan"];
        // Uses the same terms as ModelOffset with the Sedan's length, so a Sedan without a tow
        // point or an anchor drop gets an offset of zero. The Sedan entry must therefore exist in
        // the table, even if no car of that kind is placed.
        return vec(0, h["hand"][1].get<double>() - h["ground"].get<double>() - h["lift"].get<double>(),
                   k["length"].get<double>() / 2 - h["eyeInset"].get<double>());
    }

    // Shifts a point by three numbers. It shares its name with the method that records a place and
    // does nothing to places_; the arguments tell the two apart.
    static Json Add(const Json& a, double x, double y, double z) {
        return vec(a[0].get<double>() + x, a[1].get<double>() + y, a[2].get<double>() + z);
    }

    // A broken-down car of `kindName` whose front stands at `front` (on the
    // road), pointing along `yaw`; `path` is where the object will be.
    Json BrokenCar(const std::string& kindName, double fx, double fz, double yaw, const std::string& path) const {
        const Json& k = towing_["kinds"][kindName];
        double L = k["length"], W = k["width"], H = k["height"], r = k["wheelRadius"], wb = k["wheelbase"];
        double yr = yaw * M_PI / 180, sx = std::sin(yr), cz = std::cos(yr);
        // The model's centre on the ground, and its pitch from the road's rise under its axles.
        double cx = fx - sx * L / 2, cz0 = fz - cz * L / 2;
        double yFront = RoadHeight(cx + sx * wb / 2, cz0 + cz * wb / 2), yRear = RoadHeight(cx - sx * wb / 2, cz0 - cz * wb / 2);
        double cy = (yFront + yRear) / 2;
        // A positive turn about x lowers the nose, hence the minus sign for a road that rises
        // towards the front. A rise of 0.3 over a wheelbase of 3 gives about -5.7 degrees.
        double pitch = -std::atan2(yFront - yRear, wb);
        Json m = ModelOffset(k);
        // The body's origin: the model's centre less the model's offset, turned as the body is.
        double mx = m[0].get<double>(), my = m[1].get<double>(), mz = m[2].get<double>();
        // The offset is turned first by the pitch about x and then by the yaw about y, the same
        // turns the body gets. Subtracting the result from the centre puts the body's origin where
        // its child at m ends up exactly on the ground point.
        double ry = my * std::cos(pitch) - mz * std::sin(pitch), rz = my * std::sin(pitch) + mz * std::cos(pitch);
        double wx = mx * std::cos(yr) + rz * std::sin(yr), wz = -mx * std::sin(yr) + rz * std::cos(yr);
        Json o = object(k["name"].get<std::string>());
        o["tag"] = "CarToEvacuate";
        o["layer"] = "Vehicle";
        o["position"] = vec(cx - wx, cy - ry, cz0 - wz);
        o["rotation"] = vec(pitch * 180 / M_PI, yaw, 0);
        // The box starts this far above the ground, so the wheels carry the car and not its belly.
        // With r = 0.4 and H = 1.5 it runs from 0.36 to 1.5.
        const double clearance = r * 0.9;
        Json rb = component("Rigidbody");
        rb["mass"] = k["mass"];
        // The car stands still as a kinematic body, so it neither rolls away on a slope nor moves
        // when hit while this is set.
        rb["isKinematic"] = true;
        rb["angularDrag"] = 0.3;
        rb["interpolation"] = "Interpolate";
        // Mass centre and box are given in the body's frame, so the model's offset m is added to
        // both. Otherwise they would stay at the origin while the drawn car stands elsewhere.
        rb["centerOfMass"] = Add(m, 0, H * 0.4, 0);
        rb["sleepThreshold"] = 0.05;
        components(o).push_back(rb);
        Json box = component("BoxCollider");
        box["size"] = vec(W, H - clearance, L);
        box["center"] = Add(m, 0, clearance + (H - clearance) / 2, 0);
        components(o).push_back(box);
        Json ev = component("CarEvacuation");
        // The path comes from the caller and has to name the spot where the returned object is
        // then inserted, ending in the kind's own name. The ground point and the wheels' models
        // depend on it too.
        ev["halo"] = path + "/Model/Halo";
        ev["hookPos"] = path + "/Model/HookPos";
        components(o).push_back(ev);
        Json sit = component("SitOnGround");
        sit["groundPoint"] = path + "/Model";
        sit["ground"] = Json::array({"Terrain", "Default"});
        components(o).push_back(sit);
        Json tt = component("TowedTrailer");
        tt["torquePerWheel"] = 60;
        // The torques and the stiffness grow with the mass, so light and heavy cars behave alike.
        // The parking torque is twice the braking one.
        tt["brakeTorque"] = k["mass"].get<double>() * 0.6;
        tt["parkTorque"] = k["mass"].get<double>() * 1.2;
        tt["antiRollStiffness"] = k["mass"].get<double>() * 8;
        components(o).push_back(tt);

        Json model = object("Model");
        model["layer"] = "Vehicle";
        model["position"] = m;
        const std::string paint = "vehicles/" + k["paint"].get<std::string>();
        double cab = k["cab"].get<double>() * L, bodyBottom = r + 0.15;
        auto part = [&](const std::string& name, const std::string& mesh, const std::string& mat, Json pos, Json scale,
                        Json rot = nullptr, bool solid = false) {
            Json p = shape(name, mesh, mat, pos, scale, rot, solid);
            p["layer"] = "Vehicle";
            children(model).push_back(p);
        };
        part("Frame", "box", "vehicles/frame", vec(0, r + 0.05, 0), vec(W - 0.4, 0.3, L - 0.3));
        part("Cab", "box", paint, vec(0, (bodyBottom + H) / 2, L / 2 - cab / 2), vec(W, H - bodyBottom, cab));
        part("Windscreen", "box", "vehicles/glass", vec(0, H - (H - bodyBottom) * 0.3, L / 2 + 0.01),
             vec(W * 0.82, (H - bodyBottom) * 0.38, 0.04));
        for (double x : {-1.0, 1.0})
            part(x < 0 ? "HeadLampL" : "HeadLampR", "box", "vehicles/headlamp", vec(x * (W / 2 - 0.3), bodyBottom + 0.25, L / 2 + 0.02),
                 vec(0.25, 0.16, 0.04));
        // What the cab leaves of the length, less a gap of 0.2, is the rear part. A car 6 long
        // with a cab of 1.8 has a rear of 4 centred at z = -1, from -3 to 1, and the cab begins at
        // 1.2.
        double rearLen = L - cab - 0.2, rearZ = -L / 2 + rearLen / 2;
        // The rear is chosen in order: a tank, then bunks with a load, then an open bed when the
        // cab takes less than 45 percent of the length, and a boot otherwise. A kind marked with
        // both tank and bunks gets the tank.
        if (k.value("tank", false)) {
            part("Tank", "cylinder", "vehicles/tank", vec(0, bodyBottom + 0.75, rearZ), vec(W * 0.85, rearLen / 2, 1.4), vec(90, 0, 0));
        } else if (k.value("bunks", false)) {
            // Solid, so the load stays on them while the truck's own collider is off under tow.
            part("Bed", "box", "vehicles/frame", vec(0, bodyBottom + 0.1, rearZ), vec(W, 0.2, rearLen), nullptr, true);
            for (double z : {rearZ - rearLen * 0.35, rearZ + rearLen * 0.35})
                for (double x : {-1.0, 1.0})
                    part("Stake", "box", "vehicles/steel", vec(x * (W / 2 - 0.1), bodyBottom + 0.8, z), vec(0.12, 1.4, 0.12),
                         nullptr, true);
            // The load it broke down with: parts of the truck until it has been towed a while.
            Json load = object("Load");
            load["layer"] = "Vehicle";
            const double d = 0.4, len = rearLen - 0.3, floor = bodyBottom + 0.2;
            int n = 0;
            // The first number is the place across the bed and the second the row, so three logs
            // lie below and two above them over the gaps.
            for (auto [x, y] : {std::pair{-0.45, 0.0}, {0.0, 0.0}, {0.45, 0.0}, {-0.225, 1.0}, {0.225, 1.0}}) {
                // A log as the trucks carry them, its body given only under tow.
                Json log = LogBody("Log " + std::to_string(++n), "Untagged", vec(x, floor + d / 2 + y * d * 0.87, rearZ), d, len, 300);
                Json& comps = components(log);
                // Removes the body that LogBody gave the log, so the collider counts as part of
                // the truck. It is found by its component name and not by index, so the order of
                // the components does not matter here.
                comps.erase(std::remove_if(comps.begin(), comps.end(),
                                           [](const Json& c) { return c.value("component", "") == "Rigidbody"; }),
                            comps.end());
                log["layer"] = "Vehicle";
                children(load).push_back(log);
            }
            children(model).push_back(load);
        } else if (cab < L * 0.45) {
            part("Bed", "box", paint, vec(0, bodyBottom + 0.45, rearZ), vec(W, 0.9, rearLen));
        } else {
            // A car: the cab runs back into the boot.
            part("Boot", "box", paint, vec(0, bodyBottom + (H - bodyBottom) * 0.3, rearZ), vec(W, (H - bodyBottom) * 0.6, rearLen));
        }
        // The wheels roll behind the truck; the front pair hangs off the fork.
        for (double z : {wb / 2, -wb / 2})
            for (double x : {-1.0, 1.0}) {
                std::string wn = std::string("Wheel") + (z > 0 ? "F" : "R") + (x < 0 ? "L" : "R");
                Json w = object(wn);
                w["layer"] = "Vehicle";
                // The wheel's origin is 0.1 above its resting height, since a spring travel of 0.2
                // with a target of 0.5 leaves it halfway down. The tyre is lowered by the same
                // 0.1, so it touches the ground before the wheel is first updated.
                w["position"] = vec(x * (W / 2 - 0.22), r + 0.1, z);
                Json wc = component("WheelCollider");
                wc["radius"] = r;
                wc["mass"] = 60;
                wc["suspensionDistance"] = 0.2;
                wc["suspensionSpring"] = {{"spring", k["mass"].get<double>() * 30}, {"damper", k["mass"].get<double>() * 3},
                                          {"targetPosition", 0.5}};
                components(w).push_back(wc);
                Json vw = component("VehicleWheel");
                vw["model"] = path + "/Model/" + wn + "/Tyre";
                vw["width"] = 0.3;
                components(w).push_back(vw);
                Json tyre = object("Tyre");
                tyre["layer"] = "Vehicle";
                tyre["position"] = vec(0, -0.1, 0);
                // The quarter turn about z lays the cylinder's axis across the car. Its y scale of
                // 0.15 makes the tyre 0.3 wide, the width given to VehicleWheel, and the rim's
                // 0.16 lets it stand out a centimetre on either side.
                Json t = shape("Rubber", "cylinder", "vehicles/tyre", vec(0, 0, 0), vec(2 * r, 0.15, 2 * r), vec(0, 0, 90), false);
                Json rim = shape("Rim", "cylinder", "vehicles/rim", vec(0, 0, 0), vec(1.2 * r, 0.16, 1.2 * r), vec(0, 0, 90), false);
                t["layer"] = rim["layer"] = "Vehicle";
                children(tyre).push_back(t);
                children(tyre).push_back(rim);
                children(w).push_back(tyre);
                children(model).push_back(w);
            }
        Json halo = shape("Halo", "cylinder", "tasks/giver_ring", vec(0, 0.04, 0), vec(W + 2.2, 0.02, L + 2.2), nullptr, false);
        halo["layer"] = "Ignore Raycast";
        children(model).push_back(halo);
        Json hook = object("HookPos");
        hook["position"] = vec(0, H * 0.75, L / 2 - 0.4);
        children(model).push_back(hook);
        children(o).push_back(model);
        return o;
    }

    // The towing missions' cars, behind the truck's start with their fronts to
    // it; the goal first points at the first car, then at the yard once one is coupled.
    void TowMission(int number, const Json& start, double yaw, const std::string& base, Json& mo) {
        const Json& missions = towing_["missions"];
        std::string key = std::to_string(number);
        // Missions calls this for each of its missions, and those without an entry in the towing
        // table return here unchanged.
        if (!missions.contains(key)) return;
        const Json& tm = missions[key];
        double yr = yaw * M_PI / 180, sx = std::sin(yr), cz = std::cos(yr);
        Json first;
        for (auto& c : tm["cars"]) {
            double back = c["behind"].get<double>();
            // Moves back along the start's heading by the car's distance, so the front of the car
            // is at that point and it faces the same way as the truck. The distance must leave
            // room for the truck's own length.
            double fx = start[0].get<double>() - sx * back, fz = start[2].get<double>() - cz * back;
            std::string name = towing_["kinds"][c["kind"].get<std::string>()]["name"];
            // The path ends in the kind's name, which is also the name BrokenCar gives the object.
            // Two cars of one mission need kinds with different names, or their paths would be the
            // same.
            Json car = BrokenCar(c["kind"], fx, fz, yaw, base + "/" + name);
            if (first.is_null()) first = vec(fx, RoadHeight(fx, fz), fz);
            children(mo).push_back(car);
        }
        for (auto& child : children(mo)) {
            if (child.value("name", "") != "Goal") continue;
            Json yard = object("Yard");
            yard["position"] = child["position"];
            children(mo).push_back(yard);
            child["position"] = first;
            break;
        }
        Json snt = component("SetNewTarget");
        snt["newTarget"] = base + "/Yard";
        components(mo).push_back(snt);
        if (tm.value("damageCounter", false)) {
            Json dc = component("DamageController");
            dc["damageObj"] = "/HUD/Driving/TowCar/Damage";
            dc["damageText"] = "/HUD/Driving/TowCar/Damage/Count";
            // Limits the counter to this mission by its number, the same number the towing table
            // is keyed by.
            dc["levels"] = Json::array({number});
            components(mo).push_back(dc);
        }
    }

    // The tow truck's controls on the HUD and the level's countdown.
    static Json TowTruckLinks() {
        Json tow = Json::object();
        tow["TowController.attachCar"] = "/HUD/Driving/Tow/Attach";
        tow["TowController.towObject"] = "/HUD/Driving/TowCar/TowButton";
        // Leads to the countdown that Hud places under this name, while the other paths lead into
        // the HUD prefab itself.
        tow["TowController.timer"] = "/Countdown";
        tow["Manipulator.craneScrollbar"] = "/HUD/Driving/Tow/BoomLever";
        tow["Manipulator.handScrollbar"] = "/HUD/Driving/Tow/HandLever";
        tow["Manipulator.ropeScrollbar"] = "/HUD/Driving/Tow/RopeLever";
        return {{"", tow}};
    }

    std::vector<Json> Towing() {
        // The yards: a released car standing in one counts for the task.
        Json yards = object("Evacuation Zones");
        for (auto& y : towing_["yards"]) {
            const Place& p = P(y["at"]);
            Json o = object(y["name"]);
            o["layer"] = "Ignore Raycast";
            place(o, p.position, 0);
            // A yard with a size gets a box with an optional offset. One without gets a sphere of
            // the place's radius, or of 10 if the place has none. The yard stands with a yaw of 0,
            // so the box follows the world's axes.
            if (y.contains("size")) {
                Json box = trigger("BoxCollider", vec(y["size"]));
                box["center"] = vec(y.value("offset", Json::array({0, 0, 0})));
                components(o).push_back(box);
            } else {
                components(o).push_back(trigger("SphereCollider", p.radius > 0 ? p.radius : 10));
            }
            Json src = component("AudioSource");
            src["clip"] = "sounds/coin.wav";
            src["playOnAwake"] = false;
            components(o).push_back(src);
            Json ez = component("EvacuationZone");
            ez["detachMessage"] = "/HUD/Driving/TowCar/DetachHint";
            components(o).push_back(ez);
            children(yards).push_back(o);
        }
        // Free ride: givers of tow jobs; each job's car shows while the job runs.
        Json givers = object("Tow Task Givers");
        Json cars = object("Tow Jobs");
        for (auto& g : towing_["freeRide"]) {
            std::string name = "tow " + g["at"].get<std::string>();
            const Place& spot = P(g["at"]);
            const Place& site = P(g["start"]);
            const Json& kind = towing_["kinds"][g["kind"].get<std::string>()];
            std::string job = "/Tow Jobs/" + name;
            Json jo = object(name);
            // "Car" is an empty object that marks where the broken car stands, and the task record
            // points at it. The car itself is a separate child under its kind's name, and the two
            // names have to differ for the paths to stay distinct.
            Json carTarget = object("Car");
            carTarget["position"] = vec(site.position);
            Json yard = object("Yard");
            yard["position"] = vec(P(g["to"]).position);
            yard["active"] = false;
            children(jo).push_back(carTarget);
            children(jo).push_back(yard);
            std::string carName = kind["name"];
            Json car = BrokenCar(g["kind"], site.position[0].get<double>(), site.position[2].get<double>(), site.yaw,
                                 job + "/" + carName);
            car["active"] = false;
            // Here the component is on the car, while TowMission puts it on the mission's object.
            // It holds the path of the job's yard, which starts switched off.
            Json snt = component("SetNewTarget");
            snt["newTarget"] = job + "/Yard";
            components(car).push_back(snt);
            children(jo).push_back(car);
            children(cars).push_back(jo);

            Json m = g;
            m["vehicle"] = "TowTruck";
            // The copy's goal is written as a count of one evacuated car, so TaskRecord produces
            // that action and quantity. The table's own "kind" is the kind of car and stays apart
            // from the goal's.
            m["goal"] = {{"kind", "count"}, {"item", "CarEvacuated"}, {"quantity", 1}};
            Json rec = TaskRecord(m, job + "/Car", 10, "", job + "/" + carName);
            // TaskRecord lists the car alone to be switched on with the job. Afterwards both the
            // car and the yard are switched off, so the job leaves nothing behind.
            rec["setObjectsInactiveAfterTask"] = {{"objects", Json::array({job + "/" + carName, job + "/Yard"})}};
            Json o = Marker("tasks/task_giver", name, spot.position, spot.yaw);
            std::string title = freeride_["vehicleTitles"].value("TowTruck", std::string("Tow truck"));
            o["set"] = {{"", {{"TaskGiver.task", rec}}},
                        {"Marker/Title/Label", {{"TextMesh.text", title}}},
                        {"Marker/Title/Shadow", {{"TextMesh.text", title}}}};
            children(givers).push_back(o);
        }
        return {yards, givers, cars};
    }

    // The first seven members are initialised from files in this order. The maps after them are
    // filled by IndexPlaces at the end of construction.
    Json layout_, missions_, freeride_, links_, mudTraps_;
    std::string assets_;
    Json towing_;
    std::map<std::string, Place> places_;
    std::map<std::string, Json> loseZones_;
    std::map<std::string, Json> chains_;
    // This and the two lists below are empty until Missions has run. They are the one way its
    // results reach Hud and Managers.
    Json missionTasks_;
    std::vector<int> timedLevels_;
    std::vector<double> timedSeconds_;
    // Turns off the components that react to mud and snow while keeping the zones' trigger boxes.
    // hasFreeRide_ does the same for the free-ride controller, whose object stays so that the path
    // in GameManager still leads somewhere.
    bool hasDrivingZones_ = true;
    bool hasFreeRide_ = true;
};

}  // namespace

std::string BuildGameScene(const std::string& assetsDir) {
    Builder b(assetsDir);
    // Indented by one space per level and closed with a newline, so changes show up line by line
    // in the saved text. Keys come out in the order they were written, since Json is the ordered
    // type. Exceptions from the builder pass through, and no partial scene is returned.
    return b.Build().dump(1) + "\n";
}

}  // namespace th::scenegen
