// Ground pressed in by the heat sources on the player's vehicle.
#include <gtest/gtest.h>

#include "core/CarView.hpp"
#include "core/GameManager.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/input/Input.hpp"
#include "support/TestWorld.hpp"
#include "support/game/DrivingKit.hpp"
#include "world/Deformable.hpp"

using namespace th;
using namespace th::test;

namespace {

constexpr float kDt = 1.0f / 60;

// A player's vehicle with one heat source, the game manager pointing at it,
// and deformable meshes made to order.
struct Ground {
    TestWorld w;
    GameObject* player = nullptr;
    Deformer* source = nullptr;

    Ground() {
        player = w.Create("Player");
        player->AddComponent<CarView>();
        GameObject* hub = w.Create("Hub");
        hub->transform()->SetParent(player->transform(), false);
        source = hub->AddComponent<Deformer>();
        GameObject* g = w.Create("GameManager");
        g->SetActive(false);
        auto* gm = g->AddComponent<GameManager>();
        gm->playerCar = player->GetComponent<CarView>();
        gm->playerTransform = player->transform();
        GameManager::instance = gm;
    }

    // Vertices along +x at the given distances from the origin, normals up;
    // a strip of triangles under them so a collider can stand on them.
    static std::shared_ptr<Mesh> Row(std::vector<float> xs, bool colours = true, bool normals = true) {
        auto m = std::make_shared<Mesh>();
        for (float x : xs) m->vertices.push_back({x, 0, 0});
        if (normals) m->normals.assign(xs.size(), Vector3::up);
        if (colours) m->colors.assign(xs.size(), Color(0.3f, 0.4f, 0.5f, 1));
        m->triangles = {0, 1, 2};
        return m;
    }
    Deformable* Patch(std::shared_ptr<Mesh> mesh, Vector3 at = {}, bool collider = false) {
        GameObject* g = w.Create("Patch");
        g->SetActive(false);
        g->transform()->setPosition(at);
        g->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
        g->AddComponent<MeshRenderer>();
        if (collider) g->AddComponent<MeshCollider>();
        auto* d = g->AddComponent<Deformable>();
        g->SetActive(true);
        return d;
    }
    void SourceAt(Vector3 p) { source->transform()->setPosition(p); }
    // Frames in whole steps of the deformation (three frames each).
    void Steps(int n) { w.Step(3 * n, kDt); }
    static float alpha(const Deformable* d, int i) { return d->deformedMesh()->colors[i].a; }
};

}  // namespace

TEST(Deformable, PressesVerticesByTheirDistanceFromTheSourceAndLeavesThoseOutOfReach) {
    Ground g;
    g.SourceAt({0, 0.001f, 0});
    Deformable* d = g.Patch(Ground::Row({0, 0.5f, 1, 3, 4.5f}));
    g.Steps(1);
    struct Case {
        int vertex;
        float loss;  // of alpha, in frame times
    } cases[] = {{0, 2}, {1, 1}, {2, 0}, {3, 0}, {4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex);
        EXPECT_NEAR(Ground::alpha(d, c.vertex), 1 - c.loss * kDt, 1e-3f);
        // Pressed in against the normal by the amount, times the full displacement.
        EXPECT_NEAR(d->deformedMesh()->vertices[c.vertex].y, -c.loss * kDt, 1e-3f);
    }
    // Only the amount's channel changes; the colours start black.
    EXPECT_EQ(d->deformedMesh()->colors[0].r, 0.0f);
    EXPECT_EQ(d->deformedMesh()->colors[0].b, 0.0f);
}

TEST(Deformable, TracksDeepenWhileTheSourceStaysAndRecoverOnlyWithRestore) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore" : "no restore");
        Ground g;
        g.SourceAt({0, 0.001f, 0});
        Deformable* d = g.Patch(Ground::Row({0, 10, 20}));
        d->_restore = restore;
        g.Steps(1);
        float once = Ground::alpha(d, 0);
        g.Steps(9);
        float pressed = Ground::alpha(d, 0);
        // Deeper with every step, if more slowly as the ground sinks away from the source.
        EXPECT_LT(pressed, once - 9 * 1.5f * kDt);

        // The source passes 3 m off: within reach, outside the pressing range.
        g.SourceAt({0, 3 - (1 - pressed), 0});
        g.Steps(2);
        if (restore) EXPECT_GT(Ground::alpha(d, 0), pressed + 3 * kDt);
        else EXPECT_FLOAT_EQ(Ground::alpha(d, 0), pressed);
    }
}

