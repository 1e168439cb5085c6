/*
 * Feeds byte streams to read() and checks either the graph that comes out or the Error that stops
 * it. Valid layouts are judged by looking into the graph's slots and by writing it again, where
 * equal bytes stand for equal content. Bad input comes from a table of short hand-laid streams,
 * from cutting valid streams at each length and from changing one byte at a time. The caps on
 * nesting and slots have tests of their own.
 */
#include "engine/save/nrbf_test_util.hpp"

#include "engine/save/nrbf_reader.hpp"
#include "engine/save/nrbf_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace th::nrbf {
namespace {

using test::Bytes;
using test::Stream;

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// write() hands out ids and orders records by itself, so both layouts must end in the same bytes.
// The two nulls in trucks, for example, arrive as 10, 10 in one stream and as 14 with a count of 2
// in the other, and both leave as 13, 2.
TEST(NrbfReader, AcceptsOtherLayoutsOfTheSameGraph) {
    const Bytes canonical = write(test::goldenGraph().graph);
    EXPECT_EQ(write(read(test::reorderedGolden())), canonical);
    EXPECT_EQ(write(read(test::verboseGolden())), canonical);
}

TEST(NrbfReader, AcceptsClassRecordsWithoutMemberTypes) {
    const Graph g = read(test::untypedStream());
    const auto& loose = std::get<ClassObject>(g[g.root]);
    // The record lists member names without types, so the member is declared object and the
    // value's type comes from the record in its slot.
    EXPECT_EQ(loose.info->members[0].type, MemberType::object());
    EXPECT_EQ(loose.get<std::int32_t>("n"), 42);
    EXPECT_EQ(g.get<StringObject>(*loose.find("s"))->value, "hi");
    const auto* point = g.get<ClassObject>(*loose.find("p"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->info->library, "");
    EXPECT_EQ(point->get<std::int32_t>("x"), 3);
    EXPECT_TRUE(test::rewritesIdentically(g));
}

// Laid out exactly as .NET would, so reading and writing again gives the same bytes.
TEST(NrbfReader, ReadsEveryArrayShape) {
    const Bytes bytes = test::arrayShapesStream();
    const Graph g = read(bytes);
    const auto& root = std::get<ArrayObject>(g[g.root]);
    const auto* grid = g.get<ArrayObject>(root.elements[0]);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->kind, ArrayKind::Rectangular);
    EXPECT_EQ(grid->lengths, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(grid->lowerBounds, (std::vector<std::int32_t>{1, -1}));
    // Elements form one flat list in stream order, whatever the rank: 2 by 2 gives four, and index
    // 3 is the last one written.
    EXPECT_EQ(grid->elements[3], Value(std::int32_t{4}));

    const auto* jagged = g.get<ArrayObject>(root.elements[1]);
    ASSERT_NE(jagged, nullptr);
    EXPECT_EQ(jagged->kind, ArrayKind::Jagged);
    EXPECT_EQ(*g.get<PrimitiveArray>(jagged->elements[0])->as<std::int32_t>(),
              (std::vector<std::int32_t>{-7, 9}));
    EXPECT_TRUE(std::holds_alternative<Null>(jagged->elements[1]));

    const auto* strings = g.get<ArrayObject>(root.elements[2]);
    ASSERT_NE(strings, nullptr);
    // The second slot is a reference to string id 7, so both slots must hold the same ObjectRef,
    // not two equal strings.
    EXPECT_EQ(strings->elements[0], strings->elements[1]);
    EXPECT_TRUE(std::holds_alternative<Null>(strings->elements[3]));

    // The array length of 3 counts UTF-16 units, not bytes or characters. U+1F332 takes two of
    // them: less 0x10000 it is 0xF332, whose top ten bits 0x3C give 0xD83C and low ten bits 0x332
    // give 0xDF32.
    EXPECT_EQ(*g.get<PrimitiveArray>(root.elements[3])->as<char16_t>(),
              (std::vector<char16_t>{0xE9, 0xD83C, 0xDF32}));

    EXPECT_EQ(write(g), bytes);
}

TEST(NrbfReader, RejectsMalformedStreams) {
    // Returned by value, because header() gives a reference to a temporary that dies with the
    // statement. Each case also needs a stream of its own, as the builder appends in place.
    const auto header = [] { return Stream().header(1); };
    struct Case {
        const char* name;
        Bytes bytes;
        // Part of the expected Error text; without it a stream rejected for the wrong reason would
        // pass.
        const char* message;
    };
    // Many streams stop right after the bad field, so the expected text also shows that the reader
    // checks it before reading on; otherwise the error would be an early end. Some numbers sit on
    // an edge: 65536 times 65536 is 2^32, which wraps to 0 in 32 bits, and a length of 2 from
    // lower bound 2^31-1 puts the last index one past int32. String lengths hold seven bits a
    // byte, so FF FF FF FF 07 is 2^31-1, while a last byte of 0F gives 2^32-1.
    const Case cases[] = {
        {"empty input", {}, "ends early"},
        {"no header", Stream().u8(1).bytes, "no header"},
        {"version 2.0", Stream().u8(0).i32(1).i32(-1).i32(2).i32(0).end().bytes, "version"},
        {"unknown record", header().u8(19).bytes, "unknown record type 19"},
        {"unknown record in a slot", header().u8(16).i32(1).i32(1).u8(255).bytes,
         "unknown record type 255"},
        {"method call", header().u8(21).bytes, "not supported"},
        {"reference at the top level", header().u8(9).i32(1).bytes, "top level"},
        {"unknown array kind", header().u8(7).i32(1).u8(6).bytes, "unknown array kind"},
        {"rank 0", header().u8(7).i32(1).u8(0).i32(0).bytes, "rank 0"},
        {"rank 33", header().u8(7).i32(1).u8(2).i32(33).bytes, "rank 33"},
        {"jagged of rank 2", header().u8(7).i32(1).u8(1).i32(2).bytes, "rank 2"},
        {"negative length", header().u8(16).i32(1).i32(-1).bytes, "negative array length"},
        {"lower bound overflow",
         header().u8(7).i32(1).u8(3).i32(1).i32(2).i32(int32Max).bytes, "overflow"},
        {"huge primitive array", header().u8(15).i32(1).i32(int32Max).u8(8).i32(0).bytes,
         "exceed the data left"},
        {"too many elements",
         header().u8(7).i32(1).u8(2).i32(2).i32(65536).i32(65536).u8(2).bytes,
         "too many elements"},
        {"null run of two billion",
         header().u8(16).i32(1).i32(int32Max).u8(14).i32(int32Max).end().bytes,
         "more member values"},
        {"huge member count", header().u8(5).i32(1).str("C").i32(int32Max).bytes,
         "member count exceeds"},
        {"string longer than the stream",
         header().u8(6).i32(1).raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).bytes, "past the end"},
        {"six-byte string length",
         header().u8(6).i32(1).raw({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}).bytes,
         "overflows"},
        {"string length overflow",
         header().u8(6).i32(1).raw({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}).bytes, "overflows"},
        {"invalid UTF-8", header().u8(6).i32(1).u8(2).raw({0xC3, 0x28}).end().bytes, "UTF-8"},
        {"overlong UTF-8", header().u8(6).i32(1).u8(2).raw({0xC0, 0xAF}).end().bytes, "UTF-8"},
        {"UTF-8 surrogate", header().u8(6).i32(1).u8(3).raw({0xED, 0xA0, 0x80}).end().bytes,
         "UTF-8"},
        {"boolean 2", header().u8(15).i32(1).i32(1).u8(1).u8(2).end().bytes, "boolean"},
        {"primitive type 4", header().u8(15).i32(1).i32(0).u8(4).bytes, "primitive type 4"},
        {"primitive type String", header().u8(15).i32(1).i32(0).u8(18).bytes,
         "primitive type 18"},
        {"member type kind 8", header().u8(5).i32(1).str("C").i32(1).str("m").u8(8).bytes,
         "member type kind 8"},
        {"invalid character", header().u8(15).i32(1).i32(1).u8(3).u8(0xFF).end().bytes,
         "character"},
        {"surrogate pair cut by the array end",
         header().u8(15).i32(1).i32(1).u8(3).raw({0xF0, 0x9F, 0x8C, 0xB2}).end().bytes,
         "split"},
        {"malformed decimal", header().u8(16).i32(1).i32(1).u8(8).u8(5).str("1.").end().bytes,
         "decimal"},
        {"unknown library", header().u8(5).i32(1).str("C").i32(0).i32(9).bytes,
         "unknown library id 9"},
        {"empty library name", header().library(2, "").bytes, "empty name"},
        {"duplicate library", header().library(2, "A").library(2, "B").bytes,
         "duplicate library id 2"},
        {"duplicate object id", header().u8(6).i32(1).str("a").u8(6).i32(1).str("b").bytes,
         "duplicate object id 1"},
        {"object id 0", header().u8(6).i32(0).str("a").bytes, "object id 0"},
        {"unknown metadata", header().u8(1).i32(1).i32(5).bytes, "unknown metadata id 5"},
        {"dangling reference", header().u8(16).i32(1).i32(1).u8(9).i32(99).end().bytes,
         "missing object id 99"},
        {"missing root", Stream().header(5).u8(6).i32(1).str("a").end().bytes,
         "root object id 5"},
        {"null run past the array end", header().u8(16).i32(1).i32(2).u8(13).u8(3).bytes,
         "past the end of the array"},
        {"empty null run", header().u8(16).i32(1).i32(2).u8(13).u8(0).bytes, "empty null run"},
        {"null run in a member",
         header().u8(4).i32(1).str("C").i32(1).str("m").u8(2).u8(13).u8(2).bytes,
         "outside an array"},
        {"string member holding a class",
         header().u8(4).i32(1).str("C").i32(1).str("m").u8(1).u8(9).i32(1).end().bytes,
         "declared a string"},
        {"byte[] member holding an int[]",
         header().u8(4).i32(1).str("C").i32(1).str("m").u8(7).u8(2).u8(9).i32(2)
             .u8(15).i32(2).i32(0).u8(8).end().bytes,
         "primitive array"},
        {"number in a string array", header().u8(17).i32(1).i32(1).u8(8).u8(8).i32(3).end().bytes,
         "declared a string"},
        {"data after the end", header().u8(6).i32(1).str("a").end().u8(0).bytes,
         "after the message end"},
        {"no message end", header().u8(6).i32(1).str("a").bytes, "ends early"},
    };
    for (const Case& c : cases) {
        // Only Error counts as a rejection. Another exception, such as std::bad_alloc from an
        // unchecked length, leaves the loop and fails the test.
        try {
            read(c.bytes);
            ADD_FAILURE() << c.name << ": read without error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// Inlining these records as structs would write 2^40 copies. A record referenced by id has an
// identity, so it reads as an object.
TEST(NrbfReader, RecordsReferencedByIdAreNotCopiedAsStructs) {
    const Bytes bytes = test::sharedRecordsStream(40);
    const Graph g = read(bytes);
    const auto& root = std::get<ClassObject>(g[g.root]);
    // Its id is negative, like those of structs laid inline elsewhere, but being reached through
    // references makes it a shared object.
    EXPECT_FALSE(g.get<ClassObject>(root.values[0])->valueType);
    // One copy per record keeps the output in proportion to the input; the factor of 2 leaves room
    // for layout differences, while repeated expansion would soon pass it.
    EXPECT_LT(write(g).size(), 2 * bytes.size());
    EXPECT_TRUE(test::rewritesIdentically(g));
}

TEST(NrbfReader, CapsNesting) {
    // nestedStream(n) puts n records inside the root, so the root itself does not count against
    // the cap and a depth equal to the cap is still read.
    EXPECT_NO_THROW(read(test::nestedStream(static_cast<int>(defaultMaxDepth))));
    EXPECT_THROW(read(test::nestedStream(static_cast<int>(defaultMaxDepth) + 1)), Error);
    // Far past the cap: stops at the cap instead of recursing into a stack overflow.
    EXPECT_THROW(read(test::nestedStream(200000)), Error);
    EXPECT_THROW(read(test::nestedStream(10), ReadLimits{.maxDepth = 9}), Error);
}

TEST(NrbfReader, SlotLimitIsConfigurable) {
    const Bytes bytes = write(test::gameDataGraph());
    EXPECT_NO_THROW(read(bytes));
    // GameData has 13 members and each of the four default cars 11, so the stream holds at least
    // 13 + 44 = 57 values, past the 50 allowed.
    EXPECT_THROW(read(bytes, ReadLimits{.maxSlots = 50}), Error);
}

TEST(NrbfReader, EveryTruncationIsAnError) {
    for (const Bytes& whole : {write(test::goldenGraph().graph),
                               write(test::gameDataGraph({.cars = 2, .poses = 3, .fog = 40}))}) {
        // Runs from the empty prefix to the one that lacks just the final message end byte, which
        // must fail too although the graph data is complete.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_THROW(read(prefix), Error) << "prefix of " << n << " bytes";
        }
    }
}

// A small fuzz in the test run: every byte of a valid stream replaced by a few values. The
// reader must fail cleanly or give a graph that writes and reads back unchanged.
TEST(NrbfReader, CorruptBytesFailCleanly) {
    const Bytes original = write(test::goldenGraph().graph);
    int accepted = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const std::uint8_t b = original[i];
        // The xor values flip the lowest and the highest bit. On a string's length byte the latter
        // sets the continuation bit: 6 becomes 0x86, and the next byte is taken as more of the
        // length.
        for (const std::uint8_t replacement :
             {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(b ^ 0x01),
              static_cast<std::uint8_t>(b ^ 0x80)}) {
            if (replacement == b) {
                continue;
            }
            Bytes mutated = original;
            mutated[i] = replacement;
            Graph g;
            try {
                g = read(mutated);
            } catch (const Error&) {
                continue;
            }
            ++accepted;
            // A trial write must come first: rewritesIdentically() calls write() on the graph
            // outside its own try, so an Error from there would end the whole test.
            try {
                write(g);
            } catch (const Error&) {
                continue;  // readable but not writable, such as a struct that contains itself
            }
            EXPECT_TRUE(test::rewritesIdentically(g)) << "byte " << i << " = " << int(replacement);
        }
    }
    EXPECT_GT(accepted, 0);  // value bytes change values, not validity
}

}  // namespace
}  // namespace th::nrbf
