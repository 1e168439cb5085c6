// Dents in a body panel: where they go, how deep, and their repair.
#include "support/VehicleFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// A 2 x 1 x 4 m panel, its front face at z = 2.
struct Panel {
    TestWorld w;
    GameObject* g = nullptr;
    MeshFilter* filter = nullptr;
    BodyDeformation* dents = nullptr;
    std::vector<Vector3> start;

    Panel() {
        g = w.Create("Body");
        g->transform()->setLocalScale({2, 1, 4});
        filter = g->AddComponent<MeshFilter>();
        filter->sharedMesh = Primitives::Box();
        g->AddComponent<MeshRenderer>();
        // The component's fields are filled in before the first step, since it prepares the listed
        // meshes when it starts.
        dents = g->AddComponent<BodyDeformation>();
        dents->meshFilters = {filter};
        dents->radius = 0.8f;
        // This step subdivides the mesh, so the resting positions are copied after it. Copied
        // earlier they would be the plain box's vertices, and moved() would pair them with the
        // wrong ones.
        w.Step(1);
        start = filter->sharedMesh->vertices;
    }
    // How far each vertex has moved, in metres.
    std::vector<float> moved() const {
        std::vector<float> out;
        // Both positions go through the transform because the panel is scaled: 0.1 along the
        // mesh's own z is 0.4 m here.
        const Transform& t = *g->transform();
        for (size_t i = 0; i < start.size(); ++i)
            out.push_back(Vector3::Distance(t.TransformPoint(start[i]), t.TransformPoint(filter->sharedMesh->vertices[i])));
        return out;
    }
};
}  // namespace

TEST(Deformation, PanelsAreSubdividedSoADentStaysWhereItHit) {
    Panel p;
    const Mesh& m = *p.filter->sharedMesh;
    // Each subdivision cuts a triangle into four: 12, 48, then 192 triangles, with three indices
    // each.
    EXPECT_EQ(m.triangles.size(), 12u * 3 * 16) << "two subdivisions of a box's twelve triangles";
    EXPECT_LT(Vector3::Distance(m.bounds().size(), Vector3::one), 1e-5f) << "the same box";

    p.dents->Deform({0, 0, 2}, {0, 0, -1}, 15);
    std::vector<float> d = p.moved();
    const Transform& t = *p.g->transform();
    float deepest = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        float away = Vector3::Distance(t.TransformPoint(p.start[i]), {0, 0, 2});
        if (away >= p.dents->radius) {
            EXPECT_EQ(d[i], 0) << "untouched beyond the radius";
        }
        deepest = std::max(deepest, d[i]);
    }
    // The full depth can be checked to a millimetre because a vertex lies right at the hit: the
    // first subdivision splits the front face's diagonal at its middle, (0, 0, 2). Depth grows
    // with the speed of the hit up to maxDeformation.
    EXPECT_NEAR(deepest, std::min(p.dents->maxDeformation, 15 * p.dents->depthPerSpeed), 1e-3f);
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i] > 0) {
            EXPECT_LT(t.TransformPoint(m.vertices[i]).z, t.TransformPoint(p.start[i]).z) << "pushed in";
        }
    }
}

TEST(Deformation, RepeatedHitsStopAtTheMaximumAndRepairUndoesThem) {
    Panel p;
    // The hits fall on one spot so that their depths would add up if the limit applied to each hit
    // and not to the total.
    for (int i = 0; i < 20; ++i) p.dents->Deform({0.3f, 0.2f, 2}, {0, 0, -1}, 30);
    for (float d : p.moved()) EXPECT_LE(d, p.dents->maxDeformation + 1e-4f);
    p.dents->Repair();
    for (float d : p.moved()) EXPECT_LT(d, 1e-5f);
}
