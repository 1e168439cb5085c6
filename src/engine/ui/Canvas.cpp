/*
 * Scales canvases to the screen and folds group settings down the hierarchy. An enabled canvas is
 * registered with the UISystem of its scene's world, and CanvasLock walks that list to add groups
 * that are not interactable. ApplyGroup then picks these up like any other group when the state of
 * an object is combined.
 */
#include "engine/ui/Canvas.hpp"

#include <cmath>

#include "engine/app/Screen.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/UISystem.hpp"

namespace th {

TH_REGISTER(Canvas)
TH_REGISTER(CanvasGroup)

float Canvas::scaleFactor() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Guards the divisions and logarithms below against empty sizes.
    if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float lw = std::log2(w / referenceResolution.x);
    float lh = std::log2(h / referenceResolution.y);
    // A 3840x1080 screen on a 1920x1080 reference gives logs 1 and 0; a match of 0.5 yields 2^0.5,
    // about 1.41.
    return std::exp2(Mathf::LerpUnclamped(lw, lh, Mathf::Clamp01(matchWidthOrHeight)));
}

Vector2 Canvas::size() const {
    float s = scaleFactor();
    return {Screen::width() / s, Screen::height() / s};
}

void Canvas::OnEnable() {
    if (auto* ui = UISystem::Of(World::Of(gameObject()->scene()))) ui->Register(this);
}
void Canvas::OnDisable() {
    if (auto* ui = UISystem::Of(World::Of(gameObject()->scene()))) ui->Unregister(this);
}

// Several groups on one object (a screen's own and the locks of others) all apply.
UIGroupState ApplyGroup(UIGroupState above, const GameObject* g) {
    // A canvas switched off hides its subtree: nothing there is seen, hit or pressed by its key.
    if (const Canvas* c = g->GetComponent<Canvas>(); c && !c->enabled()) return {0, false, false};
    UIGroupState s = above;
    for (auto& c : g->components()) {  // walked every frame for every control: no list made
        const auto* cg = dynamic_cast<const CanvasGroup*>(c.get());
        if (!cg || !cg->enabled()) continue;
        // Also drops what earlier groups on this same object gave, so component order matters.
        if (cg->ignoreParentGroups) s = {};
        s.alpha *= Mathf::Clamp01(cg->alpha);
        s.interactable = s.interactable && cg->interactable;
        s.blocksRaycasts = s.blocksRaycasts && cg->blocksRaycasts;
    }
    return s;
}

void CanvasLock::Lock(const GameObject* keep, int below) {
    locked_ = true;
    UISystem* ui = UISystem::Of(World::current());
    if (!ui) return;
    for (Canvas* c : ui->canvases()) {
        if (c->gameObject() == keep || c->sortingOrder >= below) continue;
        CanvasGroup* mine = nullptr;
        // Searches only this holder's groups, so repeated calls reuse them and leave foreign
        // groups alone.
        for (auto& g : groups_)
            if (g && g->gameObject() == c->gameObject()) mine = g.get();
        if (!mine) {
            mine = c->gameObject()->AddComponent<CanvasGroup>();
            groups_.push_back(mine);
        }
        mine->interactable = false;
        mine->setEnabled(true);
    }
}

// Groups are switched off, not removed: ApplyGroup skips them, and the next Lock enables them
// again.
void CanvasLock::Unlock() {
    locked_ = false;
    for (auto& g : groups_)
        if (CanvasGroup* cg = g.get()) cg->setEnabled(false);
}

UIGroupState GroupStateOf(const GameObject* g) {
    std::vector<const GameObject*> chain;
    // Collected upwards but applied from the root down, so ignoreParentGroups discards only what
    // lies above.
    for (const Transform* t = g->transform(); t; t = t->parent()) chain.push_back(t->gameObject());
    UIGroupState s;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) s = ApplyGroup(s, *it);
    return s;
}

}  // namespace th
