/*
 * Keeps a scene's objects in an owning array without a fixed order, and its root transforms in a
 * separate ordered list. Adopt and Release move ownership, while AddRoot and RemoveRoot touch only
 * the list, so callers must keep the two in step.
 */
#include "engine/scene/Scene.hpp"

#include <algorithm>

namespace th {

Scene::Scene(SceneHost* host, std::string name) : host_(host), name_(std::move(name)) {}

Scene::~Scene() {
    // Children before parents is not needed: objects hold no owning links to each other.
    live_ = false;
    roots_.clear();
    objects_.clear();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (Transform* t : roots_) out.push_back(t->gameObject());
    return out;
}

GameObject* Scene::FindPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (Transform* r : roots_) {
        if (r->gameObject()->name() != first) continue;
        if (slash == std::string_view::npos) return r->gameObject();
        // A root that lacks the rest of the path does not end the search: with two roots named A,
        // "A/B" may be found under the second.
        if (Transform* t = r->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

GameObject* Scene::Adopt(std::unique_ptr<GameObject> g) {
    g->scene_ = this;
    g->sceneSlot_ = objects_.size();
    objects_.push_back(std::move(g));
    return objects_.back().get();
}

std::unique_ptr<GameObject> Scene::Release(GameObject* g) {
    size_t i = g->sceneSlot_;
    std::unique_ptr<GameObject> out = std::move(objects_[i]);
    // The last object fills the gap and learns its new slot: releasing slot 1 of 4 moves slot 3 to
    // 1.
    if (i + 1 != objects_.size()) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->sceneSlot_ = i;
    }
    objects_.pop_back();
    out->scene_ = nullptr;
    return out;
}

void Scene::AddRoot(Transform* t, int index) {
    if (index < 0 || index >= static_cast<int>(roots_.size())) roots_.push_back(t);
    else roots_.insert(roots_.begin() + index, t);
}

void Scene::RemoveRoot(Transform* t) {
    auto it = std::find(roots_.begin(), roots_.end(), t);
    if (it != roots_.end()) roots_.erase(it);
}

}  // namespace th
