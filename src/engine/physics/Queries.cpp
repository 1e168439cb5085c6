/*
 * Answers ray, sphere-sweep and overlap queries against the physics world. Each query first
 * flushes pending structure changes, then runs a Bullet test whose callback maps hits to colliders
 * and filters them by layer, trigger and ignored body. Hits are kept as fractions of the cast
 * length and turned into points and distances at the end. Without a current physics system, a
 * query reports no hit or an empty list.
 */
#include "engine/physics/internal/Queries.hpp"

#include <algorithm>
#include <map>

#include "engine/physics/internal/Filters.hpp"
#include "engine/physics/internal/PhysicsSystem.hpp"
#include "engine/physics/internal/PhysicsWorld.hpp"

namespace th {

namespace phys {

bool QueryFilter::Accepts(const Collider& c) const {
    const ColliderRec* r = c.physicsRecord();
    // A collider without a record is not in the simulation, and wheels have no shape to hit.
    if (!r || r->wheel()) return false;
    if (r->trigger && !hitTriggers) return false;
    if (ignoreBody && r->body == ignoreBody) return false;
    int layer = c.gameObject()->layer();
    // A mask of 5 accepts layers 0 and 2. The range check comes first because shifting by a
    // negative or too large amount is undefined.
    if (layer < 0 || layer > 31 || !((static_cast<unsigned>(layerMask) >> layer) & 1u)) return false;
    // A negative collisionLayer leaves the layer matrix out of the query; otherwise the two layers
    // must also be allowed to collide.
    return collisionLayer < 0 || LayersCollide(collisionLayer, layer);
}

bool HitsTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

namespace {
// Caps unlimited distances, as an infinite end point would make fractions and hit points
// meaningless.
constexpr float kLongestRay = 1e6f;

PhysicsWorld* queryWorld() {
    PhysicsSystem* s = PhysicsSystem::Current();
    if (!s) return nullptr;
    s->world().Flush();  // colliders added this frame are there to be hit
    return &s->world();
}

int childOf(const btCollisionWorld::LocalShapeInfo* info) {
    // For a compound, Bullet reports shape part -1 and puts the child's index in the triangle
    // field. For a mesh that field is a real triangle, so -1 is returned to mean no child.
    return info && info->m_shapePart == -1 ? info->m_triangleIndex : -1;
}

// Object-level early out; bodies are checked per child when hit.
bool objectMayPass(const btBroadphaseProxy* proxy, const QueryFilter& filter) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // The colliders of one body may differ in layer, so the body passes here unless it is ignored,
    // and the callback tests the child that was hit.
    if (BodyRec* b = PhysicsWorld::BodyOfObject(o)) return b != filter.ignoreBody;
    auto* c = static_cast<const Collider*>(o->getUserPointer());
    return c && filter.Accepts(*c);
}

// One hit before conversion. The fraction runs from 0 at the start of the cast to 1 at its end,
// and a null collider means nothing was found.
struct Found {
    Collider* collider = nullptr;
    btScalar fraction = 1;
    btVector3 point{0, 0, 0}, normal{0, 1, 0};
};

class RayCallback : public btCollisionWorld::RayResultCallback {
public:
    RayCallback(PhysicsWorld& w, const QueryFilter& f, bool all) : world_(w), filter_(f), all_(all) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return objectMayPass(proxy, filter_); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c = world_.ColliderOf(r.m_collisionObject, childOf(r.m_localShapeInfo));
        // Returning the unchanged fraction keeps the ray at its length, so a rejected collider
        // does not hide what lies behind it.
        if (!c || !filter_.Accepts(*c)) return m_closestHitFraction;
        // Only the rotation is applied, because a normal is a direction and must not be shifted by
        // the object's position.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (all_) {
            found.push_back({c, r.m_hitFraction, {0, 0, 0}, n});
            // The limit is never shortened in this mode, so hits further along are reported too.
            return m_closestHitFraction;
        }
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            // Replaces the earlier hit, so found holds one entry at most. The point stays zero
            // until castRay fills it in.
            found.assign(1, {c, r.m_hitFraction, {0, 0, 0}, n});
        }
        return m_closestHitFraction;
    }
    std::vector<Found> found;

