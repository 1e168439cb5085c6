#include "core/ObjectPool.hpp"

namespace th {

Ref<MonoPull> MonoPull::Instance;

void MonoPull::Init() {
    Instance = this;
    hash.clear();
    aux.clear();
    keyOrder_.clear();
    for (Transform* group : transform()->children()) {
        const std::string& key = group->gameObject()->name();
        auto& nodes = hash[key];
        nodes.clear();
        keyOrder_.push_back(key);
        if (group->childCount() > 0) aux[key] = group->GetChild(0)->gameObject();
        for (int i = 1; i < group->childCount(); ++i) nodes.push_back({group->GetChild(i)->gameObject(), false});
    }
}

GameObject* MonoPull::Pop(const std::string& key) {
    auto& nodes = hash[key];
    PullNode* node = nullptr;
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

MonoPull::PullNode& MonoPull::Extend(const std::string& key) {
    GameObject* tmpl = aux[key].get();
    GameObject* copy = nullptr;
    if (tmpl) copy = Instantiate(tmpl, tmpl->transform()->parent(), false);
    auto& nodes = hash[key];
    nodes.push_back({copy, false});
    return nodes.back();
}

void MonoPull::Return(GameObject* obj, const std::string& key) {
    auto it = hash.find(key);
    if (it == hash.end()) return;
    for (auto& n : it->second)
        if (n.obj.get() == obj) {
            n.active = false;
            if (obj) obj->SetActive(false);
            return;
        }
}

void MonoPull::Return(GameObject* obj) {
    for (auto& key : keyOrder_) {
        auto& nodes = hash[key];
        for (auto& n : nodes)
            if (n.obj.get() == obj) {
                Return(obj, key);
                return;
            }
    }
}

TH_REGISTER(MonoPull)

}  // namespace th
