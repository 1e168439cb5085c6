#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/PhysicsTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Mesh.hpp"
#include "engine/scene/Terrain.hpp"

namespace th {

class Rigidbody;
namespace phys {
struct ColliderRec;
class PhysicsWorld;
}  // namespace phys

// What the physics builds for a collider, in the collider's own space
// (before its transform's scale).
struct ColliderShape {
    enum class Kind { None, Box, Sphere, Capsule, Mesh, ConvexMesh, Terrain, Trees, Wheel };
    Kind kind = Kind::None;
    Vector3 center;
    Vector3 size;
    float radius = 0;
    float height = 0;
    int direction = 1;  // capsule axis: 0 X, 1 Y, 2 Z
    const Mesh* mesh = nullptr;
    uint64_t meshVersion = 0;
    const TerrainData* terrain = nullptr;
    uint64_t terrainVersion = 0;
    uint64_t detail = 0;  // a digest of anything else the shape is built from
    bool operator==(const ColliderShape&) const = default;
};

// A shape that collides. On an object with a Rigidbody, or below one, it is
// part of that body; otherwise it is static. A trigger reports overlaps
// (OnTriggerEnter/Stay/Exit) and pushes nothing.
class Collider : public Behaviour {
    TH_COMPONENT(Collider, Behaviour)
    bool isTrigger = false;
    PhysicMaterial material;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("isTrigger", isTrigger);
        v.field("material", material);
    }

    // The live body this collider belongs to, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape.
    Bounds bounds() const;
    // The point of the shape nearest `position` (the position itself when inside).
    Vector3 ClosestPoint(Vector3 position) const;

    virtual void DescribeShape(ColliderShape& out) const = 0;

    void OnEnable() override;
    void OnDisable() override;

    phys::ColliderRec* physicsRecord() const { return rec_; }

private:
    friend class phys::PhysicsWorld;
    phys::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
    TH_COMPONENT(BoxCollider, Collider)
    Vector3 center;
    Vector3 size{1, 1, 1};

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("center", center);
        v.field("size", size);
    }
    void DescribeShape(ColliderShape& out) const override;
};

class SphereCollider : public Collider {
    TH_COMPONENT(SphereCollider, Collider)
    Vector3 center;
    float radius = 0.5f;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("center", center);
        v.field("radius", radius);
    }
    void DescribeShape(ColliderShape& out) const override;
};

// `height` is the whole length, caps included, along `direction` (0 X, 1 Y, 2 Z).
class CapsuleCollider : public Collider {
    TH_COMPONENT(CapsuleCollider, Collider)
    Vector3 center;
    float radius = 0.5f;
    float height = 2;
    int direction = 1;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("center", center);
        v.field("radius", radius);
        v.field("height", height);
        v.field("direction", direction);
    }
    void DescribeShape(ColliderShape& out) const override;
};

// A triangle mesh for static (and kinematic) scenery, or its convex hull when
// `convex` is set. On a moving body a mesh always collides as its hull.
class MeshCollider : public Collider {
    TH_COMPONENT(MeshCollider, Collider)
    std::shared_ptr<Mesh> sharedMesh;
    bool convex = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("sharedMesh", sharedMesh);
        v.field("convex", convex);
    }
    void DescribeShape(ColliderShape& out) const override;
};

// The ground of a Terrain. Without its own data it uses the Terrain's on
// the same object. Rebuilt when the data's version moves on.
class TerrainCollider : public Collider {
    TH_COMPONENT(TerrainCollider, Collider)
    std::shared_ptr<TerrainData> terrainData;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("terrainData", terrainData);
    }
    void DescribeShape(ColliderShape& out) const override;
};

// The trunk of one kind of painted tree.
struct TreeTrunk {
    TH_RECORD(TreeTrunk)
    std::string prototype;  // the terrain's tree prototype, "tree:pine"
    float radius = 0.3f;    // m, at the tree's width scale 1
    float height = 6;       // m, at its height scale 1
    float base = 0;         // m above the ground where it starts, at height scale 1

    template <class V>
    void Reflect(V& v) {
        v.field("prototype", prototype);
        v.field("radius", radius);
        v.field("height", height);
        v.field("base", base);
    }
};

// The trunks of the trees painted on a terrain: a static upright capsule at
// every tree of a kind listed in `trunks`, so vehicles run into them; kinds
// not listed (bushes) stay soft. On a layer that collides with nothing, the
// same serves for shapes only queries meet (the crowns, for a camera). It
// stands at the terrain's corner, on the terrain's object or an unmoved child
// of it, and without data of its own takes the Terrain's (or the
// TerrainCollider's) there. Rebuilt when the data's version moves on.
class TreeColliders : public Collider {
    TH_COMPONENT(TreeColliders, Collider)
    std::shared_ptr<TerrainData> terrainData;
    std::vector<TreeTrunk> trunks;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("terrainData", terrainData);
        v.field("trunks", trunks);
    }
    void DescribeShape(ColliderShape& out) const override;
    // The data the trunks stand on.
    const TerrainData* data() const;
    // The trunk of a tree of this prototype index, or null when it has none.
    const TreeTrunk* TrunkOf(int prototypeIndex) const;
};

}  // namespace th
