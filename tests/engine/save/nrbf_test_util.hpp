#pragma once

// Shared by the save stream tests: a byte builder for hand-laid streams and sample graphs.

#include "engine/save/nrbf_model.hpp"
#include "engine/save/nrbf_reader.hpp"
#include "engine/save/nrbf_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace th::nrbf::test {

using Bytes = std::vector<std::uint8_t>;

// Builds a stream by hand, in the order the bytes appear.
class Stream {
public:
    Stream& u8(std::uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    Stream& raw(std::initializer_list<std::uint8_t> list) {
        bytes.insert(bytes.end(), list);
        return *this;
    }
    Stream& i32(std::int32_t v) {
        const auto bits = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
        return *this;
    }
    Stream& f32(float v) { return i32(std::bit_cast<std::int32_t>(v)); }
    // Length-prefixed; test strings stay under 128 bytes, so one length byte.
    Stream& str(std::string_view s) {
        bytes.push_back(static_cast<std::uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Stream& header(std::int32_t rootId = 1) {
        return u8(0).i32(rootId).i32(-1).i32(1).i32(0);
    }
    Stream& library(std::int32_t id, std::string_view name) { return u8(12).i32(id).str(name); }
    Stream& end() { return u8(11); }

    Bytes bytes;
};

inline bool containsSequence(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// What every graph the writer accepts must satisfy: its stream reads back, and the graph read
// back writes the very same bytes.
inline ::testing::AssertionResult rewritesIdentically(const Graph& graph) {
    const Bytes first = write(graph);
    Bytes second;
    try {
        second = write(read(first));
    } catch (const Error& e) {
        return ::testing::AssertionFailure() << "own stream does not read back: " << e.what();
    }
    if (first != second) {
        return ::testing::AssertionFailure() << "rewriting changed the stream";
    }
    return ::testing::AssertionSuccess();
}

inline constexpr const char* gameLibrary = "TaigaHaul";

inline MemberType int32Type() { return MemberType::primitive(PrimitiveType::Int32); }
inline MemberType floatType() { return MemberType::primitive(PrimitiveType::Single); }
inline MemberType gameClass(const char* name) { return MemberType::classType(name, gameLibrary); }

// The hand-laid golden graph:
//   Garage { level=7, money=-2, owner="Ann", fog=byte[]{FF,00,80}, favourite=Kind(2),
//            trucks=Truck[]{a, null, null, b, a} }
//   Truck  { kind: Kind (enum), fuel: float }   a = {Kind(0), 1.5}, b = {Kind(1), 0.25}
struct Golden {
    Graph graph;
    ObjectRef truckA;
    ObjectRef truckB;
};

inline Golden goldenGraph() {
    Golden golden;
    Graph& g = golden.graph;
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
    const ObjectRef trucks =
        g.addArray(gameClass("Truck"), {golden.truckA, Null{}, Null{}, golden.truckB, golden.truckA});
    g.root = g.addObject(garage, {std::int32_t{7}, std::int32_t{-2}, g.addString("Ann"),
                                  g.addPrimitiveArray<std::uint8_t>({0xFF, 0x00, 0x80}),
                                  g.addStruct(kind, {std::int32_t{2}}), trucks});
    return golden;
}

// Class records of the golden graph's classes, for laying it out by hand in other ways.
inline Stream& garageClassRecord(Stream& s, std::int32_t id, std::int32_t library) {
    return s.u8(5).i32(id).str("Garage").i32(6)
        .str("level").str("money").str("owner").str("fog").str("favourite").str("trucks")
        .raw({0, 0, 1, 7, 4, 4}).u8(8).u8(8).u8(2)
        .str("Kind").i32(library).str("Truck[]").i32(library).i32(library);
}

inline Stream& truckClassRecord(Stream& s, std::int32_t id, std::int32_t library) {
    return s.u8(5).i32(id).str("Truck").i32(2).str("kind").str("fuel")
        .raw({4, 0}).str("Kind").i32(library).u8(11).i32(library);
}

inline Stream& kindClassRecord(Stream& s, std::int32_t id, std::int32_t library,
                               std::int32_t value) {
    return s.u8(5).i32(id).str("Kind").i32(1).str("value__").u8(0).u8(8).i32(library).i32(value);
}

// Another writer's layout of the golden graph: other ids, the root last, forward references
// everywhere, metadata reused in the other direction, nulls one by one, byte[] as a
// BinaryArray and the string at the top level.
inline Bytes reorderedGolden() {
    Stream s;
    s.header(100).library(7, "TaigaHaul");
    s.u8(7).i32(50).u8(0).i32(1).i32(5).u8(4).str("Truck").i32(7)
        .u8(9).i32(60).u8(10).u8(10).u8(9).i32(61).u8(9).i32(60);
    truckClassRecord(s, 61, 7);
    kindClassRecord(s, -3, 7, 1).f32(0.25f);
    s.u8(1).i32(60).i32(61).u8(1).i32(-4).i32(-3).i32(0).f32(1.5f);
    s.u8(6).i32(30).str("Ann");
    s.u8(7).i32(40).u8(0).i32(1).i32(3).u8(0).u8(2).raw({0xFF, 0x00, 0x80});
    garageClassRecord(s, 100, 7);
    s.i32(7).i32(-2).u8(9).i32(30).u8(9).i32(40);
    s.u8(1).i32(-9).i32(-3).i32(2);
    s.u8(9).i32(50).end();
    return s.bytes;
}

// The golden layout with no metadata reuse at all, an unused library announced inside a
// member slot, a SingleOffset array with lower bound 0 and the null run as ObjectNullMultiple.
inline Bytes verboseGolden() {
    Stream s;
    s.header(1).library(2, "TaigaHaul");
    garageClassRecord(s, 1, 2);
    s.i32(7).i32(-2).u8(6).i32(3).str("Ann").u8(9).i32(4);
    s.library(3, "Unused");
    kindClassRecord(s, -5, 2, 2);
    s.u8(9).i32(6);
    s.u8(15).i32(4).i32(3).u8(2).raw({0xFF, 0x00, 0x80});
    s.u8(7).i32(6).u8(3).i32(1).i32(5).i32(0).u8(4).str("Truck").i32(2)
        .u8(9).i32(7).u8(14).i32(2).u8(9).i32(8).u8(9).i32(7);
    truckClassRecord(s, 7, 2);
    kindClassRecord(s, -10, 2, 0).f32(1.5f);
    truckClassRecord(s, 8, 2);
    kindClassRecord(s, -11, 2, 1).f32(0.25f);
    s.end();
    return s.bytes;
}

// Class records without member types (ClassWithMembers, SystemClassWithMembers): every value
// then carries its own record.
inline Bytes untypedStream() {
    Stream s;
    s.header(1).library(2, "TaigaHaul");
    s.u8(3).i32(1).str("Loose").i32(3).str("n").str("s").str("p").i32(2)
        .u8(8).u8(8).i32(42)         // MemberPrimitiveTyped Int32
        .u8(6).i32(5).str("hi")
        .u8(9).i32(6);
    s.u8(2).i32(6).str("System.Drawing.Point").i32(1).str("x").u8(8).u8(8).i32(3);
    s.end();
    return s.bytes;
}

// Every array record shape, laid out as .NET lays out an object[] of them.
inline Bytes arrayShapesStream() {
    Stream s;
    s.header(1);
    s.u8(16).i32(1).i32(4).u8(9).i32(2).u8(9).i32(3).u8(9).i32(4).u8(9).i32(5);
    // int[2,2] with lower bounds 1 and -1
    s.u8(7).i32(2).u8(5).i32(2).i32(2).i32(2).i32(1).i32(-1).u8(0).u8(8)
        .i32(1).i32(2).i32(3).i32(4);
    // int[][]: a reference and a null
    s.u8(7).i32(3).u8(1).i32(1).i32(2).u8(7).u8(8).u8(9).i32(6).u8(10);
    // string[]: a string, the same string again, two nulls
    s.u8(17).i32(4).i32(4).u8(6).i32(7).str("fir").u8(9).i32(7).u8(13).u8(2);
    // char[]: U+00E9 and U+1F332, three UTF-16 units in six UTF-8 bytes
    s.u8(15).i32(5).i32(3).u8(3).raw({0xC3, 0xA9, 0xF0, 0x9F, 0x8C, 0xB2});
    s.u8(15).i32(6).i32(2).u8(8).i32(-7).i32(9);
    s.end();
    return s.bytes;
}

// A class record whose only member holds the next record inline, `depth` levels deep.
inline Bytes nestedStream(int depth) {
    Stream s;
    s.header(1).library(2, "L");
    s.u8(5).i32(1).str("N").i32(1).str("next").u8(2).i32(2);
    for (int k = 1; k <= depth; ++k) {
        s.u8(1).i32(-k).i32(1);
    }
    s.u8(10).end();
    return s.bytes;
}

// Negative-id records, each referring to the next one twice by id.
inline Bytes sharedRecordsStream(int levels) {
    Stream s;
    s.header(1).library(2, "L");
    const auto twoMembers = [&s](std::int32_t id, const char* name) {
        s.u8(5).i32(id).str(name).i32(2).str("a").str("b").raw({4, 4})
            .str("S").i32(2).str("S").i32(2).i32(2);
    };
    twoMembers(1, "R");
    s.u8(9).i32(-1).u8(9).i32(-1);
    for (int k = 1; k <= levels; ++k) {
        if (k == 1) {
            twoMembers(-1, "S");
        } else {
            s.u8(1).i32(-k).i32(-1);
        }
        if (k < levels) {
            s.u8(9).i32(-(k + 1)).u8(9).i32(-(k + 1));
        } else {
            s.u8(10).u8(10);
        }
    }
    s.end();
    return s.bytes;
}

// One value of every primitive, picked to catch sign, width and byte order slips.
inline std::vector<Value> primitiveSamples() {
    return {
        true,
        std::uint8_t{200},
        char16_t{0x20AC},
        Decimal{"-12.50"},
        -0.5,
        std::int16_t{-300},
        std::int32_t{-70000},
        std::int64_t{-5'000'000'000},
        std::int8_t{-100},
        3.25f,
        TimeSpan{-36'000'000'000},
        DateTime{0x8000'0000'0000'0001u},
        std::uint16_t{65000},
        std::uint32_t{4'000'000'000u},
        std::uint64_t{18'000'000'000'000'000'000u},
    };
}

// A class with, for every primitive P, members "bareP" (declared P), "boxedP" (declared
// object) and "arrayP" (a P[] of {sample, default, sample}).
inline Graph allPrimitivesGraph() {
    Graph g;
    std::vector<Member> members;
    std::vector<Value> values;
    for (const Value& sample : primitiveSamples()) {
        const PrimitiveType type = *primitiveType(sample);
        const std::string name = primitiveName(type);
        members.push_back({"bare" + name, MemberType::primitive(type)});
        values.push_back(sample);
        members.push_back({"boxed" + name, MemberType::object()});
        values.push_back(sample);
        members.push_back({"array" + name, MemberType::primitiveArray(type)});
        values.push_back(std::visit(
            [&g](const auto& v) -> Value {
                using T = std::decay_t<decltype(v)>;
                if constexpr (isPrimitive<T>) {
                    return g.addPrimitiveArray(std::vector<T>{v, T{}, v});
                } else {
                    return Null{};
                }
            },
            sample));
    }
    g.root = g.addObject(makeClassInfo("AllKinds", gameLibrary, members), values);
    return g;
}

// The shape the game saves: GameData with nine ints, the vehicle table, two struct arrays of
// poses and the fog map.
struct GameDataOptions {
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
        cars.push_back(g.addObject(
            playerCar, {g.addStruct(carType, {std::int32_t{i}}), std::int32_t{i % 3},
                        std::int32_t{1}, std::int32_t{2}, 40.0f + static_cast<float>(i), 80.0f,
                        0.5f, 100.0f, std::int32_t{1000 * i}, i < 2, i == 1}));
    }
    std::vector<Value> positions;
    std::vector<Value> rotations;
    for (int i = 0; i < options.poses; ++i) {
        const bool used = i < options.cars;  // entries past the table stay zero
        const float f = used ? static_cast<float>(i) : 0.0f;
        positions.push_back(g.addStruct(vector3, {f, f * 2, -f}));
        rotations.push_back(g.addStruct(quaternion, {0.0f, f / 10, 0.0f, used ? 1.0f : 0.0f}));
    }
    std::vector<std::uint8_t> fog(options.fog);
    for (std::size_t i = 0; i < fog.size(); ++i) {
        fog[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : 255);
    }

    std::vector<Value> values = {std::int32_t{0}, std::int32_t{12}, std::int32_t{5},
                                 std::int32_t{9}, std::int32_t{1},  std::int32_t{1},
                                 std::int32_t{0}, std::int32_t{1},  std::int32_t{1}};
    values.push_back(g.addArray(gameClass("PlayerCar"), std::move(cars)));
    if (options.poses > 0) {
        values.push_back(g.addArray(gameClass("Vector3Serializer"), std::move(positions)));
        values.push_back(g.addArray(gameClass("QuaternionSerializer"), std::move(rotations)));
    } else {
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
