/*
 * Supplies the save stream tests with input in two forms: bytes laid by hand in the .NET binary
 * serialization format, and object graphs built in memory. Stream appends to one byte vector, and
 * its calls chain. The graph builders describe the classes first, then add the values, and set the
 * root last; an object's values are matched to its members by position, so both lists must change
 * together. Nothing is random, so calls with the same options build the same graph.
 */
#pragma once

// Shared by the save stream tests: a byte builder for hand-laid streams and sample graphs.

#include "platform/save/nrbf_model.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace th::nrbf::test {

using Bytes = std::vector<std::uint8_t>;

// Builds a stream by hand, in the order the bytes appear.
class Stream {
public:
    // Like the other writers, returns the stream itself so that a whole record can be written as
    // one chain.
    Stream& u8(std::uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    Stream& raw(std::initializer_list<std::uint8_t> list) {
        bytes.insert(bytes.end(), list);
        return *this;
    }
    Stream& i32(std::int32_t v) {
        // Shifting the unsigned form gives the two's complement bytes, lowest first, on whatever
        // machine runs the test: -2 becomes FE FF FF FF.
        const auto bits = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
        return *this;
    }
    // Copies the bit pattern without converting the number: 1.5f is 3FC00000, written as 00 00 C0
    // 3F.
    Stream& f32(float v) { return i32(std::bit_cast<std::int32_t>(v)); }
    // Length-prefixed; test strings stay under 128 bytes, so one length byte.
    Stream& str(std::string_view s) {
        // From 128 on, the format continues the length in further bytes, which this single byte
        // cannot express. "Ann" becomes 03 41 6E 6E.
        bytes.push_back(static_cast<std::uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Seventeen bytes: the record type 0, the root object's id, the header id -1, then the format
    // version as major 1 and minor 0. The rootId must be the id the stream gives its root object.
    Stream& header(std::int32_t rootId = 1) {
        return u8(0).i32(rootId).i32(-1).i32(1).i32(0);
    }
    // Record type 12 ties an id to a library name; class records laid later refer to the library
    // by that id.
    Stream& library(std::int32_t id, std::string_view name) { return u8(12).i32(id).str(name); }
    // Appends the closing record only; the stream still takes further bytes, so a test can lay
    // data after the end.
    Stream& end() { return u8(11); }

    // Public, so a test can read the result or alter single bytes of a finished stream.
    Bytes bytes;
};

// True when needle occurs as one unbroken run. An empty needle is found in a non-empty haystack
// but not in an empty one.
inline bool containsSequence(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

inline constexpr const char* gameLibrary = "TaigaHaul";

inline MemberType int32Type() { return MemberType::primitive(PrimitiveType::Int32); }
inline MemberType floatType() { return MemberType::primitive(PrimitiveType::Single); }
// Used for enums and arrays of the game as well as for classes; for an array the name carries the
// brackets, as in "Truck[]".
inline MemberType gameClass(const char* name) { return MemberType::classType(name, gameLibrary); }

// The hand-laid golden graph:
//   Garage { level=7, money=-2, owner="Ann", fog=byte[]{FF,00,80}, favourite=Kind(2),
//            trucks=Truck[]{a, null, null, b, a} }
//   Truck  { kind: Kind (enum), fuel: float }   a = {Kind(0), 1.5}, b = {Kind(1), 0.25}
struct Golden {
    // The two refs below point to objects of this graph, so a test can check which truck an array
    // entry leads to.
    Graph graph;
    ObjectRef truckA;
    ObjectRef truckB;
};

inline Golden goldenGraph() {
    Golden golden;
    Graph& g = golden.graph;
    // An enum is described as a class with the single int member value__, and its values are added
    // as structs.
    const auto kind = makeClassInfo("Kind", gameLibrary, {{"value__", int32Type()}});
    const auto truck = makeClassInfo("Truck", gameLibrary,
                                     {{"kind", gameClass("Kind")}, {"fuel", floatType()}});
    const auto garage = makeClassInfo(
        "Garage", gameLibrary,
        {{"level", int32Type()},
         {"money", int32Type()},
         {"owner", MemberType::string()},
         {"fog", MemberType::primitiveArray(PrimitiveType::Byte)},
         {"favourite", gameClass("Kind")},
         {"trucks", gameClass("Truck[]")}});

    golden.truckA = g.addObject(truck, {g.addStruct(kind, {std::int32_t{0}}), 1.5f});
    golden.truckB = g.addObject(truck, {g.addStruct(kind, {std::int32_t{1}}), 0.25f});
    // The array is given its element type, "Truck", while the member that holds it is declared as
    // "Truck[]". truckA stands at both ends, so a reader has to yield the same object twice and
    // not a copy, and the two nulls in a row cover a run of empty entries.
    const ObjectRef trucks =
        g.addArray(gameClass("Truck"), {golden.truckA, Null{}, Null{}, golden.truckB, golden.truckA});
    // Values follow the members declared above: level, money, owner, fog, favourite, trucks.
    g.root = g.addObject(garage, {std::int32_t{7}, std::int32_t{-2}, g.addString("Ann"),
                                  g.addPrimitiveArray<std::uint8_t>({0xFF, 0x00, 0x80}),
                                  g.addStruct(kind, {std::int32_t{2}}), trucks});
    return golden;
}

// The shape the game saves: GameData with nine ints, the vehicle table, two struct arrays of
// poses and the fog map.
struct GameDataOptions {
    // 0 gives an empty array, not null, unlike the two sizes below.
    int cars = 4;
    int poses = 9;           // 0: carPositions and carRotations are null
    std::size_t fog = 16384; // 0: fogOfWar is null
};

inline Graph gameDataGraph(const GameDataOptions& options = {}) {
    Graph g;
    const auto carType = makeClassInfo("CarType", gameLibrary, {{"value__", int32Type()}});
    const auto boolType = MemberType::primitive(PrimitiveType::Boolean);
    const auto playerCar = makeClassInfo("PlayerCar", gameLibrary,
                                         {{"type", gameClass("CarType")},
                                          {"engineUpgrade", int32Type()},
                                          {"brakeUpgrade", int32Type()},
                                          {"steerUpgrade", int32Type()},
                                          {"tankVolume", floatType()},
                                          {"MAXTANKVOLUME", floatType()},
                                          {"durability", floatType()},
                                          {"MAXDURABILITY", floatType()},
                                          {"price", int32Type()},
                                          {"bought", boolType},
                                          {"current", boolType}});
    const auto vector3 = makeClassInfo("Vector3Serializer", gameLibrary,
                                       {{"x", floatType()}, {"y", floatType()}, {"z", floatType()}});
    const auto quaternion = makeClassInfo(
        "QuaternionSerializer", gameLibrary,
        {{"x", floatType()}, {"y", floatType()}, {"z", floatType()}, {"w", floatType()}});
    std::vector<Member> members;
    // The order of these names fixes which of the nine ints in the values list belongs to which
    // member.
    for (const char* name : {"currentCar", "playerLevel", "missionLevel", "highestLevel",
                             "steeringType", "tutorialCompleted", "tutorialCompletedLogging",
                             "tutorialCompletedTow", "menuSteeringChoose"}) {
        members.push_back({name, int32Type()});
    }
    members.push_back({"cars", gameClass("PlayerCar[]")});
    members.push_back({"carPositions", gameClass("Vector3Serializer[]")});
    members.push_back({"carRotations", gameClass("QuaternionSerializer[]")});
    members.push_back({"fogOfWar", MemberType::primitiveArray(PrimitiveType::Byte)});
    const auto gameData = makeClassInfo("GameData", gameLibrary, std::move(members));

    std::vector<Value> cars;
    for (int i = 0; i < options.cars; ++i) {
        // For car 3 this gives type 3, engine level 0, 43 of 80 in the tank, price 3000, neither
        // bought nor current. Only car 1 is current, so a table of fewer than two cars has no
        // current one.
        cars.push_back(g.addObject(
            playerCar, {g.addStruct(carType, {std::int32_t{i}}), std::int32_t{i % 3},
                        std::int32_t{1}, std::int32_t{2}, 40.0f + static_cast<float>(i), 80.0f,
                        0.5f, 100.0f, std::int32_t{1000 * i}, i < 2, i == 1}));
    }
    std::vector<Value> positions;
    std::vector<Value> rotations;
    for (int i = 0; i < options.poses; ++i) {
        const bool used = i < options.cars;  // entries past the table stay zero
        // Entry 3 has position {3, 6, -3} and rotation {0, 0.3, 0, 1}; with the default four cars,
        // entries 4 to 8 have a rotation of zeros, w included. Where f is 0, -f is negative zero:
        // equal to 0 as a number, but its last byte in the stream is 80.
        const float f = used ? static_cast<float>(i) : 0.0f;
        positions.push_back(g.addStruct(vector3, {f, f * 2, -f}));
        rotations.push_back(g.addStruct(quaternion, {0.0f, f / 10, 0.0f, used ? 1.0f : 0.0f}));
    }
    std::vector<std::uint8_t> fog(options.fog);
    for (std::size_t i = 0; i < fog.size(); ++i) {
        // Every seventh byte, starting with the first, is 0 and the others are 255, so a shifted
        // or cut map differs from the expected one.
        fog[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : 255);
    }

    // In member order: currentCar 0, playerLevel 12, missionLevel 5, highestLevel 9, steeringType
    // 1, then the three tutorial flags 1, 0, 1 and menuSteeringChoose 1.
    std::vector<Value> values = {std::int32_t{0}, std::int32_t{12}, std::int32_t{5},
                                 std::int32_t{9}, std::int32_t{1},  std::int32_t{1},
                                 std::int32_t{0}, std::int32_t{1},  std::int32_t{1}};
    values.push_back(g.addArray(gameClass("PlayerCar"), std::move(cars)));
    if (options.poses > 0) {
        values.push_back(g.addArray(gameClass("Vector3Serializer"), std::move(positions)));
        values.push_back(g.addArray(gameClass("QuaternionSerializer"), std::move(rotations)));
    } else {
        // Two nulls, one for each pose member; with only one, the fog map would land in the place
        // of carRotations.
        values.push_back(Null{});
        values.push_back(Null{});
    }
    if (options.fog > 0) {
        values.push_back(g.addPrimitiveArray(std::move(fog)));
    } else {
        values.push_back(Null{});
    }
    g.root = g.addObject(gameData, std::move(values));
    return g;
}

}  // namespace th::nrbf::test
