/*
 * Decides which colliders may meet and what friction and bounce their contacts get. A symmetric
 * layer matrix, read from project.json on first use, is asked at two levels: PairFilter tests
 * whole objects in the broadphase, and childPairCollides tests the children of compound shapes,
 * whose layers can differ. Contact points that arise then pass through materialsOfContact. The
 * last two hook into Bullet's global callbacks through InstallBulletCallbacks, while
 * MakePairFilter hands out the pair filter as an object.
 */
#include "engine/physics/internal/Filters.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <array>
#include <mutex>

#include "engine/base/Log.hpp"
#include "engine/physics/internal/PhysicsWorld.hpp"
#include "engine/scene/Asset.hpp"
#include "engine/scene/Layers.hpp"
#include "engine/scene/Value.hpp"

namespace th {

namespace {
struct LayerMatrix {
    std::array<uint32_t, 32> ignored{};  // bit b of row a: layers a and b do not collide
    // Rises with every ignorePair call, even one that changes nothing, so a holder of an older
    // number can tell that its results may be out of date.
    uint64_t version = 1;
};

// Writes both halves to keep the matrix symmetric: for layers 2 and 5 it changes bit 5 of row 2
// and bit 2 of row 5. Both numbers must be within 0 to 31, as they serve as shift counts and row
// indexes.
void ignorePair(LayerMatrix& m, int a, int b, bool ignore) {
    uint32_t bitB = 1u << b, bitA = 1u << a;
    m.ignored[a] = ignore ? (m.ignored[a] | bitB) : (m.ignored[a] & ~bitB);
    m.ignored[b] = ignore ? (m.ignored[b] | bitA) : (m.ignored[b] & ~bitA);
    ++m.version;
}

LayerMatrix& matrix() {
    // Runs once, on the first call. It fills a local matrix through ignorePair, because
    // Physics::IgnoreLayerCollision would enter matrix() again while the static is still being
    // made. With no file, a parse error or no list, all layers collide.
    static LayerMatrix m = [] {
        LayerMatrix lm;
        std::string text;
        if (!Assets::ReadText("project.json", text)) return lm;
        std::string error;
        Value v = Value::Parse(text, &error);
        const Value* pairs = error.empty() ? v.find("ignoreCollisions") : nullptr;
        if (!pairs) return lm;
        if (!pairs->isArray()) {
            Debug::LogWarning("project.json: \"ignoreCollisions\" should be a list of layer name pairs");
            return lm;
        }
        for (const Value& p : pairs->items()) {
            // Both stay -1 for an entry of the wrong shape, so one warning covers that and unknown
            // names. The remaining entries still load.
            int a = -1, b = -1;
            if (p.isArray() && p.items().size() == 2 && p.items()[0].isString() && p.items()[1].isString()) {
                a = LayerMask::NameToLayer(p.items()[0].asString());
                b = LayerMask::NameToLayer(p.items()[1].asString());
            }
            if (a < 0 || b < 0) {
                Debug::LogWarning("project.json: \"ignoreCollisions\" entry " + p.Dump() + " does not name two layers");
                continue;
            }
            ignorePair(lm, a, b, true);
        }
        return lm;
    }();
    return m;
}

bool validLayer(int l) { return l >= 0 && l < 32; }
}  // namespace

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!validLayer(layer1) || !validLayer(layer2)) {
        Debug::LogError(Str("Physics.IgnoreLayerCollision: layers must be 0..31, got ", layer1, " and ", layer2));
        return;
    }
    ignorePair(matrix(), layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // An invalid layer reads as not ignored, so LayersCollide answers true for it.
    if (!validLayer(layer1) || !validLayer(layer2)) return false;
    return (matrix().ignored[layer1] >> layer2) & 1u;
}

