#include "engine/save/nrbf_test_util.hpp"

#include "engine/save/nrbf_reader.hpp"
#include "engine/save/nrbf_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace th::nrbf {
namespace {

using test::Bytes;
using test::containsSequence;
using test::Stream;

// The golden graph laid out by hand, record by record, as .NET lays it out.
Bytes goldenBytes() {
    Stream s;
    s.header(1);                                 // root id 1
    s.library(2, "TaigaHaul");                   // first id after the root
    s.u8(5).i32(1).str("Garage").i32(6)          // ClassWithMembersAndTypes, 6 members
        .str("level").str("money").str("owner").str("fog").str("favourite").str("trucks")
        .raw({0, 0, 1, 7, 4, 4})                 // Primitive x2, String, PrimitiveArray, Class x2
        .u8(8).u8(8)                             // Int32, Int32
        .u8(2)                                   // byte[]
        .str("Kind").i32(2)                      // enum class in library 2
        .str("Truck[]").i32(2)                   // array type in library 2
        .i32(2);                                 // Garage's library
    s.i32(7).i32(-2);                            // level, money: bare
    s.u8(6).i32(3).str("Ann");                   // owner: the string inline, id 3
    s.u8(9).i32(4);                              // fog: reference, queued
    s.u8(5).i32(-5).str("Kind").i32(1).str("value__").u8(0).u8(8).i32(2)  // favourite inline
        .i32(2);                                 // value__ = 2
    s.u8(9).i32(6);                              // trucks: reference, queued
    s.u8(15).i32(4).i32(3).u8(2).raw({0xFF, 0x00, 0x80});  // fog: ArraySinglePrimitive Byte
    s.u8(7).i32(6).u8(0).i32(1).i32(5)           // trucks: BinaryArray Single, rank 1, length 5
        .u8(4).str("Truck").i32(2);              // element type Class Truck
    s.u8(9).i32(7);                              // a
    s.u8(13).u8(2);                              // two nulls as one run
    s.u8(9).i32(8);                              // b
    s.u8(9).i32(7);                              // a again; this lookup uses up id 9
    s.u8(5).i32(7).str("Truck").i32(2).str("kind").str("fuel")
        .raw({4, 0}).str("Kind").i32(2).u8(11)   // Class Kind, Primitive Single
        .i32(2);
    s.u8(1).i32(-10).i32(-5).i32(0);             // a.kind: ClassWithId reusing Kind's metadata
    s.f32(1.5f);
    s.u8(1).i32(8).i32(7);                       // b: ClassWithId reusing a's metadata
    s.u8(1).i32(-11).i32(-5).i32(1);
    s.f32(0.25f);
    s.end();
    return s.bytes;
}

TEST(NrbfWriter, LaysOutTheGoldenGraphAsDotNetDoes) {
    const Bytes expected = goldenBytes();
    const Bytes actual = write(test::goldenGraph().graph);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "first difference at byte " << i;
    }
}

TEST(NrbfWriter, GoldenStreamReadsBackWithSharingAndStructs) {
    const Graph g = read(goldenBytes());
    const auto* garage = g.get<ClassObject>(g.root);
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(garage->className(), "Garage");
    EXPECT_EQ(garage->info->library, "TaigaHaul");
    EXPECT_EQ(garage->get<std::int32_t>("money"), -2);
    EXPECT_EQ(g.get<StringObject>(*garage->find("owner"))->value, "Ann");
    EXPECT_EQ(*g.get<PrimitiveArray>(*garage->find("fog"))->as<std::uint8_t>(),
              (std::vector<std::uint8_t>{0xFF, 0x00, 0x80}));

    const auto* favourite = g.get<ClassObject>(*garage->find("favourite"));
    ASSERT_NE(favourite, nullptr);
    EXPECT_TRUE(favourite->valueType);
    EXPECT_EQ(favourite->get<std::int32_t>("value__"), 2);

    const auto* trucks = g.get<ArrayObject>(*garage->find("trucks"));
    ASSERT_NE(trucks, nullptr);
    ASSERT_EQ(trucks->elements.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<Null>(trucks->elements[1]));
    EXPECT_TRUE(std::holds_alternative<Null>(trucks->elements[2]));
    EXPECT_EQ(trucks->elements[0], trucks->elements[4]);  // one shared object, not a copy
    const auto* a = g.get<ClassObject>(trucks->elements[0]);
    const auto* b = g.get<ClassObject>(trucks->elements[3]);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->valueType);
    EXPECT_EQ(a->info, b->info);  // metadata shared through ClassWithId
    EXPECT_EQ(a->get<float>("fuel"), 1.5f);
    EXPECT_EQ(g.get<ClassObject>(*b->find("kind"))->get<std::int32_t>("value__"), 1);
}

