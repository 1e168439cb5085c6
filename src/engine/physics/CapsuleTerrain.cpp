#include "engine/physics/internal/CapsuleTerrain.hpp"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/PhysicsWorld.hpp"

namespace th::phys {

namespace {
// Closest points of segments p0-p1 and q0-q1, as parameters s and t in 0..1.
void closestOnSegments(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1, btScalar& s,
                       btScalar& t) {
    btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    btScalar a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) {
        s = t = 0;
        return;
    }
    if (a <= SIMD_EPSILON) {
        s = 0;
        t = btClamped<btScalar>(f / e, 0, 1);
        return;
    }
    btScalar c = d1.dot(r);
    if (e <= SIMD_EPSILON) {
        t = 0;
        s = btClamped<btScalar>(-c / a, 0, 1);
        return;
    }
    btScalar b = d1.dot(d2), denom = a * e - b * b;
    s = denom > SIMD_EPSILON ? btClamped<btScalar>((b * f - c * e) / denom, 0, 1) : 0;
    t = (b * s + f) / e;
    if (t < 0) {
        t = 0;
        s = btClamped<btScalar>(-c / a, 0, 1);
    } else if (t > 1) {
        t = 1;
        s = btClamped<btScalar>((b - c) / a, 0, 1);
    }
}

bool insideTriangle(const btVector3& p, const btVector3 v[3], const btVector3& n) {
    for (int i = 0; i < 3; ++i)
        if ((v[(i + 1) % 3] - v[i]).cross(p - v[i]).dot(n) < 0) return false;
    return true;
}

// Distance in the ground plane from a point to the segment p0-p1.
btScalar flatDistance(btScalar x, btScalar z, const btVector3& p0, const btVector3& p1) {
    btScalar dx = p1.x() - p0.x(), dz = p1.z() - p0.z();
    btScalar len2 = dx * dx + dz * dz;
    btScalar t = len2 > SIMD_EPSILON ? btClamped<btScalar>(((x - p0.x()) * dx + (z - p0.z()) * dz) / len2, 0, 1) : 0;
    btScalar ex = p0.x() + dx * t - x, ez = p0.z() + dz * t - z;
    return btSqrt(ex * ex + ez * ez);
}

// Distance in the ground plane from the segment p0-p1 to the rectangle [x0, x1] x [z0, z1].
btScalar flatDistanceToCell(const btVector3& p0, const btVector3& p1, btScalar x0, btScalar x1, btScalar z0, btScalar z1) {
    // Does the segment cross the rectangle? (Liang-Barsky clipping)
    btScalar t0 = 0, t1 = 1, dx = p1.x() - p0.x(), dz = p1.z() - p0.z();
    auto clip = [&](btScalar p, btScalar q) {
        if (btFabs(p) < SIMD_EPSILON) return q >= 0;
        btScalar r = q / p;
        if (p < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        return t0 <= t1;
    };
    if (clip(-dx, p0.x() - x0) && clip(dx, x1 - p0.x()) && clip(-dz, p0.z() - z0) && clip(dz, z1 - p0.z())) return 0;
    auto toRect = [&](const btVector3& p) {
        btScalar ex = std::max({x0 - p.x(), btScalar(0), p.x() - x1}), ez = std::max({z0 - p.z(), btScalar(0), p.z() - z1});
        return btSqrt(ex * ex + ez * ez);
    };
    return std::min({toRect(p0), toRect(p1), flatDistance(x0, z0, p0, p1), flatDistance(x1, z0, p0, p1),
                     flatDistance(x0, z1, p0, p1), flatDistance(x1, z1, p0, p1)});
}

// A capsule against a terrain's height samples, in the terrain's frame: each
// triangle near the capsule's segment pushes the segment's ends that stand
// over it, and the segment where it passes over one of its edges. One-sided:
// the ground always pushes up.
class CapsuleHeightfieldAlgorithm : public btActivatingCollisionAlgorithm {
public:
    CapsuleHeightfieldAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                                const btCollisionObjectWrapper* w1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, w0, w1), swapped_(swapped) {
        manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
    }
    ~CapsuleHeightfieldAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, const btDispatcherInfo&,
                          btManifoldResult* out) override {
        const btCollisionObjectWrapper* capWrap = swapped_ ? w1 : w0;
        const btCollisionObjectWrapper* groundWrap = swapped_ ? w0 : w1;
        auto* owner = static_cast<const Collider*>(groundWrap->getCollisionShape()->getUserPointer());
        const ColliderRec* rec = owner ? owner->physicsRecord() : nullptr;
        out->setPersistentManifold(manifold_);
        if (!rec || !rec->data.grid.heights) return;
        const HeightGrid& g = rec->data.grid;
        auto* capsule = static_cast<const btCapsuleShape*>(capWrap->getCollisionShape());
        btTransform toGround = groundWrap->getWorldTransform().inverse();
        btTransform tc = toGround * capWrap->getWorldTransform();
        r_ = capsule->getRadius();
        btVector3 axis = tc.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
        p0_ = tc.getOrigin() - axis;
        p1_ = tc.getOrigin() + axis;
        reach_ = r_ + manifold_->getContactBreakingThreshold();
        toWorld_ = groundWrap->getWorldTransform();
        out_ = out;

        // Cells under the capsule, and of those only the ones near its segment.
        btScalar half = (g.resolution - 1) * btScalar(0.5);
        auto cell = [&](btScalar v, btScalar size) { return v / size + half; };
        int x0 = std::max(0, static_cast<int>(std::floor(cell(std::min(p0_.x(), p1_.x()) - reach_, g.cellX))));
        int x1 = std::min(g.resolution - 2, static_cast<int>(std::floor(cell(std::max(p0_.x(), p1_.x()) + reach_, g.cellX))));
        int z0 = std::max(0, static_cast<int>(std::floor(cell(std::min(p0_.z(), p1_.z()) - reach_, g.cellZ))));
        int z1 = std::min(g.resolution - 2, static_cast<int>(std::floor(cell(std::max(p0_.z(), p1_.z()) + reach_, g.cellZ))));
        btScalar lowest = std::min(p0_.y(), p1_.y()) - reach_;
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                btScalar cx = (x - half) * g.cellX, cz = (z - half) * g.cellZ;
                if (flatDistanceToCell(p0_, p1_, cx, cx + g.cellX, cz, cz + g.cellZ) > reach_) continue;
                btVector3 a = g.Vertex(x, z), b = g.Vertex(x, z + 1), c = g.Vertex(x + 1, z), d = g.Vertex(x + 1, z + 1);
                if (std::max({a.y(), b.y(), c.y(), d.y()}) < lowest) continue;
                // Bullet's own split of a cell, so contacts and ray casts agree; for
                // each edge, the far corner of the triangle across it (if any).
                auto corner = [&](int cx2, int cz2, btVector3& out) {
                    if (cx2 < 0 || cz2 < 0 || cx2 >= g.resolution || cz2 >= g.resolution) return false;
                    out = g.Vertex(cx2, cz2);
                    return true;
                };
                btVector3 first[3] = {a, b, c}, second[3] = {c, b, d};
                btVector3 f0, f1, f2, s0, s1, s2;
                const btVector3* acrossFirst[3] = {corner(x - 1, z + 1, f0) ? &f0 : nullptr, corner(x + 1, z + 1, f1) ? &f1 : nullptr,
                                                   corner(x + 1, z - 1, f2) ? &f2 : nullptr};
                const btVector3* acrossSecond[3] = {corner(x, z, s0) ? &s0 : nullptr, corner(x, z + 2, s1) ? &s1 : nullptr,
                                                    corner(x + 2, z, s2) ? &s2 : nullptr};
                Triangle(first, acrossFirst);
                Triangle(second, acrossSecond);
            }
        out->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

private:
    void Triangle(const btVector3 v[3], const btVector3* const across[3]) {
        btVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
        if (n.length2() < SIMD_EPSILON) return;
        n.normalize();
        if (n.y() < 0) n = -n;
        btScalar height[2] = {(p0_ - v[0]).dot(n), (p1_ - v[0]).dot(n)};
        if (height[0] > reach_ && height[1] > reach_) return;  // the whole segment is well above its plane
        bool endOver[2] = {false, false};
        for (int i = 0; i < 2; ++i) {
            const btVector3& p = i ? p1_ : p0_;
            btScalar d = height[i];
            btVector3 q = p - n * d;
            if (d > reach_ || d < -2 * r_ || !insideTriangle(q, v, n)) continue;
            endOver[i] = true;
            Report(p, q, n, d);
        }
        if (endOver[0] && endOver[1]) return;
        btScalar best = reach_;
        btVector3 bestS(0, 0, 0), bestX(0, 0, 0), bestN(0, 1, 0);
        for (int e = 0; e < 3; ++e) {
            btScalar s, t;
            closestOnSegments(p0_, p1_, v[e], v[(e + 1) % 3], s, t);
            if ((s <= 0 && endOver[0]) || (s >= 1 && endOver[1])) continue;
            btVector3 onSeg = p0_.lerp(p1_, s), onEdge = v[e].lerp(v[(e + 1) % 3], t);
            btVector3 gap = onSeg - onEdge;
            btScalar dist = gap.length();
            if (gap.dot(n) < 0 || dist >= best || !OutsideEdge(v[e], v[(e + 1) % 3], n, across[e], gap)) continue;
            best = dist;
            bestS = onSeg;
            bestX = onEdge;
            bestN = dist > SIMD_EPSILON ? gap / dist : n;
        }
        if (best < reach_) Report(bestS, bestX, bestN, best);
    }

