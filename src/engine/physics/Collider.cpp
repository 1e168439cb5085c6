/*
 * Connects colliders to the physics world and describes their shapes to it. Enabling a collider
 * hands it to the world, and the record it holds from then on gives bounds its built shape and
 * offset. Each concrete class fills a ColliderShape from its own fields, unscaled, adding version
 * numbers or a digest where the source data can change in place. ClosestPoint starts from that
 * same description, so boxes, spheres and capsules are answered without a record, while the other
 * kinds fall back on bounds.
 */
#include "engine/physics/Collider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/PhysicsSystem.hpp"
#include "engine/physics/internal/PhysicsWorld.hpp"

namespace th {

TH_DESCRIBE(Collider)
TH_REGISTER(BoxCollider)
TH_REGISTER(SphereCollider)
TH_REGISTER(CapsuleCollider)
TH_REGISTER(MeshCollider)
TH_REGISTER(TerrainCollider)
TH_REGISTER(TreeColliders)

void Collider::OnEnable() { PhysicsSystem::Of(*this).world().AddCollider(*this); }
void Collider::OnDisable() {
    if (rec_) PhysicsSystem::Of(*this).world().RemoveCollider(*this);
}

// Climbs from this object to the root and returns the first Rigidbody that has a physics record.
// One without a record is passed over, so a live body further up can still be found.
Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = transform(); t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->physicsRecord()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    if (rec_) PhysicsSystem::Of(*this).world().Flush();
    // A collider with no record or no built shape yields this zero-size box at its transform's
    // position.
    Bounds b(transform()->position(), Vector3::zero);
    if (!rec_ || !rec_->data.shape) return b;
    btTransform pose = phys::RigidPose(*transform()) * rec_->offset;
    btVector3 mn, mx;
    rec_->data.shape->getAabb(pose, mn, mx);
    if (!rec_->data.cells.empty()) mn = mx = pose.getOrigin();  // the cells are all there is
    for (const auto& cell : rec_->data.cells) {
        btVector3 a, z;
        // Each cell's pose is relative to the collider's, so the two are combined before its box
        // is merged.
        cell.shape->getAabb(pose * cell.pose, a, z);
        mn.setMin(a);
        mx.setMax(z);
    }
    b.SetMinMax(phys::FromBt(mn), phys::FromBt(mx));
    return b;
}

namespace {
float maxAbs(Vector3 s) { return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}); }

Vector3 closestOnSphere(Vector3 centre, float radius, Vector3 p) {
    Vector3 d = p - centre;
    return d.magnitude() <= radius ? p : centre + d.normalized() * radius;
}
}  // namespace

Vector3 Collider::ClosestPoint(Vector3 p) const {
    ColliderShape s;
    DescribeShape(s);
    const Transform& t = *transform();
    Vector3 scale = t.lossyScale();
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            // Clamping in local space handles rotation and uneven scale together, and a point
            // inside comes back unchanged. For size (2, 2, 2) centred on zero, local (3, 0.5, 0)
            // becomes (1, 0.5, 0). The fabs calls keep the limits in order when a size is
            // negative.
            Vector3 local = t.InverseTransformPoint(p) - s.center, half = s.size * 0.5f;
            Vector3 clamped(Mathf::Clamp(local.x, -std::fabs(half.x), std::fabs(half.x)),
                            Mathf::Clamp(local.y, -std::fabs(half.y), std::fabs(half.y)),
                            Mathf::Clamp(local.z, -std::fabs(half.z), std::fabs(half.z)));
            return t.TransformPoint(s.center + clamped);
        }
        case ColliderShape::Kind::Sphere:
            return closestOnSphere(t.TransformPoint(s.center), s.radius * maxAbs(scale), p);
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            Vector3 dir = axis == 0 ? Vector3::right : axis == 1 ? Vector3::up : Vector3::forward;
            float along = std::fabs(scale[axis]);
            float across = std::max(std::fabs(scale[(axis + 1) % 3]), std::fabs(scale[(axis + 2) % 3]));
            // Half the length of the inner segment, caps excluded: height 2 and radius 0.5 at
            // scale 1 give 0.5. If the height is less than the two caps, it becomes 0 and the
            // capsule acts as a sphere.
            float r = s.radius * across, half = std::max(0.0f, s.height * along * 0.5f - r);
            Vector3 c = t.TransformPoint(s.center), w = t.TransformDirection(dir);
            // The nearest point on the inner segment becomes the centre of a sphere, which reduces
            // the rest to the sphere case. The dot product is a distance only while w has unit
            // length.
            float k = Mathf::Clamp(Vector3::Dot(p - c, w), -half, half);
            return closestOnSphere(c + w * k, r, p);
        }
        // Meshes, terrain and trees answer with the nearest point of their world box, not of their
        // surface.
        default: return bounds().ClosestPoint(p);
    }
}

