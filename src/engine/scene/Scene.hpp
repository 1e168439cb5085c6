#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.hpp"
#include "engine/scene/SceneHost.hpp"

namespace th {

// The objects of one loaded scene file (or the objects kept across loads).
// Owns its objects; the hierarchy lives in their transforms.
class Scene {
public:
    Scene(SceneHost* host, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // The loop that runs the scene; null for a scene no world runs.
    SceneHost* host() const { return host_; }
    // A live scene runs its objects' hooks; objects built into a scene that is
    // still loading wait until it goes live.
    bool isLive() const { return live_; }
    const std::vector<Transform*>& roots() const { return roots_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    size_t objectCount() const { return objects_.size(); }

    // Depth-first over every object, parents before children, roots in order.
    template <class F>
    void ForEachObject(F&& f, bool includeInactive = true) const {
        for (Transform* r : std::vector<Transform*>(roots_)) Walk(r, f, includeInactive);
    }
    // An object by path from the roots ("A/B/C"); inactive objects included.
    GameObject* FindPath(std::string_view path) const;

private:
    friend class GameObject;
    friend class Transform;
    friend class World;
    template <class F>
    static void Walk(Transform* t, F& f, bool includeInactive) {
        GameObject* g = t->gameObject();
        if (!includeInactive && !g->activeInHierarchy()) return;
        f(g);
        for (size_t i = 0; i < t->children().size(); ++i) Walk(t->children()[i], f, includeInactive);
    }
    GameObject* Adopt(std::unique_ptr<GameObject> g);
    std::unique_ptr<GameObject> Release(GameObject* g);
    void AddRoot(Transform* t, int index = -1);
    void RemoveRoot(Transform* t);

    SceneHost* host_;
    std::string name_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Transform*> roots_;
};

}  // namespace th
