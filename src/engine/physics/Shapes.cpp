/*
 * Turns a collider's description into a Bullet shape plus an estimate of its volume. BuildShape
 * picks a builder by kind, and each builder works the object's scale into the geometry. Mesh and
 * terrain shapes point into buffers instead of copying them, so those buffers live in ShapeData
 * beside the shape and must last as long as it does. A builder that can't work with its input
 * returns false, and the caller then gets an empty ShapeData.
 */
#include "engine/physics/internal/Shapes.hpp"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/base/Log.hpp"
#include "engine/physics/internal/BulletMath.hpp"
#include "engine/scene/GameObject.hpp"

namespace th::phys {

namespace {
constexpr btScalar kPi = SIMD_PI;

Vector3 absScale(Vector3 s) { return Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)); }

std::string who(const Collider* c) { return c && c->gameObject() ? c->transform()->path() : std::string("?"); }

void box(ShapeData& d, const ColliderShape& shapeDesc, Vector3 s) {
    // Bullet takes half extents, so size 2 at scale 3 gives 3. The lower limit keeps a zero size
    // from making a degenerate box.
    btVector3 half(std::max(1e-3f, std::fabs(shapeDesc.size.x) * s.x * 0.5f), std::max(1e-3f, std::fabs(shapeDesc.size.y) * s.y * 0.5f),
                   std::max(1e-3f, std::fabs(shapeDesc.size.z) * s.z * 0.5f));
    auto shape = std::make_unique<btBoxShape>(half);
    // Bullet's margin sits inside the box; keep it within thin boxes.
    shape->setMargin(std::min<btScalar>(0.04, half[half.minAxis()] * 0.25));
    d.volume = 8 * half.x() * half.y() * half.z();
    d.shape = std::move(shape);
}

void sphere(ShapeData& d, const ColliderShape& shapeDesc, Vector3 s) {
    // A sphere can't stretch, so the largest axis scale wins: radius 0.5 at scale (1, 2, 3)
    // becomes 1.5.
    btScalar r = std::max(1e-3f, std::fabs(shapeDesc.radius) * std::max({s.x, s.y, s.z}));
    d.shape = std::make_unique<btSphereShape>(r);
    d.volume = 4.0 / 3.0 * kPi * r * r * r;
}

void capsule(ShapeData& d, const ColliderShape& shapeDesc, Vector3 s) {
    int axis = std::clamp(shapeDesc.direction, 0, 2);
    float along = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
    float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    btScalar r = std::max(1e-3f, std::fabs(shapeDesc.radius) * across);
    // Bullet's height leaves out the two round caps, while the collider's includes them: height 2
    // with radius 0.5 leaves 1. A height below the diameter gives 0, which is a sphere.
    btScalar h = std::max<btScalar>(0, std::fabs(shapeDesc.height) * along - 2 * r);
    if (axis == 0) d.shape = std::make_unique<btCapsuleShapeX>(r, h);
    else if (axis == 1) d.shape = std::make_unique<btCapsuleShape>(r, h);
    else d.shape = std::make_unique<btCapsuleShapeZ>(r, h);
    d.volume = kPi * r * r * h + 4.0 / 3.0 * kPi * r * r * r;
}

btScalar boxVolume(const btVector3& mn, const btVector3& mx) {
    btVector3 e = mx - mn;
    // A flat mesh has a box of no thickness; the lower limit keeps its volume above zero.
    return std::max<btScalar>(e.x() * e.y() * e.z(), 1e-6);
}

