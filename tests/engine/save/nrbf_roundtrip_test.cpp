/*
 * Takes graphs through write() and read() and checks that what comes back matches what went in.
 * Known values are looked up by member name, while a second write() compared with the first bytes
 * covers the rest. The graphs are one shaped like a save in several sizes, one with each sampled
 * primitive in three positions, and a small cycle. Refs belong to the graph they came from, so
 * each is resolved in its own graph.
 */
#include "engine/save/nrbf_test_util.hpp"

#include "engine/save/nrbf_reader.hpp"
#include "engine/save/nrbf_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace th::nrbf {
namespace {

using test::Bytes;

TEST(NrbfRoundTrip, SaveShapedGraph) {
    const test::GameDataOptions shapes[] = {
        {},
        {.cars = 4, .poses = 0, .fog = 16384},  // saved in the menu before any game scene
        {.cars = 4, .poses = 9, .fog = 0},
        {.cars = 0, .poses = 0, .fog = 0},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.cars << " cars, " << shape.poses
                                        << " poses, " << shape.fog << " fog bytes");
        const Graph original = test::gameDataGraph(shape);
        const Bytes bytes = write(original);
        const Graph g = read(bytes);
        const auto* data = g.get<ClassObject>(g.root);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->className(), "GameData");
        EXPECT_EQ(data->get<std::int32_t>("playerLevel"), 12);
        EXPECT_EQ(data->get<std::int32_t>("menuSteeringChoose"), 1);

        // With no cars this is still an array, of length 0, whereas absent poses and fog are
        // stored as null.
        const auto* cars = g.get<ArrayObject>(*data->find("cars"));
        ASSERT_NE(cars, nullptr);
        ASSERT_EQ(cars->elements.size(), static_cast<std::size_t>(shape.cars));
        for (int i = 0; i < shape.cars; ++i) {
            const auto* car = g.get<ClassObject>(cars->elements[static_cast<std::size_t>(i)]);
            ASSERT_NE(car, nullptr);
            EXPECT_EQ(g.get<ClassObject>(*car->find("type"))->get<std::int32_t>("value__"), i);
            EXPECT_EQ(car->get<float>("tankVolume"), 40.0f + static_cast<float>(i));
            EXPECT_EQ(car->get<std::int32_t>("price"), 1000 * i);
            EXPECT_EQ(car->get<bool>("current"), i == 1);
        }

        const auto* positions = g.get<ArrayObject>(*data->find("carPositions"));
        const auto* rotations = g.get<ArrayObject>(*data->find("carRotations"));
        if (shape.poses == 0) {
            EXPECT_EQ(positions, nullptr);
            EXPECT_EQ(rotations, nullptr);
        } else {
            ASSERT_TRUE(positions && rotations);
            ASSERT_EQ(positions->elements.size(), static_cast<std::size_t>(shape.poses));
            // Pose 1 belongs to a car, so f is 1 and y is 2; pose 8 lies past the four cars and
            // stays zero, w included. A new shape with poses needs at least nine of them and two
            // to eight cars, or these checks no longer hold.
            const auto* p1 = g.get<ClassObject>(positions->elements[1]);
            ASSERT_NE(p1, nullptr);
            EXPECT_TRUE(p1->valueType);
            EXPECT_EQ(p1->get<float>("y"), 2.0f);
            EXPECT_EQ(g.get<ClassObject>(rotations->elements[8])->get<float>("w"), 0.0f);
        }

        const auto* fog = g.get<PrimitiveArray>(*data->find("fogOfWar"));
        if (shape.fog == 0) {
            EXPECT_EQ(fog, nullptr);
        } else {
            ASSERT_NE(fog, nullptr);
            const auto* originalFog = std::get<ClassObject>(original[original.root]).find("fogOfWar");
            EXPECT_EQ(fog->data, original.get<PrimitiveArray>(*originalFog)->data);
        }
        EXPECT_EQ(write(g), bytes);
    }
}

TEST(NrbfRoundTrip, EveryPrimitiveBareBoxedAndInArrays) {
    const Graph g = test::allPrimitivesGraph();
    const auto& original = std::get<ClassObject>(g[g.root]);
    const Graph back = read(write(g));
    const auto& object = std::get<ClassObject>(back[back.root]);
    for (const Value& sample : test::primitiveSamples()) {
        const std::string name = primitiveName(*primitiveType(sample));
        SCOPED_TRACE(name);
        EXPECT_EQ(*object.find("bare" + name), sample);
        // The slot is declared object, so the value has to bring its own type; the comparison
        // includes that type, and an Int16 coming back as an Int32 would fail.
        EXPECT_EQ(*object.find("boxed" + name), sample);
        const auto* array = back.get<PrimitiveArray>(*object.find("array" + name));
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->data, g.get<PrimitiveArray>(*original.find("array" + name))->data);
    }
    EXPECT_TRUE(test::rewritesIdentically(back));
}

TEST(NrbfRoundTrip, ReferenceCycles) {
    const auto node = makeClassInfo("Node", test::gameLibrary,
                                    {{"next", test::gameClass("Node")}, {"self", MemberType::object()}});
    Graph g;
    const ObjectRef a = g.addObject(node, {Null{}, Null{}});
    const ObjectRef b = g.addObject(node, {a, Null{}});
    // The first node had to be added with nulls, as the second did not exist yet. Patching it here
    // closes the cycle: next goes to b, and self back to a.
    std::get<ClassObject>(g[a]).values = {b, a};
    g.root = a;

    const Graph back = read(write(g));
    const auto& first = std::get<ClassObject>(back[back.root]);
    // Compares refs, not contents: a copy of the node with equal values would have a different
    // ref, and walking the contents would never end.
    EXPECT_EQ(std::get<ObjectRef>(first.values[1]), back.root);
    const auto* second = back.get<ClassObject>(first.values[0]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::get<ObjectRef>(second->values[0]), back.root);
    EXPECT_TRUE(test::rewritesIdentically(back));
}

}  // namespace
}  // namespace th::nrbf
