/*
 * Checks rays, sphere casts, overlaps and collider geometry against hand-placed shapes, so that
 * expected distances follow from positions and sizes. StaticBox makes the body-less boxes, while
 * Box from the fixtures gives an object with a Rigidbody, which matters where a hit must name the
 * body as well as the collider. TriggersHit changes the global trigger setting for one scope.
 * Queries are made straight after the objects are created, without a step between; only the
 * terrain test steps, after it has edited its data.
 */
#include "support/PhysicsFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
// The size goes into the collider and not into the transform's scale, so each face lies half the
// size from the centre: a unit box at x = 2 starts at 1.5.
GameObject* StaticBox(TestWorld& w, const std::string& name, Vector3 at, Vector3 size = Vector3::one) {
    GameObject* g = w.Create(name);
    g->transform()->setPosition(at);
    g->AddComponent<BoxCollider>()->size = size;
    return g;
}

// Swaps a setting that is shared by the whole process. The initializer of saved runs before the
// constructor's body, so it reads the old value before that is overwritten, and the destructor
// puts it back however the scope is left.
struct TriggersHit {
    bool saved = Physics::queriesHitTriggers;
    explicit TriggersHit(bool v) { Physics::queriesHitTriggers = v; }
    ~TriggersHit() { Physics::queriesHitTriggers = saved; }
};
}  // namespace

TEST(Queries, RaycastAllReportsEachColliderOnceNearestFirst) {
    TestWorld w;
    // A static box, a body's child sphere and a closed mesh the ray enters and leaves.
    StaticBox(w, "Box", {2, 0, 0});
    // The body's own box stays 3 m above the ray. Only its child sphere, lowered by the same 3 m,
    // is in the way, so the hit's collider and its rigidbody belong to different objects.
    Rigidbody* body = Box(w, "Body", {5, 3, 0});
    body->isKinematic = true;
    GameObject* part = w.Create("Part");
    part->transform()->SetParent(body->transform(), false);
    part->transform()->setLocalPosition({0, -3, 0});
    part->AddComponent<SphereCollider>();
    GameObject* mesh = w.Create("Mesh");
    mesh->transform()->setPosition({8, 0, 0});
    mesh->AddComponent<MeshCollider>()->sharedMesh = Primitives::Box();

    std::vector<RaycastHit> hits = Physics::RaycastAll({0, 0, 0}, Vector3::right, 20);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->gameObject()->name(), "Box");
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-3f);
    EXPECT_EQ(hits[1].collider->gameObject(), part);
    EXPECT_EQ(hits[1].rigidbody.get(), body);
    EXPECT_EQ(hits[1].transform.get(), body->transform());  // a body's hit names the body
    // The sphere is centred at x = 5 with a radius of 0.5.
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-3f);
    EXPECT_EQ(hits[2].collider->gameObject(), mesh);
    EXPECT_NEAR(hits[2].distance, 7.5f, 1e-3f);
    // The normal points back at the ray, so the reported face is the one it enters by and not the
    // one it leaves by.
    EXPECT_NEAR(hits[2].normal.x, -1, 1e-3f);
    // The box at 1.5 is within 4 m, the sphere at 4.5 is not.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, Vector3::right, 4).size(), 1u);  // max distance
}

// All four boxes lie on one downward ray, which meets Hidden, Zone, Prop and Floor in that order.
// Each case filters some of them out and names the first one left. The global setting counts only
// with UseGlobal: Ignore skips the zone although the setting is true, and Collide hits it although
// the setting is false.
TEST(Queries, RaycastFiltersByLayerAndTriggers) {
    TestWorld w;
    int props = LayerMask::NameToLayer("Props");
    GameObject* zone = StaticBox(w, "Zone", {0, 3, 0});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    StaticBox(w, "Prop", {0, 1, 0})->setLayer(props);
    StaticBox(w, "Floor", {0, -1, 0});
    StaticBox(w, "Hidden", {0, 5, 0})->setLayer(2);  // "Ignore Raycast"
    struct Case {
        int mask;
        QueryTriggerInteraction triggers;
        bool global;
        const char* expected;
    } cases[] = {
        {Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, true, "Zone"},
        {Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, false, "Prop"},
        {Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, true, "Prop"},
        {Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide, false, "Zone"},
        {Physics::DefaultRaycastLayers & ~(1 << props), QueryTriggerInteraction::Ignore, true, "Floor"},
        {Physics::AllLayers, QueryTriggerInteraction::Ignore, true, "Hidden"},
        {1 << props, QueryTriggerInteraction::Ignore, true, "Prop"},
        {0, QueryTriggerInteraction::Collide, true, ""},
    };
    for (const Case& c : cases) {
        TriggersHit global(c.global);
        RaycastHit hit;
        bool any = Physics::Raycast({0, 10, 0}, Vector3::down, hit, 20, c.mask, c.triggers);
        // A miss becomes an empty name, which is what the case with mask 0 expects, and the
        // collider is not touched then.
        EXPECT_EQ(any ? hit.collider->gameObject()->name() : std::string(), c.expected) << c.mask << " " << c.global;
    }
}

