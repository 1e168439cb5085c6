#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Transform.hpp"

namespace th {

class Scene;

class GameObject : public Object {
public:
    static constexpr const char* TypeName = "GameObject";
    // Makes an object in the active scene (owned by it) and returns it.
    static GameObject* Create(std::string name = "GameObject");
    static GameObject* Create(std::string name, Scene& scene);

    ~GameObject() override;
    const std::string& name() const override { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }
    Object* ownerObject() override { return this; }

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    // Changes only the flag, running no hooks: for hierarchies still being built.
    // Switched off, it is off in the hierarchy too, so that switching it on
    // afterwards activates it and everything under it.
    void SetActiveSelfQuietly(bool value) {
        activeSelf_ = value;
        if (!value) activeInHierarchy_ = false;
    }

    template <class T>
    T* AddComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>();
        (void)c->typeDesc();  // described before the world sees it
        return static_cast<T*>(AddComponentObject(std::move(c)));
    }
    // By registered type name; null when unknown.
    Component* AddComponent(std::string_view typeName);
    Component* AddComponentObject(std::unique_ptr<Component> c);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (T* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    Component* GetComponentByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Lookups over the loaded scenes, like the engine API game code expects.
    // Find takes a name (active objects only) or a path starting with '/'.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Scene;
    friend class World;
    friend class Transform;
    explicit GameObject(std::string name);
    // Walk this object and its descendants, parents first.
    template <class F>
    void ForEachInHierarchy(F&& f, bool includeInactive) const;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when the object joins a running scene
    bool destroyQueued_ = false;
    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    size_t sceneSlot_ = 0;
};

// Switches `g` on or off when there is one: for scene fields that may be empty.
inline void SetActive(GameObject* g, bool on) {
    if (g) g->SetActive(on);
}
inline void SetActive(const Ref<GameObject>& g, bool on) { SetActive(g.get(), on); }

template <class F>
void GameObject::ForEachInHierarchy(F&& f, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    if (!f(const_cast<GameObject*>(this))) return;
    for (Transform* c : transform_->children()) c->gameObject()->ForEachInHierarchy(f, includeInactive);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    ForEachInHierarchy(
        [&](GameObject* g) {
            if (found) return false;
            found = g->GetComponent<T>();
            return !found;
        },
        includeInactive);
    return found;
}
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachInHierarchy(
        [&](GameObject* g) {
            for (T* t : g->GetComponents<T>()) out.push_back(t);
            return true;
        },
        includeInactive);
    return out;
}
template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T>
std::vector<T*> Component::GetComponents() const { return gameObject_->GetComponents<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

}  // namespace th
