/*
 * Creates game objects, attaches components to them and looks them up across the loaded scenes.
 * Create builds an object with its transform, hands ownership to a scene and returns a plain
 * pointer. Later changes to activity or components are passed to the scene's host when there is
 * one. The searches cover the current host's active scene first, then its persistent scene.
 */
#include "engine/scene/GameObject.hpp"

#include "engine/scene/Scene.hpp"

namespace th {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

// Popping from the back fixes the order; Create puts the transform at index 0, so it outlives the
// other components.
GameObject::~GameObject() {
    // Components go in reverse order, the transform last.
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name) {
    SceneHost* w = SceneHost::current();
    if (!w) throw std::logic_error("GameObject::Create with no running world");
    return Create(std::move(name), w->activeScene());
}

GameObject* GameObject::Create(std::string name, Scene& scene) {
    std::unique_ptr<GameObject> g(new GameObject(std::move(name)));
    auto t = std::make_unique<Transform>();
    t->gameObject_ = g.get();
    // The transform is attached directly, not through AddComponentObject, so the host gets no
    // ComponentAdded call for it and its awake flag is set by hand.
    t->awoken_ = true;
    g->transform_ = t.get();
    g->components_.push_back(std::move(t));
    GameObject* raw = scene.Adopt(std::move(g));
    scene.AddRoot(raw->transform_);
    // A new object is a root with no parent to consult, so its own flag and the scene's live state
    // decide.
    raw->activeInHierarchy_ = scene.isLive() && raw->activeSelf_;
    return raw;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    // Set before the host call, so activeSelf_ already holds the new value while the hierarchy is
    // being switched.
    activeSelf_ = value;
    if (SceneHost* host = scene_ ? scene_->host() : nullptr) {
        if (value) host->ActivateHierarchy(this);
        else host->DeactivateHierarchy(this);
    }
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeDesc* t = FindType(typeName);
    // Abstract types are described without a create function, so they give null just as unknown
    // names do.
    if (!t || !t->create) return nullptr;
    return AddComponentObject(std::unique_ptr<Component>(t->create()));
}

Component* GameObject::AddComponentObject(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    // The owner pointer and list entry are in place before the host hears of the component, so
    // code run from there can already reach the object and its other components.
    if (SceneHost* host = scene_ ? scene_->host() : nullptr) host->ComponentAdded(raw);
    return raw;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->typeDesc().IsA(typeName)) return c.get();
    return nullptr;
}

namespace {
template <class F>
void forEachLoaded(F&& f, bool includeInactive) {
    SceneHost* w = SceneHost::current();
    if (!w) return;
    w->activeScene().ForEachObject(f, includeInactive);
    w->persistentScene().ForEachObject(f, includeInactive);
}
}  // namespace

namespace detail {
void forEachLoadedObject(const std::function<void(GameObject*)>& f, bool includeInactive) {
    forEachLoaded(f, includeInactive);
}
}  // namespace detail

GameObject* GameObject::Find(std::string_view nameOrPath) {
    SceneHost* w = SceneHost::current();
    if (!w) return nullptr;
    if (nameOrPath.find('/') != std::string_view::npos) {
        GameObject* g = w->activeScene().FindPath(nameOrPath);
        if (!g) g = w->persistentScene().FindPath(nameOrPath);
        // Activity is tested after the scene is chosen: an inactive match in the active scene
        // gives null without trying the persistent one.
        return g && g->activeInHierarchy() ? g : nullptr;
    }
    GameObject* found = nullptr;
    forEachLoaded(
        [&](GameObject* g) {
            // The walk has no early stop, so the check on found keeps the first match and skips
            // later duplicates.
            if (!found && g->name() == nameOrPath) found = g;
        },
        false);
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    forEachLoaded(
        [&](GameObject* g) {
            if (!found && g->tag() == tag) found = g;
        },
        false);
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    forEachLoaded(
        [&](GameObject* g) {
            // Collects every active match, those of the active scene ahead of the persistent
            // scene's; with no current host the list is empty.
            if (g->tag() == tag) out.push_back(g);
        },
        false);
    return out;
}

}  // namespace th
