/*
 * Clones a game object with its children and components in two passes. The first builds the whole
 * tree switched off and records which copy stands for which original; the second copies component
 * fields, using that record to redirect references. Two passes are needed because a field may
 * refer to an object further along the tree. The root gets its active state last, once the fields
 * are filled.
 */
#include <map>

#include "engine/loop/World.hpp"

namespace th {

namespace {
class Remapper : public CloneContext {
public:
    std::map<Object*, Object*> map;
    Object* Remap(Object* o) override {
        // Objects outside the cloned tree, and null, come back unchanged, so copies share outside
        // references with the original.
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    }
};

// Copies the structure of `src` under `parent`, every object switched off,
// and records which original object or component became which copy.
GameObject* copyStructure(const GameObject* src, Transform* parent, Scene& scene, Remapper& r,
                          std::vector<std::pair<Component*, Component*>>& pairs) {
    GameObject* g = GameObject::Create(src->name(), scene);
    g->SetActiveSelfQuietly(false);
    if (parent) g->transform()->SetParent(parent, false);
    g->setTag(src->tag());
    g->setLayer(src->layer());
    Transform* st = src->transform();
    g->transform()->setLocalPositionAndRotation(st->localPosition(), st->localRotation());
    g->transform()->setLocalScale(st->localScale());
    r.map[const_cast<GameObject*>(src)] = g;
    r.map[st] = g->transform();
    for (auto& c : src->components()) {
        // The new object already has its Transform, set up above.
        if (dynamic_cast<Transform*>(c.get())) continue;
        const TypeDesc& t = c->typeDesc();
        // A type that cannot be created is left out of the copy and the map, so references to it
        // still lead to the original.
        if (!t.create) continue;
        Component* copy = g->AddComponentObject(std::unique_ptr<Component>(t.create()));
        r.map[c.get()] = copy;
        pairs.emplace_back(c.get(), copy);
    }
    for (Transform* child : st->children()) {
        GameObject* cc = copyStructure(child->gameObject(), g->transform(), scene, r, pairs);
        // Restores the child's own flag; the root is still off, and its flag is left to the
        // caller.
        cc->SetActiveSelfQuietly(child->gameObject()->activeSelf());
    }
    return g;
}
}  // namespace

GameObject* World::Instantiate(GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!original) return nullptr;
    Vector3 p = original->transform()->position();
    Quaternion q = original->transform()->rotation();
    GameObject* g = InstantiateAt(original, parent, p, q);
    // Reapplies the local pose: local (1, 0, 0) under an unrotated, unscaled parent at (5, 0, 0)
    // ends up at world (6, 0, 0). Without a parent the flag has no effect.
    if (parent && !worldPositionStays) {
        g->transform()->setLocalPositionAndRotation(original->transform()->localPosition(),
                                                    original->transform()->localRotation());
    }
    return g;
}

GameObject* World::InstantiateAt(GameObject* original, Transform* parent, Vector3 position, Quaternion rotation) {
    if (!original) return nullptr;
    // The clone joins its parent's scene, or the active one when there is no parent or the parent
    // has no scene.
    Scene& scene = parent && parent->gameObject()->scene() ? *parent->gameObject()->scene() : *active_;
    Remapper r;
    std::vector<std::pair<Component*, Component*>> pairs;
    GameObject* g = copyStructure(original, parent, scene, r, pairs);
    g->setName(original->name() + "(Clone)");
    // Set after parenting, so the pose is in world space whatever the parent's own pose.
    g->transform()->SetPositionAndRotation(position, rotation);
    for (auto& [src, dst] : pairs)
        for (auto& f : src->typeDesc().fields) f.Copy(static_cast<Component*>(dst), static_cast<Component*>(src), r);
    g->SetActive(original->activeSelf());
    return g;
}

}  // namespace th