    // Whether `gap` leaves the edge e0-e1 between the normals of its two triangles: only
    // then is the edge itself the nearest ground. A flat or hollow edge never is, so a
    // log rolling over the seams of flat ground feels no bumps.
    static bool OutsideEdge(const btVector3& e0, const btVector3& e1, const btVector3& n, const btVector3* across,
                            const btVector3& gap) {
        if (!across) return true;  // the terrain's border
        btVector3 along = (e1 - e0).normalized();
        btVector3 n2 = along.cross(*across - e0);
        if (n2.length2() < SIMD_EPSILON) return true;
        n2.normalize();
        if (n2.y() < 0) n2 = -n2;
        if ((*across - e0).dot(n) > -SIMD_EPSILON) return false;  // flat or hollow: the faces carry it
        btVector3 dir = gap - along * gap.dot(along);
        btScalar spread = n.cross(n2).dot(along);
        return n.cross(dir).dot(along) * spread >= 0 && dir.cross(n2).dot(along) * spread >= 0;
    }

    // A contact between the segment point `s` and the ground point `x`, in the ground's frame.
    void Report(const btVector3& s, const btVector3& x, const btVector3& n, btScalar dist) {
        btVector3 normal = toWorld_.getBasis() * n;
        btScalar depth = dist - r_;
        if (swapped_) out_->addContactPoint(-normal, toWorld_ * (s - n * r_), depth);
        else out_->addContactPoint(normal, toWorld_ * x, depth);
    }

    btPersistentManifold* manifold_ = nullptr;
    bool swapped_;
    // The pair being processed, in the ground's frame.
    btVector3 p0_, p1_;
    btScalar r_ = 0, reach_ = 0;
    btTransform toWorld_;
    btManifoldResult* out_ = nullptr;
};

struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleHeightfieldAlgorithm));
        return new (mem) CapsuleHeightfieldAlgorithm(ci, w0, w1, m_swapped);
    }
};
}  // namespace

struct CapsuleTerrainContacts::Funcs {
    CreateFunc capsuleFirst, groundFirst;
};

CapsuleTerrainContacts::CapsuleTerrainContacts(btCollisionDispatcher& dispatcher) : funcs_(std::make_unique<Funcs>()) {
    funcs_->groundFirst.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, TERRAIN_SHAPE_PROXYTYPE, &funcs_->capsuleFirst);
    dispatcher.registerCollisionCreateFunc(TERRAIN_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &funcs_->groundFirst);
}

CapsuleTerrainContacts::~CapsuleTerrainContacts() = default;

}  // namespace th::phys
