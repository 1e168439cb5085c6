/*
 * Turns the game's saved record into an MS-NRBF byte stream and back, and mends a record whose
 * values the game could not use. Encoding builds an object graph from the class descriptions in
 * Classes, and decoding walks such a graph by member name and throws std::runtime_error when its
 * shape is wrong. Decoding does not judge ranges: an impossible level or vehicle type passes
 * through it, and CheckGameData has to run on the result to catch it. The default vehicle table
 * serves that check as the source of replacements, matched by index.
 */
#include "core/GameData.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "engine/save/nrbf_reader.hpp"
#include "engine/save/nrbf_writer.hpp"

namespace th {

const char* const kGameLibrary = "TaigaHaul, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

namespace {
using nrbf::ArrayObject;
using nrbf::ClassInfoPtr;
using nrbf::ClassObject;
using nrbf::Graph;
using nrbf::MemberType;
using nrbf::Null;
using nrbf::ObjectRef;
using nrbf::PrimitiveArray;
using nrbf::PrimitiveType;
using nrbf::makeClassInfo;

MemberType prim(PrimitiveType t) { return MemberType::primitive(t); }
MemberType cls(const char* name) { return MemberType::classType(name, kGameLibrary); }

// The class layouts written to the stream. The order of members here is a contract with
// EncodeGameData, which passes values by position and without names, so a member added or moved
// here must be added or moved there too.
struct Classes {
    ClassInfoPtr gameData, playerCar, carType, vector3, quaternion;
    Classes() {
        const auto i32 = prim(PrimitiveType::Int32), f32 = prim(PrimitiveType::Single), b = prim(PrimitiveType::Boolean);
        gameData = makeClassInfo("GameData", kGameLibrary,
                                 {{"currentCar", i32},
                                  {"playerLevel", i32},
                                  {"missionLevel", i32},
                                  {"highestLevel", i32},
                                  {"steeringType", i32},
                                  {"tutorialCompleted", i32},
                                  {"tutorialCompletedLogging", i32},
                                  {"tutorialCompletedTow", i32},
                                  {"menuSteeringChoose", i32},
                                  {"cars", cls("PlayerCar[]")},
                                  {"carPositions", cls("Vector3Serializer[]")},
                                  {"carRotations", cls("QuaternionSerializer[]")},
                                  {"fogOfWar", MemberType::primitiveArray(PrimitiveType::Byte)}});
        playerCar = makeClassInfo("PlayerCar", kGameLibrary,
                                  {{"type", cls("CarType")},
                                   {"engineUpgrade", i32},
                                   {"brakeUpgrade", i32},
                                   {"steerUpgrade", i32},
                                   {"tankVolume", f32},
                                   {"MAXTANKVOLUME", f32},
                                   {"durability", f32},
                                   {"MAXDURABILITY", f32},
                                   {"price", i32},
                                   {"bought", b},
                                   {"current", b}});
        carType = makeClassInfo("CarType", kGameLibrary, {{"value__", i32}});
        vector3 = makeClassInfo("Vector3Serializer", kGameLibrary, {{"x", f32}, {"y", f32}, {"z", f32}});
        quaternion = makeClassInfo("QuaternionSerializer", kGameLibrary, {{"x", f32}, {"y", f32}, {"z", f32}, {"w", f32}});
    }
};
// Never destroyed: the save writer may still encode while the process ends.
const Classes& classes() {
    static const Classes* c = new Classes();
    return *c;
}

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

// Fails both when the value does not lead to a class object and when the class name differs by
// even one character. The result is a reference, not a copy, so the graph has to outlive its use.
const ClassObject& requireClass(const Graph& g, const nrbf::Value& v, const char* name) {
    const ClassObject* c = g.get<ClassObject>(v);
    if (!c || c->className() != name) fail(std::string("expected a ") + name);
    return *c;
}

// The elements of an array member, or none for a null member.
const ArrayObject* arrayMember(const Graph& g, const ClassObject& owner, const char* member) {
    // Three cases are kept apart: a member that does not exist is an error, a member that is null
    // is a legal "no array", and anything else must be an array with exactly one dimension.
    const nrbf::Value* v = owner.find(member);
    if (!v) fail(std::string("GameData has no ") + member);
    if (std::holds_alternative<Null>(*v)) return nullptr;
    const ArrayObject* a = g.get<ArrayObject>(*v);
    if (!a || a->lengths.size() != 1) fail(std::string(member) + " is not an array");
    return a;
}
}  // namespace

// Builds the graph from the leaves up beneath a root that is reserved first: each nested object is
// added before the object that refers to it, because the parent needs its reference as a value.
std::vector<uint8_t> EncodeGameData(const GameData& d) {
    const Classes& k = classes();
    Graph g;
    // The root first, so that it gets id 1; its members are filled in below.
    g.root = g.addObject(k.gameData, std::vector<nrbf::Value>(k.gameData->members.size(), Null{}));

    std::vector<nrbf::Value> cars;
    for (const auto& c : d.cars) {
        if (!c) {
            // An empty slot is written as a null element and not skipped, so that the records
            // after it keep their index.
            cars.push_back(Null{});
            continue;
        }
        // The enum is stored as an object of its own with the single member value__, so the
        // vehicle holds a reference to it and not a plain number.
        ObjectRef type = g.addStruct(k.carType, {static_cast<int32_t>(c->type)});
        // The values follow the member list of playerCar in Classes. Two neighbours of the same
        // type, such as engineUpgrade and brakeUpgrade, could be swapped here without any error.
        cars.push_back(g.addObject(k.playerCar, {type, c->engineUpgrade, c->brakeUpgrade, c->steerUpgrade,
                                                 c->tankVolume, c->MAXTANKVOLUME, c->durability, c->MAXDURABILITY,
                                                 c->price, c->bought, c->current}));
    }
    // The element type is the bare class name, while the member that holds the array is declared
    // in Classes with the "[]" form.
    nrbf::Value carsArray = g.addArray(MemberType::classType("PlayerCar", kGameLibrary), std::move(cars));

    // Positions and rotations are written together or are both null, which is the only pairing
    // that DecodeGameData accepts as present.
    nrbf::Value positions = Null{}, rotations = Null{};
    if (d.hasPositions) {
        std::vector<nrbf::Value> p, r;
        for (auto& v : d.carPositions) p.push_back(g.addStruct(k.vector3, {v.x, v.y, v.z}));
        for (auto& q : d.carRotations) r.push_back(g.addStruct(k.quaternion, {q.x, q.y, q.z, q.w}));
        positions = g.addArray(MemberType::classType("Vector3Serializer", kGameLibrary), std::move(p));
        rotations = g.addArray(MemberType::classType("QuaternionSerializer", kGameLibrary), std::move(r));
    }
    nrbf::Value fog = Null{};
    // The test is on the pointer, not on the contents: an allocated but empty grid is still
    // written as an array and not as null.
    if (d.fogOfWar) fog = g.addPrimitiveArray<uint8_t>(*d.fogOfWar);

    // The root is fetched again after the last add, so no reference into the graph is held while
    // the graph grows.
    auto& root = std::get<ClassObject>(g[g.root]);
    // Replaces the null placeholders with thirteen values in the order of the gameData member
    // list: nine integers, then the cars, the positions, the rotations and the fog.
    root.values = {d.currentCar,  d.playerLevel,       d.missionLevel,
                   d.highestLevel, d.steeringType,     d.tutorialCompleted,
                   d.tutorialCompletedLogging,         d.tutorialCompletedTow,
                   d.menuSteeringChoose,               carsArray,
                   positions,      rotations,          fog};
    return nrbf::write(g);
}

// Makes new objects on every call, so a caller may put them into a record and change them without
// touching another caller's table. The order matters, since CheckGameData replaces a record by the
// entry with the same index.
std::vector<PlayerCarRef> DefaultVehicleTable() {
    return {
        std::make_shared<PlayerCar>(CarType::LoggingTruck, 0, true, 100.0f, 100.0f),
        std::make_shared<PlayerCar>(CarType::LoggingTractor, 2000, false, 100.0f, 100.0f),
        std::make_shared<PlayerCar>(CarType::MAZLoggingTruck, 5000, false, 100.0f, 100.0f),
        std::make_shared<PlayerCar>(CarType::Kirovets, 7000, false, 100.0f, 100.0f),
    };
}

namespace {
// Collects one line per mended field.
struct Mender {
    // Empty after a check means that the record was left exactly as it was.
    std::vector<std::string> lines;
    template <class T>
    void set(const std::string& field, T& value, T mended) {
        // Equal values leave no line, so callers can pass a clamped result without testing it
        // first. A value that is not a number never equals anything, which is why amount and
        // capacity deal with it before they would come here.
        if (value == mended) return;
        lines.push_back(field + " was " + shown(value) + "; it is now " + shown(mended));
        value = mended;
    }
    // For example, an engineUpgrade of 0 with the limits 1 and kTopUpgradeLevel becomes 1 and is
    // reported, while one already within the limits passes silently.
    void clampInt(const std::string& field, int32_t& v, int32_t lo, int32_t hi) { set(field, v, std::clamp(v, lo, hi)); }
    // Not a number or outside 0..max: a full tank or a whole vehicle, or the nearest end.
    void amount(const std::string& field, float& v, float max) {
        // The finite test has to come first, because std::clamp hands a value that is not a number
        // straight back. With a max of 100, an infinite value becomes 100, 130 becomes 100 and -5
        // becomes 0.
        if (!std::isfinite(v)) lines.push_back(field + " was " + shown(v) + "; it is now " + shown(max)), v = max;
        else set(field, v, std::clamp(v, 0.0f, max));
    }
    // Makes the upper limit usable for amount: std::clamp is undefined when the upper end lies
    // below the lower one, which a negative capacity would cause. Large finite capacities are
    // kept.
    void capacity(const std::string& field, float& v) {
        if (!std::isfinite(v) || v <= 0) lines.push_back(field + " was " + shown(v) + "; it is now 100"), v = 100;
    }
    static std::string shown(int32_t v) { return std::to_string(v); }
    static std::string shown(float v) {
        // Spelled out because the text a stream prints for such a value differs between platforms.
        if (std::isnan(v)) return "not a number";
        std::ostringstream o;
        o << v;
        return o.str();
    }
};

// DecodeGameData casts whatever number the file holds, so a CarType can lie outside its
// enumerators. A type that passes here can also index EnumNames<CarType>::names.
bool knownType(CarType t) {
    int v = static_cast<int>(t);
    return v >= 0 && v < EnumNames<CarType>::count;
}

// Seven exact zeros stand for "no pose stored". UsablePose would refuse them, since a rotation of
// length zero is none, so CheckGameData asks this first to avoid reporting an entry that is merely
// empty.
bool isZero(const Vector3Serializer& p, const QuaternionSerializer& q) {
    return p.x == 0 && p.y == 0 && p.z == 0 && q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0;
}
}  // namespace

bool UsablePose(const Vector3Serializer& p, const QuaternionSerializer& q) {
    // The limit holds for each axis by itself, in both directions.
    constexpr float kFar = 1e5f;
    for (float c : {p.x, p.y, p.z})
        if (!std::isfinite(c) || std::fabs(c) > kFar) return false;
    for (float c : {q.x, q.y, q.z, q.w})
        if (!std::isfinite(c) || std::fabs(c) > 2) return false;
    // Compares the squared length, so the rotation must be longer than 0.5 but need not be
    // normalised: (0, 0, 0, 1) gives 1 and passes, while (0, 0, 0, 0.5) gives exactly 0.25 and is
    // refused.
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 0.25f;
}

// Mends the record in place. The vehicle records are held by shared pointers, so other holders of
// the same record see the mended values as well.
std::vector<std::string> CheckGameData(GameData& d) {
    Mender m;
    // Not a range check: every value other than 0 is set to 0 and reported.
    m.set("currentCar", d.currentCar, 0);
    m.clampInt("missionLevel", d.missionLevel, 0, kLastMission);
    m.clampInt("highestLevel", d.highestLevel, 0, kLastMission);  // 0: none played yet; the menu opens the first
    // A value outside 0 to 3 falls back to 0 and not to the nearest end, so 7 becomes 0 and not 3.
    if (d.steeringType < 0 || d.steeringType > 3) m.set("steeringType", d.steeringType, 0);
    // Any mark but 0 already counts as done; a flag to offer a screen, only 1.
    for (auto [name, flag] : {std::pair<const char*, int32_t*>{"tutorialCompleted", &d.tutorialCompleted},
                              {"tutorialCompletedLogging", &d.tutorialCompletedLogging},
                              {"tutorialCompletedTow", &d.tutorialCompletedTow}})
        if (*flag != 0) m.set(name, *flag, 1);
    if (d.menuSteeringChoose != 1) m.set("menuSteeringChoose", d.menuSteeringChoose, 0);

    // The game's vehicle list pairs its vehicles with the table by index, so
    // a record that cannot be used is replaced by the default one of its place.
    const std::vector<PlayerCarRef> defaults = DefaultVehicleTable();
    std::vector<PlayerCarRef> cars;
    for (size_t i = 0; i < d.cars.size(); ++i) {
        std::string at = "cars[" + std::to_string(i) + "]";
        PlayerCarRef c = d.cars[i];
        if (!c || !knownType(c->type)) {
            // Past the default table there is nothing to put in the record's place, so it is
            // dropped. With four defaults, a null at index 2 becomes default 2, while a null at
            // index 5 is left out.
            if (i >= defaults.size()) {
                m.lines.push_back(at + (c ? " is of an unknown vehicle type" : " is missing") + "; it is left out");
                continue;
            }
            // The unknown number is only printed. The name is looked up with the default's own
            // type, which is a valid index.
            m.lines.push_back(at + (c ? " is of an unknown vehicle type (" + std::to_string(static_cast<int>(c->type)) + ")"
                                      : " is missing") +
                              "; it is now the new player's " + EnumNames<CarType>::names[static_cast<int>(defaults[i]->type)]);
            c = defaults[i];
        }
        m.clampInt(at + ".engineUpgrade", c->engineUpgrade, 1, kTopUpgradeLevel);
        m.clampInt(at + ".brakeUpgrade", c->brakeUpgrade, 1, kTopUpgradeLevel);
        m.clampInt(at + ".steerUpgrade", c->steerUpgrade, 1, kTopUpgradeLevel);
        // The capacities are mended before the amounts, because amount uses them as its upper
        // limit.
        m.capacity(at + ".MAXTANKVOLUME", c->MAXTANKVOLUME);
        m.capacity(at + ".MAXDURABILITY", c->MAXDURABILITY);
        m.amount(at + ".tankVolume", c->tankVolume, c->MAXTANKVOLUME);
        m.amount(at + ".durability", c->durability, c->MAXDURABILITY);
        // A negative price takes the price of the default record of the same vehicle type, or 0
        // when the default table has no such type.
        if (c->price < 0) {
            int32_t price = 0;
            for (auto& def : defaults)
                if (def->type == c->type) price = def->price;
            m.set(at + ".price", c->price, price);
        }
        cars.push_back(c);
    }
    // The loop above never drops an index below the size of the default table, so the list can
    // only be short at its end. Two stored records gain defaults 2 and 3; an empty list becomes
    // the whole default table.
    for (size_t i = cars.size(); i < defaults.size(); ++i) {
        m.lines.push_back("cars has no record " + std::to_string(i) + "; it is now the new player's " +
                          EnumNames<CarType>::names[static_cast<int>(defaults[i]->type)]);
        cars.push_back(defaults[i]);
    }
    d.cars = std::move(cars);

    if (d.hasPositions) {
        // The two arrays are decoded separately and may differ in length, so only complete pairs
        // are looked at.
        size_t n = std::min(d.carPositions.size(), d.carRotations.size());
        for (size_t i = 0; i < n; ++i) {
            // Entries beyond the table, or of a vehicle the scene did not have, are zero and never read.
            if (i >= d.cars.size() || isZero(d.carPositions[i], d.carRotations[i]) ||
                UsablePose(d.carPositions[i], d.carRotations[i]))
                continue;
            m.lines.push_back("carPositions[" + std::to_string(i) + "] is not a place on the map; the vehicle starts where the scene puts it");
            // Both halves are reset even if only one was bad, because a pose is judged as a pair.
            d.carPositions[i] = Vector3Serializer();
            d.carRotations[i] = QuaternionSerializer();
        }
    }
    return m.lines;
}

// Works in two stages so that the message tells bytes that are no readable stream from a readable
// stream with the wrong content. The second stage copies everything into the result, as the graph
// ends with this call.
GameData DecodeGameData(const std::vector<uint8_t>& bytes) {
    Graph g;
    try {
        g = nrbf::read(bytes);
    } catch (const nrbf::Error& e) {
        fail(std::string("not a readable save stream: ") + e.what());
    }
    try {
        const ClassObject* root = std::get_if<ClassObject>(&g[g.root]);
        if (!root || root->className() != "GameData") fail("the file's root object is not a GameData");
        GameData d;
        // Members are found by name, so unlike in EncodeGameData their order in the stream does
        // not matter.
        d.currentCar = root->get<int32_t>("currentCar");
        d.playerLevel = root->get<int32_t>("playerLevel");
        d.missionLevel = root->get<int32_t>("missionLevel");
        d.highestLevel = root->get<int32_t>("highestLevel");
        d.steeringType = root->get<int32_t>("steeringType");
        d.tutorialCompleted = root->get<int32_t>("tutorialCompleted");
        d.tutorialCompletedLogging = root->get<int32_t>("tutorialCompletedLogging");
        d.tutorialCompletedTow = root->get<int32_t>("tutorialCompletedTow");
        d.menuSteeringChoose = root->get<int32_t>("menuSteeringChoose");

        // A null array leaves the list empty, which CheckGameData later fills with the default
        // vehicles.
        if (const ArrayObject* cars = arrayMember(g, *root, "cars")) {
            for (auto& e : cars->elements) {
                if (std::holds_alternative<Null>(e)) {
                    // Keeps the empty slot, so that the following vehicles stay at their index.
                    d.cars.push_back(nullptr);
                    continue;
                }
                const ClassObject& c = requireClass(g, e, "PlayerCar");
                auto car = std::make_shared<PlayerCar>();
                const nrbf::Value* type = c.find("type");
                if (!type) fail("PlayerCar has no type");
                // Any integer is accepted here; knownType decides later whether it names a
                // vehicle.
                car->type = static_cast<CarType>(requireClass(g, *type, "CarType").get<int32_t>("value__"));
                car->engineUpgrade = c.get<int32_t>("engineUpgrade");
                car->brakeUpgrade = c.get<int32_t>("brakeUpgrade");
                car->steerUpgrade = c.get<int32_t>("steerUpgrade");
                car->tankVolume = c.get<float>("tankVolume");
                car->MAXTANKVOLUME = c.get<float>("MAXTANKVOLUME");
                car->durability = c.get<float>("durability");
                car->MAXDURABILITY = c.get<float>("MAXDURABILITY");
                car->price = c.get<int32_t>("price");
                car->bought = c.get<bool>("bought");
                car->current = c.get<bool>("current");
                d.cars.push_back(std::move(car));
            }
        }
        const ArrayObject* pos = arrayMember(g, *root, "carPositions");
        const ArrayObject* rot = arrayMember(g, *root, "carRotations");
        // If just one of the two arrays is present it is ignored, and hasPositions stays false.
        if (pos && rot) {
            d.hasPositions = true;
            for (auto& e : pos->elements) {
                const ClassObject& v = requireClass(g, e, "Vector3Serializer");
                d.carPositions.push_back(Vector3Serializer({v.get<float>("x"), v.get<float>("y"), v.get<float>("z")}));
            }
            for (auto& e : rot->elements) {
                const ClassObject& q = requireClass(g, e, "QuaternionSerializer");
                d.carRotations.push_back(
                    QuaternionSerializer({q.get<float>("x"), q.get<float>("y"), q.get<float>("z"), q.get<float>("w")}));
            }
        }
        const nrbf::Value* fog = root->find("fogOfWar");
        // A missing member means a different layout and is an error; a null one simply means that
        // no fog was saved.
        if (!fog) fail("GameData has no fogOfWar");
        if (!std::holds_alternative<Null>(*fog)) {
            const PrimitiveArray* a = g.get<PrimitiveArray>(*fog);
            const std::vector<uint8_t>* bytesOf = a ? a->as<uint8_t>() : nullptr;
            if (!bytesOf) fail("fogOfWar is not a byte array");
            // The grid is copied out of the graph into an array of its own, which can then be
            // shared with the live map.
            d.fogOfWar = std::make_shared<std::vector<uint8_t>>(*bytesOf);
        }
        return d;
    } catch (const nrbf::Error& e) {
        fail(std::string("not a GameData: ") + e.what());
    }
}

}  // namespace th
