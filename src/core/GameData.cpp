#include "core/GameData.hpp"

#include <stdexcept>

#include "platform/save/nrbf_reader.hpp"
#include "platform/save/nrbf_writer.hpp"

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
const Classes& classes() {
    static const Classes c;
    return c;
}

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

const ClassObject& requireClass(const Graph& g, const nrbf::Value& v, const char* name) {
    const ClassObject* c = g.get<ClassObject>(v);
    if (!c || c->className() != name) fail(std::string("expected a ") + name);
    return *c;
}

// The elements of an array member, or none for a null member.
const ArrayObject* arrayMember(const Graph& g, const ClassObject& owner, const char* member) {
    const nrbf::Value* v = owner.find(member);
    if (!v) fail(std::string("GameData has no ") + member);
    if (std::holds_alternative<Null>(*v)) return nullptr;
    const ArrayObject* a = g.get<ArrayObject>(*v);
    if (!a || a->lengths.size() != 1) fail(std::string(member) + " is not an array");
    return a;
}
}  // namespace

std::vector<uint8_t> EncodeGameData(const GameData& d) {
    const Classes& k = classes();
    Graph g;
    // The root first, so that it gets id 1; its members are filled in below.
    g.root = g.addObject(k.gameData, std::vector<nrbf::Value>(k.gameData->members.size(), Null{}));

    std::vector<nrbf::Value> cars;
    for (const auto& c : d.cars) {
        if (!c) {
            cars.push_back(Null{});
            continue;
        }
        ObjectRef type = g.addStruct(k.carType, {static_cast<int32_t>(c->type)});
        cars.push_back(g.addObject(k.playerCar, {type, c->engineUpgrade, c->brakeUpgrade, c->steerUpgrade,
                                                 c->tankVolume, c->MAXTANKVOLUME, c->durability, c->MAXDURABILITY,
                                                 c->price, c->bought, c->current}));
    }
    nrbf::Value carsArray = g.addArray(MemberType::classType("PlayerCar", kGameLibrary), std::move(cars));

    nrbf::Value positions = Null{}, rotations = Null{};
    if (d.hasPositions) {
        std::vector<nrbf::Value> p, r;
        for (auto& v : d.carPositions) p.push_back(g.addStruct(k.vector3, {v.x, v.y, v.z}));
        for (auto& q : d.carRotations) r.push_back(g.addStruct(k.quaternion, {q.x, q.y, q.z, q.w}));
        positions = g.addArray(MemberType::classType("Vector3Serializer", kGameLibrary), std::move(p));
        rotations = g.addArray(MemberType::classType("QuaternionSerializer", kGameLibrary), std::move(r));
    }
    nrbf::Value fog = Null{};
    if (d.fogOfWar) fog = g.addPrimitiveArray<uint8_t>(*d.fogOfWar);

    auto& root = std::get<ClassObject>(g[g.root]);
    root.values = {d.currentCar,  d.playerLevel,       d.missionLevel,
                   d.highestLevel, d.steeringType,     d.tutorialCompleted,
                   d.tutorialCompletedLogging,         d.tutorialCompletedTow,
                   d.menuSteeringChoose,               carsArray,
                   positions,      rotations,          fog};
    return nrbf::write(g);
}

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
        d.currentCar = root->get<int32_t>("currentCar");
        d.playerLevel = root->get<int32_t>("playerLevel");
        d.missionLevel = root->get<int32_t>("missionLevel");
        d.highestLevel = root->get<int32_t>("highestLevel");
        d.steeringType = root->get<int32_t>("steeringType");
        d.tutorialCompleted = root->get<int32_t>("tutorialCompleted");
        d.tutorialCompletedLogging = root->get<int32_t>("tutorialCompletedLogging");
        d.tutorialCompletedTow = root->get<int32_t>("tutorialCompletedTow");
        d.menuSteeringChoose = root->get<int32_t>("menuSteeringChoose");

        if (const ArrayObject* cars = arrayMember(g, *root, "cars")) {
            for (auto& e : cars->elements) {
                if (std::holds_alternative<Null>(e)) {
                    d.cars.push_back(nullptr);
                    continue;
                }
                const ClassObject& c = requireClass(g, e, "PlayerCar");
                auto car = std::make_shared<PlayerCar>();
                const nrbf::Value* type = c.find("type");
                if (!type) fail("PlayerCar has no type");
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
        if (!fog) fail("GameData has no fogOfWar");
        if (!std::holds_alternative<Null>(*fog)) {
            const PrimitiveArray* a = g.get<PrimitiveArray>(*fog);
            const std::vector<uint8_t>* bytesOf = a ? a->as<uint8_t>() : nullptr;
            if (!bytesOf) fail("fogOfWar is not a byte array");
            d.fogOfWar = std::make_shared<std::vector<uint8_t>>(*bytesOf);
        }
        return d;
    } catch (const nrbf::Error& e) {
        fail(std::string("not a GameData: ") + e.what());
    }
}

}  // namespace th