void BoxCollider::DescribeShape(ColliderShape& out) const {
    out.kind = ColliderShape::Kind::Box;
    out.center = center;
    out.size = size;
}

void SphereCollider::DescribeShape(ColliderShape& out) const {
    out.kind = ColliderShape::Kind::Sphere;
    out.center = center;
    out.radius = radius;
}

void CapsuleCollider::DescribeShape(ColliderShape& out) const {
    out.kind = ColliderShape::Kind::Capsule;
    out.center = center;
    out.radius = radius;
    out.height = height;
    out.direction = direction;
}

void MeshCollider::DescribeShape(ColliderShape& out) const {
    out.kind = convex ? ColliderShape::Kind::ConvexMesh : ColliderShape::Kind::Mesh;
    out.mesh = sharedMesh.get();
    // The pointer alone would compare equal after a mesh is edited in place; the version tells the
    // two states apart.
    out.meshVersion = sharedMesh ? sharedMesh->version() : 0;
}

void TerrainCollider::DescribeShape(ColliderShape& out) const {
    const TerrainData* data = terrainData.get();
    if (!data)
        if (const Terrain* t = GetComponent<Terrain>()) data = t->terrainData.get();
    out.kind = ColliderShape::Kind::Terrain;
    out.terrain = data;
    out.terrainVersion = data ? data->version() : 0;
}

// The component's own data wins, then the nearest ancestor's, starting at this object. A Terrain
// ends the search even if its data is null, whereas a TerrainCollider without data is skipped.
const TerrainData* TreeColliders::data() const {
    if (terrainData) return terrainData.get();
    for (Transform* t = transform(); t; t = t->parent()) {
        if (const Terrain* terrain = t->gameObject()->GetComponent<Terrain>()) return terrain->terrainData.get();
        if (const TerrainCollider* ground = t->gameObject()->GetComponent<TerrainCollider>(); ground && ground->terrainData)
            return ground->terrainData.get();
    }
    return nullptr;
}

// Trunks are matched by prefab name, not by index, and entries without positive radius and height
// are ignored. The result points into `trunks`, so it must not be kept across changes to that
// vector.
const TreeTrunk* TreeColliders::TrunkOf(int prototypeIndex) const {
    const TerrainData* d = data();
    if (!d || prototypeIndex < 0 || prototypeIndex >= static_cast<int>(d->treePrototypes.size())) return nullptr;
    const std::string& name = d->treePrototypes[static_cast<size_t>(prototypeIndex)].prefab;
    for (const TreeTrunk& t : trunks)
        if (t.prototype == name && t.radius > 0 && t.height > 0) return &t;
    return nullptr;
}

void TreeColliders::DescribeShape(ColliderShape& out) const {
    const TerrainData* d = data();
    out.kind = ColliderShape::Kind::Trees;
    out.terrain = d;
    out.terrainVersion = d ? d->version() : 0;
    // FNV-1a over the trunk table, so a change to it rebuilds the shape.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    // Fields are mixed one by one because the raw bytes of a TreeTrunk would cover the string's
    // internals rather than its text. Reordering the entries also changes the digest.
    for (const TreeTrunk& t : trunks) {
        mix(t.prototype.data(), t.prototype.size());
        mix(&t.radius, sizeof t.radius);
        mix(&t.height, sizeof t.height);
        mix(&t.base, sizeof t.base);
    }
    out.detail = h;
}

}  // namespace th