// The bytes after an object array's header for a given run of nulls.
TEST(NrbfWriter, MergesNullRunsOnlyInSingleDimensionArrays) {
    struct Case {
        int nulls;
        Bytes encoding;
    };
    const Case cases[] = {
        {1, {10}},
        {2, {13, 2}},
        {255, {13, 255}},
        {256, {14, 0x00, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        Graph g;
        std::vector<Value> elements(static_cast<std::size_t>(c.nulls), Null{});
        elements.push_back(std::int32_t{5});
        g.root = g.addArray(MemberType::object(), std::move(elements));
        Bytes expected = Stream().header(1).u8(16).i32(1).i32(c.nulls + 1).bytes;
        expected.insert(expected.end(), c.encoding.begin(), c.encoding.end());
        const Bytes tail = Stream().u8(8).u8(8).i32(5).end().bytes;  // MemberPrimitiveTyped
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(write(g), expected) << c.nulls << " nulls";
    }

    // A rectangular array writes each null on its own, as .NET does.
    Graph g;
    ArrayObject grid;
    grid.kind = ArrayKind::Rectangular;
    grid.elementType = MemberType::object();
    grid.lengths = {1, 2};
    grid.elements = {Null{}, Null{}};
    g.root = g.add(grid);
    const Bytes expected = Stream()
                               .header(1)
                               .u8(7).i32(1).u8(2).i32(2).i32(1).i32(2).u8(2)
                               .u8(10).u8(10)
                               .end()
                               .bytes;
    EXPECT_EQ(write(g), expected);
}

TEST(NrbfWriter, DeclaredTypeDecidesEncoding) {
    Graph g;
    const auto point = makeClassInfo("Point", "TaigaHaul", {{"x", test::int32Type()}});
    const ObjectRef name = g.addString("cab");
    const ObjectRef boxed = g.addStruct(point, {std::int32_t{3}});
    const auto holder = makeClassInfo("Holder", "TaigaHaul",
                                      {{"a", MemberType::object()},
                                       {"b", MemberType::object()},
                                       {"c", MemberType::string()},
                                       {"d", MemberType::string()},
                                       {"e", test::gameClass("Point")}});
    g.root = g.addObject(holder, {std::int16_t{-1}, boxed, name, name, boxed});
    const Bytes out = write(g);
    // An Int16 in an object slot carries its type.
    EXPECT_TRUE(containsSequence(out, {8, 7, 0xFF, 0xFF}));
    // A struct in an object slot is boxed: referenced (id 3) and written at the top level.
    EXPECT_TRUE(containsSequence(out, {9, 3, 0, 0, 0}));
    // The second use of the same string is a reference to the first (id 4).
    EXPECT_TRUE(containsSequence(out, Stream().u8(6).i32(4).str("cab").u8(9).i32(4).bytes));
    // The struct in a class-typed slot is copied inline with a negative id: -5, as the
    // string looked up twice running used up no id the second time. The boxed copy then
    // reuses the inline record's metadata.
    EXPECT_TRUE(containsSequence(out, Stream().u8(5).i32(-5).str("Point").bytes));
    EXPECT_TRUE(containsSequence(out, Stream().u8(1).i32(3).i32(-5).i32(3).end().bytes));
}

TEST(NrbfWriter, RejectsGraphsWithNoValidEncoding) {
    const auto one = makeClassInfo("One", "TaigaHaul", {{"v", test::int32Type()}});
    const auto text = makeClassInfo("Text", "TaigaHaul", {{"s", MemberType::string()}});
    const auto nest = makeClassInfo("Nest", "TaigaHaul", {{"next", test::gameClass("Nest")}});
    const auto character =
        makeClassInfo("Letter", "TaigaHaul", {{"c", MemberType::primitive(PrimitiveType::Char)}});
    struct Case {
        const char* name;
        std::function<Graph()> build;
        const char* message;
    };
    const Case cases[] = {
        {"empty graph", [] { return Graph{}; }, "no root"},
        {"primitive of another type",
         [&] {
             Graph g;
             g.root = g.addObject(one, {1.0f});
             return g;
         },
         "primitive type"},
        {"missing value",
         [&] {
             Graph g;
             g.root = g.addObject(one, {});
             return g;
         },
         "1 members but 0 values"},
        {"string slot holding a class",
         [&] {
             Graph g;
             g.root = g.addObject(text, {});
             std::get<ClassObject>(g[g.root]).values = {g.root};
             return g;
         },
         "declared a string"},
        {"dangling reference",
         [&] {
             Graph g;
             g.root = g.addObject(text, {ObjectRef{42}});
             return g;
         },
         "outside the graph"},
        {"invalid UTF-8",
         [&] {
             Graph g;
             g.root = g.addObject(text, {g.addString("\xC3\x28")});
             return g;
         },
         "UTF-8"},
        {"lone surrogate",
         [&] {
             Graph g;
             g.root = g.addObject(character, {char16_t{0xD800}});
             return g;
         },
         "surrogate"},
        {"malformed decimal",
         [&] {
             Graph g;
             g.root = g.addArray(MemberType::object(), {Decimal{"1e5"}});
             return g;
         },
         "decimal"},
        {"struct containing itself",
         [&] {
             Graph g;
             const ObjectRef s = g.addStruct(nest, {Null{}});
             std::get<ClassObject>(g[s]).values[0] = s;
             g.root = g.addObject(nest, {s});
             return g;
         },
         "contains itself"},
        {"structs nested too deeply",
         [&] {
             Graph g;
             Value next = Null{};
             for (std::size_t i = 0; i <= defaultMaxDepth; ++i) {
                 next = g.addStruct(nest, {next});
             }
             g.root = g.addObject(nest, {next});
             return g;
         },
         "too deeply"},
        {"class type without library",
         [&] {
             Graph g;
             g.root = g.addObject(
                 makeClassInfo("X", "TaigaHaul", {{"y", MemberType::classType("Y", "")}}),
                 {Null{}});
             return g;
         },
         "no library"},
        {"array lengths disagree with elements",
         [&] {
             Graph g;
             ArrayObject array;
             array.elementType = MemberType::object();
             array.lengths = {3};
             array.elements = {Null{}};
             g.root = g.add(array);
             return g;
         },
         "lengths say 3"},
    };
    for (const Case& c : cases) {
        try {
            write(c.build());
            ADD_FAILURE() << c.name << ": written without error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// Sixty-four nested structs are the most the writer produces and the reader accepts.
TEST(NrbfWriter, DeepestWritableNestingReadsBack) {
    const auto nest = makeClassInfo("Nest", "TaigaHaul", {{"next", test::gameClass("Nest")}});
    Graph g;
    Value next = Null{};
    for (std::size_t i = 0; i < defaultMaxDepth; ++i) {
        next = g.addStruct(nest, {next});
    }
    g.root = g.addObject(nest, {next});
    const Bytes out = write(g);
    EXPECT_EQ(write(read(out)), out);
}

}  // namespace
}  // namespace th::nrbf
