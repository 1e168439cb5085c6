/*
 * Checks generated geometry by its properties and not by stored vertex lists: triangle winding,
 * size, and terrain sampled between its grid points.
 */
#include <gtest/gtest.h>

#include "engine/scene/Mesh.hpp"
#include "engine/scene/Terrain.hpp"
#include "support/TestWorld.hpp"

using namespace th;

TEST(Primitives, ClosedShapesFaceOutwardAndFitTheirSize) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vector3 size;
    } cases[] = {
        {"box", Primitives::Box({2, 1, 4}), {2, 1, 4}},
        {"cylinder", Primitives::Cylinder(), {1, 2, 1}},
        {"capsule", Primitives::Capsule(), {1, 2, 1}},
        {"sphere", Primitives::Sphere(), {1, 1, 1}},
        {"cone", Primitives::Cone(), {1, 1, 1}},
    };
    for (auto& c : cases) {
        const Mesh& m = *c.mesh;
        ASSERT_EQ(m.triangles.size() % 3, 0u) << c.name;
        Vector3 centre = m.bounds().center;
        for (size_t i = 0; i < m.triangles.size(); i += 3) {
            Vector3 a = m.vertices[m.triangles[i]], b = m.vertices[m.triangles[i + 1]], d = m.vertices[m.triangles[i + 2]];
            // The winding order gives the normal's direction. Each shape is convex, so an outward
            // face points away from the centre of the bounds.
            Vector3 n = Vector3::Cross(b - a, d - a);
            if (n.sqrMagnitude() < 1e-12f) continue;  // degenerate slivers at the poles
            EXPECT_GT(Vector3::Dot(n, (a + b + d) / 3 - centre), 0) << c.name << " triangle " << i / 3;
        }
        EXPECT_EQ(m.bounds().size(), c.size) << c.name;
        EXPECT_EQ(m.normals.size(), m.vertices.size()) << c.name;
    }
}

TEST(TerrainData, HeightsAndNormals) {
    TerrainData t;
    t.Allocate(3, {20, 10, 20});
    // A ramp rising along +x: 0, 0.5, 1 of the height.
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) t.heights[z * 3 + x] = x * 0.5f;
    // Samples sit at 0, 0.5 and 1 across the width, so 0.25 lies midway between heights 0 and 0.5:
    // 0.25 * 10 = 2.5.
    EXPECT_FLOAT_EQ(t.GetInterpolatedHeight(0.25f, 0.5f), 2.5f);
    EXPECT_FLOAT_EQ(t.GetInterpolatedHeight(1.0f, 0.0f), 10.0f);
    Vector3 n = t.GetInterpolatedNormal(0.5f, 0.5f);
    EXPECT_LT(n.x, 0);  // leaning away from the climb
    EXPECT_NEAR(n.z, 0, 1e-5);
}
