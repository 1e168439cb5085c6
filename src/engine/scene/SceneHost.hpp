#pragma once

namespace th {

class Component;
class GameObject;
class Scene;

// What the objects of a scene need of the frame loop that runs them: their
// hooks called as they switch on and off or gain components, and the scenes
// loaded now. The world implements it; the scene's objects only call it, so
// they do not depend on the loop.
class SceneHost {
public:
    virtual void ActivateHierarchy(GameObject* g) = 0;
    virtual void DeactivateHierarchy(GameObject* g) = 0;
    virtual void ComponentAdded(Component* c) = 0;
    virtual void ComponentEnabledChanged(Component* c) = 0;
    virtual Scene& activeScene() = 0;
    virtual Scene& persistentScene() = 0;

    // The host of the world running now, or null.
    static SceneHost* current() { return current_; }

protected:
    ~SceneHost() = default;
    static void SetCurrent(SceneHost* host) { current_ = host; }

private:
    static inline SceneHost* current_ = nullptr;
};

}  // namespace th