TEST(Deformable, WorksOnEveryThirdFrameOnlyNearThePlayer) {
    Ground g;
    g.SourceAt({0, 0.001f, 0});
    Deformable* near = g.Patch(Ground::Row({0, 1, 2}));
    auto farMesh = Ground::Row({0, 1, 2});
    Deformable* far = g.Patch(farMesh, {10.5f, 0, 0});
    g.source->_spacing = 12;  // reaches the far patch too: only the player's distance keeps it still
    g.w.Step(1, kDt);         // the first frame starts them
    uint64_t v0 = near->deformedMesh()->version(), far0 = farMesh->version();
    int changes = 0;
    for (int frame = 0; frame < 9; ++frame) {
        uint64_t before = near->deformedMesh()->version();
        g.w.Step(1, kDt);
        if (near->deformedMesh()->version() != before) ++changes;
    }
    EXPECT_EQ(changes, 3);
    EXPECT_GT(near->deformedMesh()->version(), v0);
    EXPECT_EQ(farMesh->version(), far0) << "10.5 m from the player";
    EXPECT_EQ(Ground::alpha(far, 0), 1.0f);
}

TEST(Deformable, AStillSourceCountsOnlyWhenItIgnoresWhetherItMoved) {
    Ground g;
    g.SourceAt({0, 0.001f, 0});
    g.source->_ignoreTransformed = false;
    Deformable* d = g.Patch(Ground::Row({0, 1, 2}));
    g.Steps(3);
    EXPECT_EQ(Ground::alpha(d, 0), 1.0f);
    g.source->_ignoreTransformed = true;
    g.Steps(1);
    EXPECT_LT(Ground::alpha(d, 0), 1.0f);
}

TEST(Deformable, TheColliderTakesTheMeshOnlyAfterAChange) {
    for (bool update : {true, false}) {
        SCOPED_TRACE(update ? "collider updated" : "collider left");
        Ground g;
        g.SourceAt({0, 50, 0});  // out of reach
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, -2}, {2, 0, 2}, {0, 0, 0}};
        mesh->normals.assign(5, Vector3::up);
        mesh->colors.assign(5, Color::white);
        mesh->triangles = {0, 1, 4, 1, 3, 4, 3, 2, 4, 2, 0, 4};
        Deformable* d = g.Patch(mesh, {}, true);
        d->GetComponent<MeshCollider>()->sharedMesh = mesh;  // as the ground patch leaves it
        d->_updateCollider = update;
        d->_deformMagnifier = 0.5f;
        d->fadeSpeed = 60;  // fully pressed at once
        g.Steps(3);
        EXPECT_EQ(d->colliderRefreshes, 0) << "nothing changed";

        g.SourceAt({0, 0.001f, 0});
        g.Steps(2);
        auto groundAtCentre = [] {
            RaycastHit hit;
            return Physics::Raycast({0, 5, 0}, Vector3::down, hit, 10) ? hit.point.y : 99.0f;
        };
        if (update) {
            EXPECT_GE(d->colliderRefreshes, 1);
            EXPECT_NEAR(groundAtCentre(), -0.5f, 0.02f) << "the wheels meet the pressed ground";
        } else {
            EXPECT_EQ(d->colliderRefreshes, 0);
            EXPECT_NEAR(groundAtCentre(), 0.0f, 0.02f);
        }
        EXPECT_NEAR(d->DepthAt({0, 0, 0.1f}), 0.5f, 1e-3f);
    }
}

TEST(Deformable, AMeshWithoutColoursIsCopiedAndOneWithoutNormalsMovesAwayFromTheSource) {
    Ground g;
    g.SourceAt({0, 0.5f, 0});
    auto bare = Ground::Row({0, 0.5f, 6}, false, false);
    Deformable* d = g.Patch(bare);
    g.Steps(1);
    EXPECT_EQ(TestWorld::LogCount("Missing vertex colors, original mesh will be duplicated"), 1);
    EXPECT_EQ(TestWorld::LogCount("Missing vertex normals, dynamic normal will be used."), 1);
    EXPECT_TRUE(d->_useDynamicNormal);
    ASSERT_NE(d->deformedMesh(), bare.get());
    EXPECT_EQ(d->GetComponent<MeshFilter>()->sharedMesh.get(), d->deformedMesh());
    EXPECT_EQ(bare->vertices[0], Vector3(0, 0, 0)) << "the original is left alone";
    // Straight under the source: pushed down, away from it.
    EXPECT_LT(d->deformedMesh()->vertices[0].y, 0.0f);
    EXPECT_NEAR(d->deformedMesh()->vertices[0].x, 0.0f, 1e-5f);
    // A given direction (world space) replaces it; its length scales the move.
    d->_dynamicNormal = {0, 0, 2};
    g.Steps(1);
    EXPECT_GT(d->deformedMesh()->vertices[0].z, 0.0f);
    EXPECT_EQ(TestWorld::LogCount("Missing vertex normals"), 1) << "once, at start";
}

