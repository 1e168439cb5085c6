#pragma once
// Platform-internal: the interface service of one world. It knows the live
// canvases and event systems, walks the canvases for pointer hits and for
// drawing, and routes pointer input once a frame before Update.
#include <vector>

#include "engine/loop/World.hpp"
#include "engine/math/Math.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

namespace th {

class EventSystem;
class Graphic;

// One object met while walking a canvas, parents before children, in draw order.
struct UIVisit {
    GameObject* object = nullptr;
    UILayout layout;
    UIGroupState group;
};

class UISystem : public EngineSystem {
public:
    UISystem();
    static UISystem* Of(World* w);  // made on first use; null without a world

    void BeforeUpdate() override;
    void CollectStats(FrameStats& s) override;

    void Register(Canvas* c);
    void Unregister(Canvas* c);
    void Register(EventSystem* e);
    void Unregister(EventSystem* e);
    EventSystem* currentEventSystem() const;

    // Live root canvases, lowest sortingOrder first (ties in the order they came alive).
    std::vector<Canvas*> canvases() const;
    // Visits every active object under every canvas in draw order (not into a
    // canvas that is switched off). `visit`
    // returns false to skip the object's children. With `drawing`, pressed
    // controls shrink by their pressed scale.
    template <class F>
    void Walk(F&& visit, bool drawing = false) const {
        for (Canvas* c : canvases()) {
            UIVisit v;
            v.object = c->gameObject();
            RectTransform::LayoutOf(*c->transform(), v.layout);
            v.group = ApplyGroup({}, v.object);
            WalkFrom(v, visit, drawing);
        }
    }
    // The top-most raycast target under a screen point, or null.
    GameObject* Raycast(Vector2 screenPoint) const;
    // Every raycast target under the point, top-most first.
    std::vector<GameObject*> RaycastAll(Vector2 screenPoint) const;

    // Draws every canvas into the overlay (inside the renderer's ImGui frame).
    void Draw();
    int drawnGraphics() const { return drawn_; }

private:
    template <class F>
    void WalkFrom(const UIVisit& v, F& visit, bool drawing) const {
        if (!visit(v)) return;
        for (Transform* child : v.object->transform()->children()) {
            GameObject* g = child->gameObject();
            if (!g->activeInHierarchy()) continue;
            // A canvas switched off inside another hides what it holds.
            if (const Canvas* nested = g->GetComponent<Canvas>(); nested && !nested->enabled()) continue;
            UIVisit cv;
            cv.object = g;
            cv.layout = RectTransform::ChildLayout(v.layout, *child);
            cv.group = v.group;
            if (drawing) {
                cv.layout.toScreen = cv.layout.toScreen * PressScale(g, cv.layout.rect);
                cv.group.alpha *= DisabledFade(v.object);
            }
            cv.group = ApplyGroup(cv.group, g);
            WalkFrom(cv, visit, drawing);
        }
    }
    // A pressed control shrinks about its centre.
    static UIMatrix PressScale(const GameObject* g, const Rect& rect);
    // A control that is not interactable fades what is on it (its icon, its label).
    static float DisabledFade(const GameObject* g);

    std::vector<Ref<Canvas>> canvases_;
    std::vector<Ref<EventSystem>> eventSystems_;
    bool warnedNoEventSystem_ = false;
    int drawn_ = 0;
};

}  // namespace th