TEST(Queries, DownwardRaysFindTheTerrainSurface) {
    TestWorld w;
    auto data = std::make_shared<TerrainData>();
    // 33 samples a side over 64 m make 32 cells of 2 m. The heights below stay between 0.25 and
    // 0.75 and are stored row by row along z.
    data->Allocate(33, {64, 20, 64});
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x) data->heights[z * 33 + x] = 0.5f + 0.25f * std::sin(x * 0.3f) * std::cos(z * 0.2f);
    GameObject* terrain = w.Create("Terrain");
    terrain->transform()->setPosition({-10, 2, 5});
    terrain->AddComponent<TerrainCollider>()->terrainData = data;
    for (Vector3 p : {Vector3(0, 0, 10), Vector3(20, 0, 40), Vector3(-9, 0, 68)}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({p.x, 100, p.z}, Vector3::down, hit)) << p.x;
        // Turns a world position into a 0 to 1 position on the terrain, whose corner is at x =
        // -10, z = 5. For (20, 40) that is 30 / 64 = 0.47 and 35 / 64 = 0.55.
        float nx = (p.x + 10) / 64, nz = (p.z - 5) / 64;
        EXPECT_NEAR(hit.point.y, 2 + data->GetInterpolatedHeight(nx, nz), 0.15f);
        EXPECT_GT(hit.normal.y, 0.5f);
        EXPECT_EQ(hit.transform.get(), terrain->transform());
    }
    EXPECT_FALSE(Physics::Raycast({-20, 100, 10}, Vector3::down, 200));  // off the terrain

    // A new version of the data rebuilds the ground.
    for (float& h : data->heights) h = 0;
    // The heights were edited in place, so the change has to be announced, and a step follows
    // before the ground is queried again. With all heights at 0 the surface lies at the terrain's
    // own y of 2.
    data->MarkChanged();
    Steps(w, 1);
    RaycastHit flat;
    ASSERT_TRUE(Physics::Raycast({0, 100, 10}, Vector3::down, flat));
    EXPECT_NEAR(flat.point.y, 2, 1e-3f);
}

TEST(Queries, OverlapSphereFindsWhatTouchesIt) {
    TestWorld w;
    StaticBox(w, "Near", {1.4f, 0, 0});  // face at 0.9
    StaticBox(w, "Far", {3, 0, 0});
    Rigidbody* body = Box(w, "Body", {0, 5, 0});
    body->isKinematic = true;
    GameObject* part = w.Create("Part");
    part->transform()->SetParent(body->transform(), false);
    // In the world the part sits at (0, 0, -1), and its 0.2 radius brings it to 0.8 from the
    // centre of the query.
    part->transform()->setLocalPosition({0, -5, -1});
    part->AddComponent<SphereCollider>()->radius = 0.2f;
    std::vector<std::string> names;
    for (Collider* c : Physics::OverlapSphere(Vector3::zero, 1)) names.push_back(c->gameObject()->name());
    // Sorted so that the check does not depend on the order in which the query returns colliders.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Near", "Part"}));
    EXPECT_TRUE(Physics::OverlapSphere(Vector3::zero, 1, 0).empty());
    EXPECT_FALSE(Physics::CheckSphere({0, -3, 0}, 1));
}

TEST(Queries, ColliderBoundsAndClosestPoint) {
    TestWorld w;
    GameObject* g = StaticBox(w, "Box", {0, 0, 0}, {2, 2, 2});
    g->transform()->setRotation(Quaternion::Euler(0, 45, 0));
    g->transform()->setLocalScale({1, 2, 1});
    auto* box = g->GetComponent<BoxCollider>();
    Bounds b = box->bounds();
    // Scaling makes the half sizes 1, 2 and 1. Turned by 45 degrees about y, the box reaches half
    // its diagonal, sqrt(1 + 1), along x, while its height is unchanged.
    EXPECT_NEAR(b.extents.x, std::sqrt(2.0f), 0.05f);
    EXPECT_NEAR(b.extents.y, 2, 0.05f);
    EXPECT_EQ(box->ClosestPoint({0, 0.5f, 0}), Vector3(0, 0.5f, 0));  // inside
    Vector3 c = box->ClosestPoint({5, 10, 0});
    EXPECT_NEAR(c.y, 2, 1e-4f);
    EXPECT_NEAR(c.x, std::sqrt(2.0f), 1e-4f);  // the corner at 45 degrees

    GameObject* cap = w.Create("Capsule");
    auto* capsule = cap->AddComponent<CapsuleCollider>();
    capsule->direction = 0;  // along X: ends at +-1
    EXPECT_EQ(capsule->ClosestPoint({5, 0, 0}), Vector3(1, 0, 0));
    EXPECT_EQ(capsule->ClosestPoint({0, 3, 0}), Vector3(0, 0.5f, 0));
}

TEST(Queries, SphereCastAndLinecast) {
    TestWorld w;
    StaticBox(w, "Wall", {5, 0, 0});
    // Its underside is at 0.55 - 0.1 = 0.45, inside the 0.5 radius of the cast but above a ray
    // along y = 0.
    StaticBox(w, "Post", {3, 0.55f, 0}, {0.2f, 0.2f, 0.2f});
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, Vector3::right, hit, 10));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Post");  // a ray would pass under it
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::right, hit, 4));
    ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {10, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-3f);
    // The wall's face is at 4.5, so a line that ends at 4 stops short of it.
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {4, 0, 0}, hit));
}

TEST(Queries, CollidersAddedThisFrameCanBeHitAtOnce) {
    TestWorld w;
    StaticBox(w, "Fresh", {0, 0, 0});
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down, 10));
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, 0, 0}, 10));  // no direction, no hit
}
