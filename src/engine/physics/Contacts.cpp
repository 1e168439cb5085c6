/*
 * Turns Bullet's contact manifolds into enter, stay and exit calls on components. Collect merges
 * the contact points into one Pair per two colliders, sorted by key in current_; Dispatch compares
 * these with previous_, swaps the two lists and sends the calls. ColliderGone ends a collider's
 * pairs at once, even from inside a handler, and marks them gone so that Dispatch passes over
 * them. Collect has to run before each Dispatch, which leaves current_ empty: without it every
 * remaining pair would seem to have ended.
 */
#include "engine/physics/internal/Contacts.hpp"

#include <algorithm>

#include "engine/loop/World.hpp"
#include "engine/physics/internal/PhysicsWorld.hpp"

namespace th::phys {

namespace {
const BodyRec* bodyOf(const Collider& c) {
    const ColliderRec* r = c.physicsRecord();
    return r ? r->body : nullptr;
}

// Velocity of a collider's body as the step began (kinematic bodies: their sweep in the step).
Vector3 velocityOf(const Collider& c) {
    const BodyRec* b = bodyOf(c);
    if (!b) return Vector3();
    // The solver has already changed a dynamic body's velocity when contacts are collected, so the
    // saved one is used. A collider without a body counts as standing still.
    return FromBt(b->dynamic() ? b->velocityBeforeStep : b->body->getLinearVelocity());
}

uint64_t keyOf(const Collider& a, const Collider& b) {
    // The first ID fills the high half and the second the low half: 3 and 7 give
    // 0x0000000300000007. The cast to 32 bits comes first, so that a negative ID does not spread
    // its sign over the other half.
    return (static_cast<uint64_t>(static_cast<uint32_t>(a.GetInstanceID())) << 32) |
           static_cast<uint32_t>(b.GetInstanceID());
}

// Every live component of an object, each called once even if the list changes meanwhile.
template <class F>
void callLive(const Ref<GameObject>& ref, const char* hook, F&& call) {
    GameObject* g = ref.get();
    if (!g) return;
    // Handlers may add or destroy components, which would upset a loop over the object's own list.
    // The copied Refs are resolved one by one, and those destroyed or no longer live are skipped.
    std::vector<Ref<Component>> comps;
    comps.reserve(g->components().size());
    for (auto& c : g->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || !c->isLive()) continue;
        World::Guard(hook, c, [&] { call(*c); });
    }
}

// The objects that hear about a collider's contacts: its own, and its body's when that differs.
template <class F>
void toListeners(Collider& c, const char* hook, F&& call) {
    Ref<GameObject> own(c.gameObject());
    const BodyRec* b = bodyOf(c);
    // Left null when both are the same object, so its components do not hear the contact twice.
    // Both Refs are taken before the first call, because b is not read again once handlers have
    // run.
    Ref<GameObject> body(b && b->rb->gameObject() != c.gameObject() ? b->rb->gameObject() : nullptr);
    callLive(own, hook, call);
    callLive(body, hook, call);
}
}  // namespace

void ContactTracker::Collect(PhysicsWorld& world, btDispatcher& dispatcher) {
    current_.clear();
    index_.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            Collider* c0 = world.ColliderOf(m->getBody0(), pt.m_index0);
            Collider* c1 = world.ColliderOf(m->getBody1(), pt.m_index1);
            // A contact needs two different colliders that both have a record, since the trigger
            // flags are read from there.
            if (!c0 || !c1 || c0 == c1 || !c0->physicsRecord() || !c1->physicsRecord()) continue;
            // One trigger is enough to make the whole pair a trigger pair.
            bool trigger = c0->physicsRecord()->trigger || c1->physicsRecord()->trigger;
            if (trigger && pt.getDistance() > 0) continue;  // near, not yet inside
            // Bullet may list the two bodies in either order. Putting the lower ID first gives the
            // pair the same key in every step: IDs 9 and 4 become a = 4 and b = 9, with swap set.
            bool swap = c0->GetInstanceID() > c1->GetInstanceID();
            Collider* a = swap ? c1 : c0;
            Collider* b = swap ? c0 : c1;
            uint64_t key = keyOf(*a, *b);
            // The map holds positions, not pointers, because current_ may move its elements as it
            // grows. Later points of the same two colliders, even from another manifold, join the
            // Pair made here.
            auto [it, fresh] = index_.try_emplace(key, current_.size());
            if (fresh) {
                Pair& pair = current_.emplace_back();
                pair.key = key;
                pair.a = a;
                pair.b = b;
                pair.trigger = trigger;
                pair.velocityA = velocityOf(*a);
                pair.velocityB = velocityOf(*b);
            }
            if (trigger) continue;
            // Bullet's normal points from body 1 to body 0.
            Vector3 normal = FromBt(pt.m_normalWorldOnB);
            // The stored point lies midway between the two surfaces. After the swap the normal
            // runs from b to a, which SendTo relies on.
            current_[it->second].points.push_back({FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5),
                                                   swap ? -normal : normal, static_cast<float>(pt.getDistance()),
                                                   static_cast<float>(pt.getAppliedImpulse())});
        }
    }
    // Find needs this order for its binary search. The positions in index_ no longer hold after
    // it.
    std::sort(current_.begin(), current_.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

const ContactTracker::Pair* ContactTracker::Find(const std::vector<Pair>& sorted, uint64_t key) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), key, [](const Pair& p, uint64_t k) { return p.key < k; });
    return it != sorted.end() && it->key == key ? &*it : nullptr;
}

