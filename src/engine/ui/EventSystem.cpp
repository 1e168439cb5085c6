/*
 * Turns finger, mouse and scripted input into down, up, click, enter, exit and drag calls on
 * interface objects. Process and Synthetic feed PointerDown, PointerMove and PointerUp, which
 * raycast at the point and walk up the parents of what they hit to find a handler. Each pointer id
 * has its own entry in pointers_, which carries what it hovers, has pressed and may drag from one
 * call to the next. Release ends a press for PointerUp, for a second PointerDown and for
 * OnDisable.
 */
#include "engine/ui/EventSystem.hpp"

#include <algorithm>

#include "engine/base/Log.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/UISystem.hpp"

namespace th {

TH_REGISTER(EventSystem)
TH_REGISTER(EventTrigger)

namespace {
constexpr int kClickPointerId = -2;  // the presses of Click(), apart from the real mouse

// Runs from the object itself up to the root, and is empty for null, so Hover needs no special
// case for "over nothing".
std::vector<GameObject*> chainOf(GameObject* g) {
    std::vector<GameObject*> out;
    for (Transform* t = g ? g->transform() : nullptr; t; t = t->parent()) out.push_back(t->gameObject());
    return out;
}
// An object counts as inside its own subtree; null is inside none.
bool inSubtree(GameObject* g, GameObject* root) {
    for (Transform* t = g ? g->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == root) return true;
    return false;
}
}  // namespace

EventSystem* EventSystem::current() {
    UISystem* ui = UISystem::Of(World::current());
    return ui ? ui->currentEventSystem() : nullptr;
}

GameObject* EventSystem::RaycastTop(Vector2 p) {
    UISystem* ui = UISystem::Of(World::current());
    return ui ? ui->Raycast(p) : nullptr;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
    InputSystem* in = InputSystem::Of(World::current());
    if (!in) return false;
    if (pointerId == kMousePointerId) return RaycastTop(in->mousePosition()) != nullptr;
    if (auto it = in->fingers().find(pointerId); it != in->fingers().end())
        return RaycastTop(it->second.position) != nullptr;
    // An id that is neither the mouse nor a finger can still be a synthetic press, which counts
    // only while it is held.
    if (EventSystem* es = current())
        if (const PointerEventData* p = es->pointer(pointerId); p && p->pressed) return RaycastTop(p->position) != nullptr;
    return false;
}

// Entries stay in pointers_ after a release, so a non-null result does not mean the pointer is
// down; check its pressed flag.
const PointerEventData* EventSystem::pointer(int id) const {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : &it->second;
}

void EventSystem::OnEnable() {
    if (auto* ui = UISystem::Of(World::Of(gameObject()->scene()))) ui->Register(this);
}

void EventSystem::OnDisable() {
    // Ends held presses first, so that controls get their OnPointerUp, and OnEndDrag if a drag was
    // running.
    for (auto& [id, p] : pointers_)
        if (p.pressed) Release(p);
    if (auto* ui = UISystem::Of(World::Of(gameObject()->scene()))) ui->Unregister(this);
}

void EventSystem::Process() {
    InputSystem* in = InputSystem::Of(World::current());
    if (!in) return;
    // A copy: handlers may change what is pressed.
    std::map<int, Touch> fingers = in->fingers();
    for (auto& [id, t] : fingers) {
        switch (t.phase) {
            case TouchPhase::Began: PointerDown(id, t.position); break;
            case TouchPhase::Moved: PointerMove(id, t.position); break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: PointerUp(id, t.position); break;
            case TouchPhase::Stationary: break;
        }
    }
    Vector2 m = in->mousePosition();
    bool moved = m != lastMouse_;
    lastMouse_ = m;
    // Until the mouse does anything its position means nothing (a touch screen, a headless run).
    if (moved || in->Mouse(0, 1)) mouseSeen_ = true;
    if (!mouseSeen_) return;
    // Move goes before down and down before up, so the hover is current when the press lands, and
    // a press and release seen in the same frame still make a full click.
    if (moved) PointerMove(kMousePointerId, m);
    if (in->Mouse(0, 1)) PointerDown(kMousePointerId, m);
    if (in->Mouse(0, 2)) PointerUp(kMousePointerId, m);
}

// Tells only the objects whose hover state changes. Going from A/B to A/C, the nearest shared
// ancestor is A: B gets the exit, C the enter, and A hears nothing. A null `over` leaves the whole
// old chain.
void EventSystem::Hover(PointerEventData& p, GameObject* over) {
    GameObject* old = p.pointerEnter.get();
    if (old == over) return;
    auto oldChain = chainOf(old), newChain = chainOf(over);
    GameObject* common = nullptr;
    for (GameObject* g : newChain)
        if (std::find(oldChain.begin(), oldChain.end(), g) != oldChain.end()) {
            common = g;
            break;
        }
    for (GameObject* g : oldChain) {
        if (g == common) break;
        ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(p); });
    }
    // Set between the two loops: exit handlers still see the old object in pointerEnter, enter
    // handlers the new one.
    p.pointerEnter = over;
    for (GameObject* g : newChain) {
        if (g == common) break;
        ExecuteEvents::Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
    }
}

