/*
 * Keeps the registered canvases and event systems of one world and works out which of them count
 * at the moment of asking. Both lists hold references that may be null or no longer live, so the
 * queries filter them on each call. Pointer tests walk the root canvases in draw order and turn
 * the hits round, while the per-frame step hands input to the current event system.
 */
#include "engine/scene/RefList.hpp"
#include "engine/ui/UISystem.hpp"

#include <algorithm>

#include "engine/base/Log.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

void RegisterUIOverlay();  // UIDraw.cpp

UISystem::UISystem() { RegisterUIOverlay(); }

UISystem* UISystem::Of(World* w) { return w ? &w->GetOrCreateSystem<UISystem>() : nullptr; }

namespace {
}  // namespace

void UISystem::Register(Canvas* c) { AddOnce(canvases_, c); }
void UISystem::Unregister(Canvas* c) { RemoveFrom(canvases_, c); }
void UISystem::Register(EventSystem* e) { AddOnce(eventSystems_, e); }
void UISystem::Unregister(EventSystem* e) { RemoveFrom(eventSystems_, e); }

// Searches backwards, so the live event system registered last wins and an earlier one takes over
// when it stops being live.
EventSystem* UISystem::currentEventSystem() const {
    for (auto it = eventSystems_.rbegin(); it != eventSystems_.rend(); ++it)
        if (EventSystem* e = it->get(); e && e->isLive()) return e;
    return nullptr;
}

std::vector<Canvas*> UISystem::canvases() const {
    std::vector<Canvas*> out;
    for (auto& r : canvases_) {
        Canvas* c = r.get();
        if (!c || !c->isLive()) continue;
        // A canvas inside another is laid out and drawn as part of it.
        bool nested = false;
        // An ancestor's Canvas counts even when switched off, so hiding an outer canvas does not
        // turn the inner ones into roots.
        for (Transform* p = c->transform()->parent(); p && !nested; p = p->parent())
            nested = p->gameObject()->GetComponent<Canvas>() != nullptr;
        if (!nested) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

UIMatrix UISystem::PressScale(const GameObject* g, const Rect& rect) {
    const Selectable* s = g->GetComponent<Selectable>();
    if (!s || s->visualScale() == 1.0f) return {};
    Vector2 c = rect.center();
    float k = s->visualScale();
    // Read right to left: the centre moves to the origin, the scale applies, and the centre moves
    // back. At k = 0.9 a point 10 units from the centre ends 9 units from it.
    return UIMatrix::TRS(c, 0, {k, k}) * UIMatrix::TRS(-c, 0, {1, 1});
}

// WalkFrom passes the parent here and multiplies the result into the child's group alpha, so the
// fade reaches everything below the control but not the control's own graphic.
float UISystem::DisabledFade(const GameObject* g) {
    const Selectable* s = g->GetComponent<Selectable>();
    return s && s->isLive() && !s->IsInteractable() ? s->disabledColor.a : 1.0f;
}

std::vector<GameObject*> UISystem::RaycastAll(Vector2 p) const {
    std::vector<GameObject*> hits;
    Walk([&](const UIVisit& v) {
        if (!v.group.blocksRaycasts) return true;  // children may still be hit if a group below ignores its parents
        const Graphic* g = v.object->GetComponent<Graphic>();
        if (g && g->isLive() && g->raycastTarget && v.layout.Contains(p)) hits.push_back(v.object);
        return true;
    });
    // Walk met the hits in draw order, so the last one found lies on top; Raycast relies on it
    // coming first.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* UISystem::Raycast(Vector2 p) const {
    auto hits = RaycastAll(p);
    return hits.empty() ? nullptr : hits.front();
}

void UISystem::BeforeUpdate() {
    EventSystem* es = currentEventSystem();
    if (es) {
        es->Process();
    } else if (!warnedNoEventSystem_ && !canvases().empty() && (Input::touchCount() > 0 || Input::GetMouseButtonDown(0))) {
        warnedNoEventSystem_ = true;
        Debug::LogWarning("The scene has a canvas but no EventSystem: the interface receives no pointer events");
    }
}

void UISystem::CollectStats(FrameStats& s) { s.counters["ui graphics drawn"] = drawn_; }

}  // namespace th
