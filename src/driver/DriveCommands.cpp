// The console's `drive`: the test driver takes the player's vehicle along a
// route of named places, checkpoint chains and points.
#include <cstdlib>

#include "core/PlayerData.hpp"
#include "driver/FollowRoute.hpp"
#include "driver/RoadMap.hpp"
#include "driver/TowOnto.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/Console.hpp"
#include "engine/loop/Time.hpp"
#include "engine/scene/Asset.hpp"

namespace th {

namespace {

const char* kUsage =
    "drive [--low] [--lock] [--speed KMH] [--within SECONDS] [--trace] goal|PLACE|chain:NAME|X,Z ...  "
    "(the test driver takes the player's vehicle there by the roads, goal: the running mission's checkpoints and "
    "goal; waits until it arrives or the game stops)\n"
    "drive wait | drive stop | drive status";

// The whole string has to be a number: strtof must stop at its end, so "12x" and an empty string
// are refused.
bool number(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && !*end;
}

// Splits at the first comma: "120,-35" gives x 120 and z -35, while "1,2,3" fails because "2,3" is
// no number.
bool point(const std::string& s, float& x, float& z) {
    size_t comma = s.find(',');
    return comma != std::string::npos && number(s.substr(0, comma), x) && number(s.substr(comma + 1), z);
}

// The running mission's way as route items: its checkpoint chain (and the
// place after it), or the place of its goal; empty, with the reason, when no
// mission runs or the mission table does not say.
std::vector<std::string> MissionWay(std::string& error) {
    // Read and parsed on the first call, then kept for the life of the process. When the file
    // cannot be read, an empty Value is kept instead.
    static const Value table = [] {
        std::string text;
        return Assets::ReadText("game/missions.json", text) ? Value::Parse(text) : Value();
    }();
    if (PlayerData::GameRegime() != GameRegime::Missions) {
        error = "drive: goal: no mission is running";
        return {};
    }
    const Value* missions = table.find("missions");
    if (missions && missions->isArray())
        for (auto& m : missions->items()) {
            const Value* number = m.find("number");
            const Value* goal = m.find("goal");
            if (!number || !number->isNumber() || static_cast<int>(number->asNumber()) != PlayerData::missionLevel || !goal)
                continue;
            std::vector<std::string> way;
            // Adds a key only when it holds a string. A goal with chain "north" and then "yard"
            // gives "chain:north", "yard", in driving order.
            auto add = [&](const char* key, const char* prefix) {
                if (const Value* v = goal->find(key); v && v->isString()) way.push_back(prefix + v->asString());
            };
            add("chain", "chain:");
            add("then", "");
            add("at", "");
            if (way.empty()) error = "drive: goal: mission " + std::to_string(PlayerData::missionLevel) + " names no place";
            return way;
        }
    error = "drive: goal: mission " + std::to_string(PlayerData::missionLevel) + " is not in the mission table";
    return {};
}

// Handles the one-word forms first, then reads options, resolves each item to points and starts
// the job. The driver is handed nothing until the whole route is resolved, so a misspelt place
// leaves a running job alone.
ConsoleResult drive(const std::vector<std::string>& a) {
    TestDriver* d = TestDriver::Of(World::current());
    if (!d) return ConsoleResult::Fail("drive: no world");
    if (a.size() == 2 && a[1] == "stop") {
        d->Stop();
        return {};
    }
    if (a.size() == 2 && a[1] == "status") {
        ConsoleResult r;
        r.output = "drive: " + d->Progress();
        return r;
    }
    ConsoleResult r;
    // Set before the "wait" form is checked, because that form returns this result without
    // starting anything. A new drive returns the same result at the end and so waits in the same
    // way.
    r.waitFor = [](ConsoleResult& out) { return AwaitDriver(out, "drive"); };
    if (a.size() == 2 && a[1] == "wait") return r;

    RouteOptions options;
    size_t i = 1;
    // Options end at the first word without the two dashes, so they have to come before the
    // places.
    for (; i < a.size() && a[i].rfind("--", 0) == 0; ++i) {
        if (a[i] == "--low") options.lowGear = true;
        else if (a[i] == "--lock") options.diffLock = true;
        else if (a[i] == "--trace") options.trace = true;
        else if ((a[i] == "--speed" || a[i] == "--within") && i + 1 < a.size()) {
            float v = 0;
            if (!number(a[i + 1], v) || v <= 0) return ConsoleResult::Fail("drive: " + a[i] + " needs a number above 0");
            (a[i] == "--speed" ? options.speedKmh : options.withinSeconds) = v;
            ++i;
        } else {
            return ConsoleResult::Fail("drive: unknown option " + a[i] + "\nusage: " + kUsage);
        }
    }
    if (i == a.size()) return ConsoleResult::Fail(std::string("usage: ") + kUsage);

    DrivenVehicle vehicle = DrivenVehicle::Player();
    if (!vehicle.valid()) return ConsoleResult::Fail("drive: there is no player's vehicle to drive");
    const RoadMap& map = RoadMap::Shipped();
    // The path begins at the vehicle, so path.back() is valid for the first item and each leg
    // starts where the one before ended.
    std::vector<Vector3> path{vehicle.position()}, waypoints;
    // The leg's first point is left out because the path already ends there; this relies on Path
    // returning at least one point. Only the destination becomes a waypoint, while the road points
    // between go into the path alone.
    auto byRoad = [&](Vector3 to) {
        std::vector<Vector3> leg = map.Path(path.back(), to);
        path.insert(path.end(), leg.begin() + 1, leg.end());
        waypoints.push_back(to);
    };
    std::vector<std::string> items;
    for (; i < a.size(); ++i) {
        // "goal" is replaced where it stands by the mission's own items, so places may come before
        // and after it. An empty way means failure, with the reason in error.
        if (a[i] != "goal") {
            items.push_back(a[i]);
            continue;
        }
        std::string error;
        std::vector<std::string> way = MissionWay(error);
        if (way.empty()) return ConsoleResult::Fail(error);
        items.insert(items.end(), way.begin(), way.end());
    }
    std::string goal;
    for (const std::string& item : items) {
        float x = 0, z = 0;
        Vector3 place;
        // The order of the tests decides what a word means: the chain prefix first, then a pair of
        // numbers, and a place name last.
        if (item.rfind("chain:", 0) == 0) {
            const std::vector<Vector3>* chain = map.FindChain(item.substr(6));
            if (!chain || chain->empty()) return ConsoleResult::Fail("drive: the map has no checkpoint chain \"" + item.substr(6) + "\"");
            for (Vector3 p : *chain) byRoad(p);
        } else if (point(item, x, z)) {
            // The command gives no height, so the point takes that of the path's last point.
            path.push_back({x, path.back().y, z});  // a point is reached straight
            waypoints.push_back(path.back());
        } else if (map.FindPlace(item, place)) {
            byRoad(place);
        } else {
            return ConsoleResult::Fail("drive: the map has no place \"" + item + "\"");
        }
        // The last item names the whole route in the log and in the job.
        goal = item;
    }
    auto job = std::make_unique<FollowRoute>(path, waypoints, goal, options, &map);
    // The length has to be read before the next line, which moves the job away and leaves the
    // pointer null.
    Debug::Log(Str("drive: ", vehicle.name(), " to ", goal, ", ", static_cast<int>(job->length()), " m"));
    d->Begin(std::move(job), vehicle);
    return r;
}

const char* kTowUsage =
    "tow [--trace] CAR  (the test driver lines the tow truck up in front of the car of that name, backs the fork "
    "onto it and presses attach; waits until it is coupled or the game stops)";

ConsoleResult tow(const std::vector<std::string>& a) {
    TestDriver* d = TestDriver::Of(World::current());
    if (!d) return ConsoleResult::Fail("tow: no world");
    RouteOptions options;
    size_t i = 1;
    if (i < a.size() && a[i] == "--trace") {
        options.trace = true;
        ++i;
    }
    // Exactly one word must remain, the car's name. "tow --trace" alone leaves none and gets the
    // usage text, as do two names.
    if (i + 1 != a.size()) return ConsoleResult::Fail(std::string("usage: ") + kTowUsage);
    DrivenVehicle vehicle = DrivenVehicle::Player();
    if (!vehicle.valid()) return ConsoleResult::Fail("tow: there is no player's vehicle to drive");
    Debug::Log(Str("tow: ", vehicle.name(), " onto ", a[i]));
    d->Begin(std::make_unique<TowOnto>(a[i], options, &RoadMap::Shipped()), vehicle);
    ConsoleResult r;
    r.waitFor = [](ConsoleResult& out) { return AwaitDriver(out, "tow"); };
    return r;
}

// The initializer runs during static initialization and registers the commands as its side effect;
// the bool only gives it something to initialize.
const bool registered = [] {
    Console::Register("drive", kUsage, drive);
    Console::Register("tow", kTowUsage, tow);
    // Both values look the driver up at each reading and give 0 when there is none, so they can be
    // read before a drive has started.
    Console::RegisterValue("driven", [] {
        TestDriver* d = TestDriver::Of(World::current());
        return Value(d ? d->drivenSeconds() : 0.0);
    });
    Console::RegisterValue("standing", [] {
        TestDriver* d = TestDriver::Of(World::current());
        return Value(d ? d->standingSeconds() : 0.0);
    });
    return true;
}();

}  // namespace

}  // namespace th