void EventSystem::PointerDown(int id, Vector2 pos) {
    // A std::map keeps its elements in place on insertion, so this reference survives a handler
    // that starts another pointer.
    PointerEventData& p = pointers_[id];
    // A second down without an up ends the first press, so its handlers still get their closing
    // calls.
    if (p.pressed) Release(p);
    p.pointerId = id;
    p.delta = Vector2();
    p.position = p.pressPosition = pos;
    p.pressed = true;
    p.dragging = false;
    p.eligibleForClick = true;
    // Must be reset before OnPointerDown runs, since a handler there may switch it off for this
    // press.
    p.useDragThreshold = true;
    GameObject* hit = RaycastTop(pos);
    Hover(p, hit);
    GameObject* press = ExecuteEvents::FindHandler<IPointerDownHandler>(hit);
    if (press) ExecuteEvents::Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
    else press = ExecuteEvents::FindHandler<IPointerClickHandler>(hit);
    p.pointerPress = press;
    p.rawPointerPress = hit;
    p.pointerDrag = ExecuteEvents::FindHandler<IDragHandler>(hit);
}

void EventSystem::PointerMove(int id, Vector2 pos) {
    PointerEventData& p = pointers_[id];
    p.pointerId = id;
    p.delta = pos - p.position;
    p.position = pos;
    // A finger only exists while it is down; the mouse hovers.
    if (p.pressed || id == kMousePointerId) Hover(p, RaycastTop(pos));
    GameObject* drag = p.pointerDrag.get();
    if (!p.pressed || !drag) return;
    if (!p.dragging) {
        float moved = (pos - p.pressPosition).magnitude();
        // The distance is from the press point, not from the last move. With a threshold of 10, a
        // move to 6 pixels away does nothing, and a further one to 12 sends OnBeginDrag and then
        // the first OnDrag in the same call.
        if (p.useDragThreshold && moved < pixelDragThreshold) return;
        p.dragging = true;
        ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        // A drag taken by another object (a list under a button) cancels the press.
        if (GameObject* press = p.pointerPress.get(); press && press != drag) {
            ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
            p.eligibleForClick = false;
            // The press has had its OnPointerUp above; clearing it keeps Release from sending
            // another.
            p.pointerPress = nullptr;
        }
    }
    ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::PointerUp(int id, Vector2 pos) {
    PointerEventData& p = pointers_[id];
    // Brings hover and drag up to the release point first. A held pointer that has not moved skips
    // this, so it gets no extra OnDrag.
    if (p.position != pos || !p.pressed) PointerMove(id, pos);
    // An up without a down ends here, having at most updated the hover.
    if (!p.pressed) return;
    Release(p);
    // A lifted finger or synthetic pointer is no longer over anything, while the mouse goes on
    // hovering.
    if (id != kMousePointerId) Hover(p, nullptr);
}

void EventSystem::Release(PointerEventData& p) {
    // Cleared before any handler runs, so handlers see the pointer as already up.
    p.pressed = false;
    GameObject* press = p.pointerPress.get();
    // Only a drag that passed the threshold gets OnEndDrag, which pairs it with OnBeginDrag.
    GameObject* drag = p.dragging ? p.pointerDrag.get() : nullptr;
    if (press) ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    // Raycasts again at the release point: the click goes out only if the nearest click handler
    // there is the object that took the press. The order is up, click, end drag.
    GameObject* click = ExecuteEvents::FindHandler<IPointerClickHandler>(RaycastTop(p.position));
    if (press && click == press && p.eligibleForClick)
        ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    if (drag) ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.dragging = false;
    p.eligibleForClick = false;
    p.pointerPress = nullptr;
    p.rawPointerPress = nullptr;
    p.pointerDrag = nullptr;
}

// Presses through the same raycast as a real pointer, at the centre of the target's rect. True
// means the press was delivered there, not that a handler reacted to it.
bool EventSystem::Click(GameObject* target, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (!target) return fail("no such object");
    std::string name = Str("'", target->transform()->path(), "'");
    if (!target->activeInHierarchy()) return fail(name + " is hidden");
    UILayout l;
    if (!RectTransform::LayoutOf(*target->transform(), l)) return fail(name + " is not under a canvas");
    Vector2 c = l.toScreen * l.rect.center();
    GameObject* hit = RaycastTop(c);
    if (!hit) return fail(name + " takes no pointer there (no raycast target, or a canvas group lets pointers through)");
    // A hit on a child, such as a button's label, or on an ancestor of the target is accepted;
    // only an unrelated object counts as cover.
    if (!inSubtree(hit, target) && !inSubtree(target, hit))
        return fail(name + " is covered by '" + hit->transform()->path() + "'");
    Synthetic(Action::Down, kClickPointerId, c);
    Synthetic(Action::Up, kClickPointerId, c);
    return true;
}

void EventSystem::Synthetic(Action action, int id, Vector2 pos) {
    // The flag is false for both Move and Up, so the action itself travels as the third float:
    // Down 0, Move 1, Up 2.
    if (InputSystem* in = InputSystem::Of(World::current()))
        in->Note({InputEvent::UiPointer, id, 0, action == Action::Down, {pos.x, pos.y, static_cast<float>(action)}});
    switch (action) {
        case Action::Down: PointerDown(id, pos); break;
        case Action::Move: PointerMove(id, pos); break;
        case Action::Up: PointerUp(id, pos); break;
    }
}

EventTrigger* EventTrigger::Get(GameObject* g) {
    if (!g) return nullptr;
    // Reuses the trigger already there, so listeners from several callers gather on one component.
    if (auto* t = g->GetComponent<EventTrigger>()) return t;
    return g->AddComponent<EventTrigger>();
}

}  // namespace th