void ContactTracker::Dispatch() {
    std::vector<std::pair<Phase, size_t>> now;  // into the new pairs
    std::vector<size_t> ended;                  // into the old ones
    for (size_t i = 0; i < current_.size(); ++i) {
        // A pair marked gone has already had its exit, so touching again counts as a new enter.
        const Pair* before = Find(previous_, current_[i].key);
        now.emplace_back(before && !before->gone ? Phase::Stay : Phase::Enter, i);
    }
    for (size_t i = 0; i < previous_.size(); ++i)
        if (!previous_[i].gone && !Find(current_, previous_[i].key)) ended.push_back(i);
    // The new pairs become the last step's; the old ones stay until the next Collect for their exits.
    previous_.swap(current_);
    // A handler that switches a collider off ends its pairs then (ColliderGone), marking them gone.
    for (auto& [phase, i] : now)
        if (!previous_[i].gone) Send(phase, previous_[i]);
    // After the swap these positions refer to current_, which now holds the old pairs. The mark is
    // set before sending, so a handler that switches a collider off does not end this pair again.
    for (size_t i : ended) {
        if (current_[i].gone) continue;
        current_[i].gone = true;
        Send(Phase::Exit, current_[i]);
    }
    current_.clear();
}

void ContactTracker::ColliderGone(Collider& c) {
    int id = c.GetInstanceID();
    std::vector<Pair*> ended;
    for (auto* list : {&previous_, &current_})
        for (Pair& p : *list) {
            // Casting each half back to int restores the sign, so negative IDs match too.
            if (p.gone || (static_cast<int>(p.key >> 32) != id && static_cast<int>(p.key & 0xffffffffu) != id)) continue;
            p.gone = true;
            ended.push_back(&p);
        }
    // Copies: a handler may end more pairs, but never adds any.
    std::vector<Pair> copies;
    for (Pair* p : ended) copies.push_back(*p);
    for (const Pair& p : copies) Send(Phase::Exit, p);
}

void ContactTracker::Send(Phase phase, const Pair& p) {
    if (!p.a || !p.b) return;
    SendTo(phase, p, true);
    SendTo(phase, p, false);
}

void ContactTracker::SendTo(Phase phase, const Pair& p, bool fromA) {
    Collider* self = fromA ? p.a.get() : p.b.get();
    Collider* other = fromA ? p.b.get() : p.a.get();
    // Handlers on the first side may have destroyed a collider before the second side's turn.
    if (!self || !other) return;
    // The phase indexes the name tables, so its values must keep the order enter, stay, exit.
    int at = static_cast<int>(phase);
    if (p.trigger) {
        static const char* names[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
        Ref<Collider> otherRef(other);
        toListeners(*self, names[at], [&](Component& c) {
            // Resolved again for each component, since an earlier handler may have destroyed the
            // other collider.
            Collider* o = otherRef.get();
            if (!o) return;
            if (phase == Phase::Enter) c.OnTriggerEnter(*o);
            else if (phase == Phase::Stay) c.OnTriggerStay(*o);
            else c.OnTriggerExit(*o);
        });
        return;
    }
    Collision col;
    col.collider = other;
    const BodyRec* ob = bodyOf(*other);
    col.rigidbody = ob ? ob->rb : nullptr;
    col.transform = ob ? ob->rb->transform() : other->transform();
    col.gameObject = other->gameObject();
    // If a moves at 5 along x and b rests, a is told -5 and b is told +5.
    col.relativeVelocity = fromA ? p.velocityB - p.velocityA : p.velocityA - p.velocityB;
    if (phase != Phase::Exit) {  // an exit has no contacts left to report
        col.contacts.reserve(p.points.size());
        for (const Point& pt : p.points) {
            Vector3 n = fromA ? pt.normal : -pt.normal;
            col.contacts.push_back({pt.point, n, pt.separation, self, other});
            // The normal points towards the receiving side, so the two sides get opposite sums.
            col.impulse += n * pt.impulse;
        }
    }
    static const char* names[] = {"OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"};
    toListeners(*self, names[at], [&](Component& c) {
        if (phase == Phase::Enter) c.OnCollisionEnter(col);
        else if (phase == Phase::Stay) c.OnCollisionStay(col);
        else c.OnCollisionExit(col);
    });
}

}  // namespace th::phys