private:
    PhysicsWorld& world_;
    const QueryFilter& filter_;
    bool all_;
};

class SweepCallback : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(PhysicsWorld& w, const QueryFilter& f) : world_(w), filter_(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return objectMayPass(proxy, filter_); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        Collider* c = world_.ColliderOf(r.m_hitCollisionObject, childOf(r.m_localShapeInfo));
        // Rejected and farther hits leave the limit alone; an accepted one shortens the sweep for
        // the shapes still to be tested.
        if (!c || !filter_.Accepts(*c) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        best = {c, r.m_hitFraction, r.m_hitPointLocal, n};
        return m_closestHitFraction;
    }
    Found best;

private:
    PhysicsWorld& world_;
    const QueryFilter& filter_;
};

class OverlapCallback : public btCollisionWorld::ContactResultCallback {
public:
    OverlapCallback(PhysicsWorld& w, const QueryFilter& f, const btCollisionObject* probe)
        : world_(w), filter_(f), probe_(probe) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return objectMayPass(proxy, filter_); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // A positive distance is a gap: Bullet also reports points that are close but not
        // touching.
        if (cp.getDistance() > 0) return 0;
        // Bullet may pass the probe on either side, so the other object and its child index are
        // picked to match.
        bool firstIsProbe = w0->getCollisionObject() == probe_;
        const btCollisionObjectWrapper* other = firstIsProbe ? w1 : w0;
        // A collider stored on the shape itself takes precedence; otherwise the object and the
        // child index identify it.
        auto* c = static_cast<Collider*>(other->getCollisionShape()->getUserPointer());
        if (!c) c = world_.ColliderOf(other->getCollisionObject(), firstIsProbe ? i1 : i0);
        // A collider touching at several points is listed once.
        if (c && filter_.Accepts(*c) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
    std::vector<Collider*> found;

private:
    PhysicsWorld& world_;
    const QueryFilter& filter_;
    const btCollisionObject* probe_;
};

void fill(RaycastHit& hit, Collider* c, Vector3 point, Vector3 normal, float distance) {
    hit = RaycastHit{};
    hit.point = point;
    hit.normal = normal.normalized();
    hit.distance = distance;
    hit.collider = c;
    const ColliderRec* r = c->physicsRecord();
    Rigidbody* rb = r && r->body ? r->body->rb : nullptr;
    hit.rigidbody = rb;
    // A hit on a body's collider reports the body's transform, even if the collider sits on a
    // child object.
    hit.transform = rb ? rb->transform() : c->transform();
}

QueryFilter filterFor(int layerMask, QueryTriggerInteraction q) {
    QueryFilter f;
    f.layerMask = layerMask;
    f.hitTriggers = HitsTriggers(q);
    return f;
}

// Runs a ray and returns what it found, with the ray's length.
std::vector<Found> castRay(PhysicsWorld& world, Vector3 origin, Vector3 direction, float maxDistance,
                           const QueryFilter& filter, bool all, float& length) {
    Vector3 d = direction.normalized();
    length = std::min(maxDistance, kLongestRay);
    // A normalized direction has squared length 1 and a zero one 0, so 0.5 tells them apart. The
    // negated comparison also turns away a length that is not a number.
    if (d.sqrMagnitude() < 0.5f || !(length > 0)) return {};
    btVector3 from = ToBt(origin), to = ToBt(origin + d * length);
    RayCallback cb(world, filter, all);
    world.dynamics().rayTest(from, to, cb);
    for (Found& f : cb.found) f.point = from.lerp(to, f.fraction);
    // The list is a member of cb, so a plain return would copy it.
    return std::move(cb.found);
}
}  // namespace