namespace phys {

bool LayersCollide(int a, int b) { return !Physics::GetIgnoreLayerCollision(a, b); }
bool LayersCollide(const Collider& a, const Collider& b) {
    return LayersCollide(a.gameObject()->layer(), b.gameObject()->layer());
}
uint64_t LayerMatrixVersion() { return matrix().version; }

namespace {
struct ObjectInfo {
    Collider* collider = nullptr;  // for a body: its first solid
    BodyRec* body = nullptr;
    bool perChild = false;  // a body of several colliders: layers are checked child by child
    bool trigger = false;
};

// A body's collision object is found through BodyOfObject. Any other object stands for a single
// collider, whose record supplies the trigger flag and the body it belongs to, if any.
ObjectInfo infoOf(const btCollisionObject* o) {
    ObjectInfo i;
    i.collider = static_cast<Collider*>(o->getUserPointer());
    if (BodyRec* b = PhysicsWorld::BodyOfObject(o)) {
        i.body = b;
        i.perChild = o->getCollisionShape()->isCompound();
    } else if (i.collider && i.collider->physicsRecord()) {
        i.body = i.collider->physicsRecord()->body;
        i.trigger = i.collider->physicsRecord()->trigger;
    }
    return i;
}

class PairFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        ObjectInfo a = infoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        ObjectInfo b = infoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a.collider || !b.collider) return false;
        // Keeps a body's triggers from reporting its own solids.
        if (a.body && a.body == b.body) return false;
        // Two colliders without bodies never pair, even if one is a trigger.
        if (!a.body && !b.body) return false;
        if ((a.body && !a.body->rb->detectCollisions) || (b.body && !b.body->rb->detectCollisions)) return false;
        // Two solids need at least one dynamic body, or there is nothing to push. Triggers are
        // exempt, so a kinematic body can still set one off.
        if (!a.trigger && !b.trigger) {
            bool movingA = a.body && a.body->dynamic(), movingB = b.body && b.body->dynamic();
            if (!movingA && !movingB) return false;
        }
        // A body's children may sit on different layers: those are filtered per child.
        if (a.perChild || b.perChild) return true;
        return LayersCollide(*a.collider, *b.collider);
    }
};

bool childPairCollides(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* a = static_cast<const Collider*>(s0->getUserPointer());
    auto* b = static_cast<const Collider*>(s1->getUserPointer());
    // A shape that carries no collider has no layer to test, so the pair is let through.
    return !a || !b || LayersCollide(*a, *b);
}

const Collider* colliderOfWrap(const btCollisionObjectWrapper* w) {
    if (auto* c = static_cast<const Collider*>(w->getCollisionShape()->getUserPointer())) return c;
    const btCollisionObject* o = w->getCollisionObject();
    // A body's own pointer names just its first solid, which may not be the one touched, so null
    // is returned instead.
    return PhysicsWorld::BodyOfObject(o) ? nullptr : static_cast<const Collider*>(o->getUserPointer());
}

float combine(float a, float b, PhysicMaterialCombine ma, PhysicMaterialCombine mb) {
    // The larger enumerator of the two wins, so the enum's order sets the priority. For 0.2 and
    // 0.6, Minimum gives 0.2, Multiply 0.12, Maximum 0.6 and the default 0.4.
    switch (std::max(ma, mb)) {
        case PhysicMaterialCombine::Minimum: return std::min(a, b);
        case PhysicMaterialCombine::Multiply: return a * b;
        case PhysicMaterialCombine::Maximum: return std::max(a, b);
        default: return (a + b) * 0.5f;
    }
}

bool materialsOfContact(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                        const btCollisionObjectWrapper* w1, int, int) {
    int flags = w0->getCollisionObject()->getCollisionFlags() | w1->getCollisionObject()->getCollisionFlags();
    if (flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) {
        // A trigger's points push nothing. Marked as slipping, a friction
        // anchor never keeps an old one in place of a new one: the old one
        // would drift off and the volume lose what is still in it for a step.
        cp.m_appliedImpulseLateral1 = 1;
        return true;
    }
    const Collider* a = colliderOfWrap(w0);
    const Collider* b = colliderOfWrap(w1);
    // Bullet's own combined values stay in place when either collider is unknown.
    if (!a || !b) return true;
    const PhysicMaterial& ma = a->material;
    const PhysicMaterial& mb = b->material;
    cp.m_combinedFriction = combine(ma.dynamicFriction, mb.dynamicFriction, ma.frictionCombine, mb.frictionCombine);
    cp.m_combinedRestitution = combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
    return true;
}
}  // namespace

std::unique_ptr<btOverlapFilterCallback> MakePairFilter() { return std::make_unique<PairFilter>(); }

void InstallBulletCallbacks() {
    // Bullet's callbacks are global to the process, so one installation serves every world.
    static std::once_flag once;
    std::call_once(once, [] {
        gCompoundChildShapePairCallback = childPairCollides;
        gCompoundCompoundChildShapePairCallback = childPairCollides;
        gContactAddedCallback = materialsOfContact;
    });
}

}  // namespace phys
}  // namespace th