bool mesh(ShapeData& d, const ColliderShape& shapeDesc, Vector3 s, bool hull, Collider* owner) {
    const Mesh* m = shapeDesc.mesh;
    if (!m || m->vertices.empty()) {
        Debug::LogWarning("MeshCollider on '" + who(owner) + "' has no mesh");
        return false;
    }
    if (hull) {
        auto shape = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update for each point; the recalculation after the
        // loop does it once.
        for (const Vector3& v : m->vertices) shape->addPoint(ToBt(Vector3::Scale(v, s)), false);
        shape->recalcLocalAabb();
        shape->optimizeConvexHull();
        shape->setMargin(0.01);
        btVector3 mn, mx;
        shape->getAabb(btTransform::getIdentity(), mn, mx);
        // An estimate, not a measured volume: a hull whose bounds hold 2 cubic metres counts as
        // 1.2.
        d.volume = boxVolume(mn, mx) * 0.6;
        d.shape = std::move(shape);
        return true;
    }
    // Counts whole triangles only, so 7 indices make 2 and the last one is ignored.
    size_t n = m->triangles.size() / 3;
    if (n == 0) {
        Debug::LogWarning("MeshCollider on '" + who(owner) + "' has no triangles");
        return false;
    }
    d.vertices.reserve(m->vertices.size() * 3);
    for (const Vector3& v : m->vertices) {
        Vector3 w = Vector3::Scale(v, s);
        d.vertices.insert(d.vertices.end(), {w.x, w.y, w.z});
    }
    d.indices.reserve(n * 3);
    for (size_t i = 0; i < n * 3; ++i) {
        uint32_t idx = m->triangles[i];
        // Bullet does not check indices itself and would read past the vertex buffer.
        if (idx >= m->vertices.size()) {
            Debug::LogWarning("MeshCollider on '" + who(owner) + "': triangle index " + std::to_string(idx) +
                              " is past the vertices");
            return false;
        }
        d.indices.push_back(static_cast<int>(idx));
    }
    // Stores raw pointers to d.indices and d.vertices, so neither may grow or be freed while the
    // shape is in use. The strides match the tightly packed triples written above.
    auto arrays = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(n), d.indices.data(), 3 * sizeof(int),
                                                               static_cast<int>(m->vertices.size()), d.vertices.data(),
                                                               3 * sizeof(btScalar));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true);
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    d.volume = boxVolume(mn, mx);
    // The mesh shape does not own its vertex arrays, so ShapeData keeps them alive.
    d.mesh = std::move(arrays);
    d.shape = std::move(shape);
    return true;
}

bool terrain(ShapeData& d, const ColliderShape& shapeDesc, Vector3 s, Collider* owner, btTransform& offset) {
    const TerrainData* t = shapeDesc.terrain;
    int res = t ? t->heightmapResolution : 0;
    // The cast to size_t comes before the multiplication, so a large resolution does not overflow
    // int.
    if (!t || res < 2 || t->heights.size() < static_cast<size_t>(res) * res) {
        Debug::LogWarning("TerrainCollider on '" + who(owner) + "' has no height data");
        return false;
    }
    d.heights.resize(static_cast<size_t>(res) * res);
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    for (size_t i = 0; i < d.heights.size(); ++i) {
        float h = t->heights[i] * t->size.y * s.y;
        d.heights[i] = h;
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    // Gives level ground a thin but non-zero height range.
    if (hi - lo < 1e-3f) hi = lo + 1e-3f;
    auto shape = std::make_unique<btHeightfieldTerrainShape>(res, res, d.heights.data(), lo, hi, 1, false);
    // The samples stand at cell corners, so there is one cell fewer than samples: 129 samples over
    // 256 m give cells of 2 m. Height scaling stays 1 below because the samples are already
    // scaled.
    float cellX = t->size.x * s.x / (res - 1), cellZ = t->size.z * s.z / (res - 1);
    shape->setLocalScaling(btVector3(cellX, 1, cellZ));
    shape->buildAccelerator();
    // Bullet centres the field on its bounds; ours starts at the object's corner.
    offset.setOrigin(btVector3(t->size.x * s.x * 0.5f, (lo + hi) * 0.5f, t->size.z * s.z * 0.5f));
    d.grid = {res, cellX, cellZ, (lo + hi) * 0.5f, d.heights.data()};
    d.volume = static_cast<btScalar>(t->size.x * t->size.z * (hi - lo));
    d.shape = std::move(shape);
    return true;
}

// One capsule per tree with a trunk, gathered in cells of the ground; the
// shape itself is empty. Trees of one size share their capsule.
bool trees(ShapeData& d, const ColliderShape& shapeDesc, Vector3 s, bool forBody, Collider* owner) {
    const TerrainData* t = shapeDesc.terrain;
    auto* colliders = dynamic_cast<TreeColliders*>(owner);
    if (!t || !colliders || forBody) {
        Debug::LogWarning("TreeColliders on '" + who(owner) + (forBody ? "' is on a body: trunks stand still" : "' has no terrain data"));
        return false;
    }
    constexpr float kCell = 32;  // m
    std::map<std::pair<int, int>, btCompoundShape*> cells;
    std::map<std::pair<int, int>, btCapsuleShape*> shared;  // by radius and height in centimetres
    float across = std::max(s.x, s.z);
    for (const TreeInstance& tree : t->treeInstances()) {
        const TreeTrunk* trunk = colliders->TrunkOf(tree.prototypeIndex);
        if (!trunk) continue;
        // Rounding to whole centimetres makes nearly equal trunks share a key: radii of 0.152 and
        // 0.149 both become 15.
        int r = static_cast<int>(std::lround(std::max(0.02f, trunk->radius * tree.widthScale * across) * 100));
        // Never shorter than the two caps, so the cylinder length passed to Bullet can't go
        // negative.
        int h = std::max(2 * r, static_cast<int>(std::lround(trunk->height * tree.heightScale * s.y * 100)));
        // A new key starts as a null pointer, which marks a capsule that still has to be built.
        btCapsuleShape*& capsule = shared[{r, h}];
        if (!capsule) {
            auto c = std::make_unique<btCapsuleShape>(r / btScalar(100), (h - 2 * r) / btScalar(100));
            c->setUserPointer(owner);
            capsule = c.get();
            d.parts.push_back(std::move(c));
        }
        float base = trunk->base * tree.heightScale * s.y;
        // Tree positions are multiplied by the terrain size. A capsule is centred on its origin,
        // so half its height is added, in metres: h = 300 raises it by 1.5.
        btVector3 at(tree.position.x * t->size.x * s.x, tree.position.y * t->size.y * s.y + base + h / btScalar(200),
                     tree.position.z * t->size.z * s.z);
        // Rounds down instead of towards zero, so x = -5 falls in cell -1 and does not join cell
        // 0.
        std::pair<int, int> key(static_cast<int>(std::floor(at.x() / kCell)), static_cast<int>(std::floor(at.z() / kCell)));
        btCompoundShape*& cell = cells[key];
        btTransform pose = btTransform::getIdentity();
        pose.setOrigin(btVector3((key.first + btScalar(0.5)) * kCell, 0, (key.second + btScalar(0.5)) * kCell));
        if (!cell) {
            auto c = std::make_unique<btCompoundShape>(true);
            c->setUserPointer(owner);
            cell = c.get();
            d.cells.push_back({std::move(c), pose});
        }
        btTransform local = btTransform::getIdentity();
        // Children are placed relative to the cell's centre: x = 70 lies in cell 2, centred on 80,
        // so its local x is -10.
        local.setOrigin(at - pose.getOrigin());
        // The compound does not own its children; d.parts does, and it must outlive the cells.
        cell->addChildShape(local, capsule);
    }
    // The trunks are in d.cells, but BuildShape still needs a shape to set the user pointer on.
    d.shape = std::make_unique<btEmptyShape>();
    return true;
}
}  // namespace