TEST(DeformableController, SwitchesGroupsOffPastTheirDistance) {
    Ground g;
    auto* c = g.w.Add<DeformableController>("Deformables");
    GameObject* near = g.w.Create("Near");
    near->transform()->setPosition({149, 0, 0});
    GameObject* far = g.w.Create("Far");
    far->transform()->setPosition({0, 0, 151});
    c->deformablesContainers = {near->transform(), far->transform()};
    g.w.Step(2, kDt);
    EXPECT_TRUE(near->activeSelf());
    EXPECT_FALSE(far->activeSelf());
    g.player->transform()->setPosition({0, 0, 10});
    g.w.Step(1, kDt);
    EXPECT_TRUE(far->activeSelf()) << "back on as the player comes near";
}

TEST(GroundPatch, RisesOutOfTheGroundAtItsFreeEdgesAndMeetsItsNeighbourLevel) {
    TestWorld w;
    GameObject* g = w.Create("Patch");
    g->SetActive(false);
    g->AddComponent<MeshFilter>();
    g->AddComponent<MeshRenderer>();
    auto* p = g->AddComponent<GroundPatch>();
    p->size = {4, 4};
    p->spacing = 0.5f;
    p->lift = 0.3f;
    p->rim = 1;
    p->freeEdges = 1;  // only -x is free
    g->SetActive(true);
    const Mesh& m = *g->GetComponent<MeshFilter>()->sharedMesh;
    ASSERT_EQ(m.vertexCount(), 81u);
    EXPECT_EQ(m.colors.size(), m.vertexCount());
    EXPECT_LT(m.vertices[0].y, 0.0f) << "under the ground at the free edge";
    EXPECT_NEAR(m.vertices[8].y, 0.3f, 1e-4f) << "full height against a neighbour";
    EXPECT_GT(m.normals[40].y, 0.99f) << "facing up";
}

namespace {
// A strip of snow 6 m wide and 40 m long ahead of the kit's vehicle, in tiles as the scene lays them.
std::vector<Deformable*> SnowStrip(DrivingKit& k, float rutDrag) {
    std::vector<Deformable*> tiles;
    for (int j = 0; j < 8; ++j) {
        GameObject* g = k.w.Create("Snow " + std::to_string(j));
        g->SetActive(false);
        g->setLayer(LayerMask::NameToLayer("Dirt"));
        g->transform()->setPosition(k.position() + Vector3(0, -k.position().y, 6.5f + 5 * j));
        g->AddComponent<MeshFilter>();
        g->AddComponent<MeshRenderer>();
        g->AddComponent<MeshCollider>();
        auto* patch = g->AddComponent<GroundPatch>();
        patch->size = {6, 5};
        patch->lift = 0.15f;
        patch->freeEdges = 1 | 2 | (j == 0 ? 4 : 0) | (j == 7 ? 8 : 0);
        auto* d = g->AddComponent<Deformable>();
        d->_restore = false;
        d->_deformMagnifier = 0.13f;
        d->_effectRange = 0.3f;
        d->_deformerMinDistance = 0.6f;
        d->fadeSpeed = 14;
        d->rutDrag = rutDrag;
        g->SetActive(true);
        tiles.push_back(d);
    }
    return tiles;
}
}  // namespace

TEST(Deformable, WheelsLeaveRutsAndDeepSnowHoldsALightCarBackButNotAHeavyTruck) {
    struct Case {
        const char* prefab;
        bool light;
    } cases[] = {{"uaz", true}, {"kraz", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefab);
        float travelled[2] = {0, 0};
        for (int drag : {0, 1}) {
            DriveSetup setup;
            setup.prefab = c.prefab;
            DrivingKit k(setup);
            // A stock engine: an upgraded one reaches the top speed on the flat through these ruts.
            k.pd->playerCars[0]->engineUpgrade = 0;
            std::vector<Deformable*> tiles = SnowStrip(k, drag ? 0.3f : 0);
            k.Start();
            Vector3 from = k.position();
            Input::SetVirtualAxis("Vertical", 1);
            k.Seconds(5);
            Input::SetVirtualAxis("Vertical", 0);
            travelled[drag] = (k.position() - from).magnitude();
            ASSERT_GT(travelled[drag], 12.0f) << "into the snow";
            // Ruts along the wheels' lines, nothing beside them.
            int pressed = 0, beside = 0;
            for (Deformable* d : tiles)
                for (size_t i = 0; i < d->deformedMesh()->colors.size(); ++i) {
                    float a = d->deformedMesh()->colors[i].a;
                    float x = d->deformedMesh()->vertices[i].x;
                    if (a < 0.6f) ++pressed;
                    if (std::fabs(x) > 2.2f && a < 1) ++beside;
                }
            EXPECT_GT(pressed, 40);
            EXPECT_EQ(beside, 0);
        }
        if (c.light) EXPECT_LT(travelled[1], travelled[0] * 0.9f) << "the ruts hold it back";
        else EXPECT_GT(travelled[1], travelled[0] * 0.97f) << "too heavy to notice";
    }
}