bool RayClosest(PhysicsWorld& world, Vector3 origin, Vector3 direction, float maxDistance, const QueryFilter& filter,
                RaycastHit& hit) {
    float length = 0;
    std::vector<Found> found = castRay(world, origin, direction, maxDistance, filter, false, length);
    if (found.empty()) return false;
    const Found& f = found.front();
    // The length comes back from castRay already capped: a fraction of 0.25 on a ray of 40 gives a
    // distance of 10.
    fill(hit, f.collider, FromBt(f.point), FromBt(f.normal), static_cast<float>(f.fraction) * length);
    return true;
}

}  // namespace phys

using namespace phys;

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* w = queryWorld();
    return w && RayClosest(*w, origin, direction, maxDistance, filterFor(layerMask, triggers), hit);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask, QueryTriggerInteraction triggers) {
    Vector3 d = end - start;
    // The segment's own length limits the ray, so colliders beyond the end are not hit and two
    // equal points give no hit.
    return Raycast(start, d, hit, d.magnitude(), layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    PhysicsWorld* w = queryWorld();
    if (!w) return {};
    float length = 0;
    std::vector<Found> found = castRay(*w, origin, direction, maxDistance, filterFor(layerMask, triggers), true, length);
    // A collider can be hit more than once (a mesh edge, a terrain's triangles): keep its nearest.
    std::map<int, Found> nearest;
    for (const Found& f : found) {
        // Keying by instance ID also fixes the order of ties: the stable sort below leaves hits at
        // equal fractions in ID order, whatever order Bullet found them in.
        auto [it, fresh] = nearest.try_emplace(f.collider->GetInstanceID(), f);
        if (!fresh && f.fraction < it->second.fraction) it->second = f;
    }
    std::vector<Found> unique;
    for (auto& [id, f] : nearest) unique.push_back(f);
    std::stable_sort(unique.begin(), unique.end(), [](const Found& a, const Found& b) { return a.fraction < b.fraction; });
    std::vector<RaycastHit> hits(unique.size());
    for (size_t i = 0; i < unique.size(); ++i)
        fill(hits[i], unique[i].collider, FromBt(unique[i].point), FromBt(unique[i].normal),
             static_cast<float>(unique[i].fraction) * length);
    return hits;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction triggers, const Rigidbody* ignore) {
    PhysicsWorld* w = queryWorld();
    Vector3 d = direction.normalized();
    float length = std::min(maxDistance, kLongestRay);
    if (!w || d.sqrMagnitude() < 0.5f || !(length > 0) || !(radius > 0)) return false;
    QueryFilter filter = filterFor(layerMask, triggers);
    // If the body has no record this is null, and nothing is ignored.
    if (ignore) filter.ignoreBody = ignore->physicsRecord();
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin)), to(btQuaternion::getIdentity(), ToBt(origin + d * length));
    SweepCallback cb(*w, filter);
    w->dynamics().convexSweepTest(&sphere, from, to, cb);
    if (!cb.best.collider) return false;
    // The distance is how far the sphere's centre travels: a radius of 0.5 moving straight at a
    // wall 10 away gives about 9.5.
    fill(hit, cb.best.collider, FromBt(cb.best.point), FromBt(cb.best.normal), static_cast<float>(cb.best.fraction) * length);
    return true;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    PhysicsWorld* w = queryWorld();
    if (!w || !(radius > 0)) return {};
    QueryFilter filter = filterFor(layerMask, triggers);
    btSphereShape sphere(radius);
    // The probe is never added to the world, so it can live on the stack and other queries do not
    // meet it.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
    OverlapCallback cb(*w, filter, &probe);
    w->dynamics().contactTest(&probe, cb);
    return std::move(cb.found);
}

bool Physics::CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction triggers) {
    // Collects the full list of overlaps first, so it costs as much as OverlapSphere; a radius of
    // zero or less gives false.
    return !OverlapSphere(position, radius, layerMask, triggers).empty();
}

}  // namespace th
