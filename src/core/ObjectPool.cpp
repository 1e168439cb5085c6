/*
 * Lends out scene objects by key and takes them back by hiding them. Init builds the groups from
 * the children and must run before the first Pop. Pop takes the first free entry, or has Extend
 * copy the template, and Return frees the entry for a later Pop.
 */
#include "core/ObjectPool.hpp"

namespace th {

Ref<ObjectPool> ObjectPool::Instance;

void ObjectPool::Init() {
    Instance = this;
    groups.clear();
    templates.clear();
    keyOrder_.clear();
    for (Transform* group : transform()->children()) {
        const std::string& key = group->gameObject()->name();
        auto& nodes = groups[key];
        nodes.clear();
        keyOrder_.push_back(key);
        if (group->childCount() > 0) templates[key] = group->GetChild(0)->gameObject();
        for (int i = 1; i < group->childCount(); ++i) nodes.push_back({group->GetChild(i)->gameObject(), false});
    }
}

GameObject* ObjectPool::Pop(const std::string& key) {
    auto& nodes = groups[key];
    PooledObject* node = nullptr;
    for (auto& n : nodes)
        if (!n.active) {
            node = &n;
            break;
        }
    if (!node) node = &Extend(key);
    node->active = true;
    if (GameObject* g = node->obj.get()) {
        g->SetActive(true);
        return g;
    }
    return nullptr;
}

ObjectPool::PooledObject& ObjectPool::Extend(const std::string& key) {
    GameObject* tmpl = templates[key].get();
    // A key without a template, such as an unknown one, gets an entry holding null, and Pop then
    // returns null.
    GameObject* copy = nullptr;
    if (tmpl) copy = Instantiate(tmpl, tmpl->transform()->parent(), false);
    auto& nodes = groups[key];
    nodes.push_back({copy, false});
    // The reference points into the vector, so it holds only until the group grows again; Pop uses
    // it at once.
    return nodes.back();
}

void ObjectPool::Return(GameObject* obj, const std::string& key) {
    auto it = groups.find(key);
    if (it == groups.end()) return;
    for (auto& n : it->second)
        if (n.obj.get() == obj) {
            n.active = false;
            if (obj) obj->SetActive(false);
            return;
        }
}

void ObjectPool::Return(GameObject* obj) {
    for (auto& key : keyOrder_) {
        auto& nodes = groups[key];
        for (auto& n : nodes)
            if (n.obj.get() == obj) {
                Return(obj, key);
                return;
            }
    }
}

TH_REGISTER(ObjectPool)

}  // namespace th