ShapeData BuildShape(const ColliderShape& shapeDesc, Vector3 scale, bool forBody, Collider* owner, btTransform& offset) {
    ShapeData d;
    Vector3 s = absScale(scale);
    offset.setIdentity();
    using K = ColliderShape::Kind;
    bool ok = true;
    switch (shapeDesc.kind) {
        case K::Box: box(d, shapeDesc, s); break;
        case K::Sphere: sphere(d, shapeDesc, s); break;
        case K::Capsule: capsule(d, shapeDesc, s); break;
        // Bullet's triangle mesh shape is meant for static geometry, so a mesh on a body is built
        // as a convex hull instead.
        case K::Mesh: ok = mesh(d, shapeDesc, s, forBody, owner); break;
        case K::ConvexMesh: ok = mesh(d, shapeDesc, s, true, owner); break;
        case K::Terrain: ok = terrain(d, shapeDesc, s, owner, offset); break;
        case K::Trees: ok = trees(d, shapeDesc, s, forBody, owner); break;
        default: ok = false; break;
    }
    // Drops whatever a failed builder had already filled in, such as vertices copied before a bad
    // index.
    if (!ok) return ShapeData{};
    // Uses the signed scale, so a mirrored object mirrors its centre: (1, 0, 0) at scale (-2, 1,
    // 1) goes to (-2, 0, 0). Terrain has set its own offset by now.
    if (shapeDesc.kind == K::Box || shapeDesc.kind == K::Sphere || shapeDesc.kind == K::Capsule)
        offset.setOrigin(ToBt(Vector3::Scale(shapeDesc.center, scale)));
    // A plain pointer back to the collider, with no ownership.
    d.shape->setUserPointer(owner);
    return d;
}

}  // namespace th::phys
