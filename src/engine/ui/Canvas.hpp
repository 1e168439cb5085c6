#pragma once
#include <climits>
#include <vector>

#include "engine/scene/Component.hpp"
#include "engine/scene/GameObject.hpp"

namespace th {

// The root of a screen interface. Everything below it is laid out in canvas
// units: a reference resolution scaled to the screen, matching its width,
// its height or a blend (0 width, 1 height) on a log scale, the way a canvas
// scaler does. Canvases draw in sortingOrder, higher on top.
class Canvas : public Behaviour {
    TH_COMPONENT(Canvas, Behaviour)
    int sortingOrder = 0;
    Vector2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 1;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("sortingOrder", sortingOrder);
        v.field("referenceResolution", referenceResolution);
        v.field("matchWidthOrHeight", matchWidthOrHeight);
    }

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas size in canvas units.
    Vector2 size() const;

    void OnEnable() override;
    void OnDisable() override;
};

// Fades and locks a whole subtree: its alpha multiplies every graphic below,
// interactable off disables every control below, blocksRaycasts off lets
// pointers pass through to whatever lies underneath.
class CanvasGroup : public Behaviour {
    TH_COMPONENT(CanvasGroup, Behaviour)
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("alpha", alpha);
        v.field("interactable", interactable);
        v.field("blocksRaycasts", blocksRaycasts);
        v.field("ignoreParentGroups", ignoreParentGroups);
    }
};

// Makes the controls of other canvases ignore presses and keys while held:
// a screen shown over the game, an advert. Each holder locks with canvas
// groups of its own, so two holders never undo each other's lock.
class CanvasLock {
public:
    // Locks every live root canvas but `keep`'s whose sortingOrder is below
    // `below`; canvases that came alive since the last call are locked too.
    void Lock(const GameObject* keep, int below);
    void Unlock();
    bool locked() const { return locked_; }

private:
    std::vector<Ref<CanvasGroup>> groups_;
    bool locked_ = false;
};

// What the canvas groups above an object (and on it) allow.
struct UIGroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};
UIGroupState GroupStateOf(const GameObject* g);
// Combines the state above an object with the object's own group.
UIGroupState ApplyGroup(UIGroupState above, const GameObject* g);

}  // namespace th
