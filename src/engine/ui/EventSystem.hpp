#pragma once
#include <map>

#include "engine/input/Input.hpp"
#include "engine/loop/MonoBehaviour.hpp"
#include "engine/loop/World.hpp"
#include "engine/scene/ActionList.hpp"

namespace th {

// One pointer (the mouse, a finger, or a key standing in for a press) as the
// handlers see it. Positions are screen pixels, y up.
struct PointerEventData {
    int pointerId = kMousePointerId;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Ref<GameObject> pointerEnter;     // the object under the pointer
    Ref<GameObject> pointerPress;     // the object that took the press
    Ref<GameObject> rawPointerPress;  // what was hit by the press
    Ref<GameObject> pointerDrag;      // the object that takes drags
    bool pressed = false;
    bool dragging = false;
    bool eligibleForClick = false;
    // Sliders, levers and joysticks switch this off in OnPointerDown so that
    // dragging starts with the first move instead of after the threshold.
    bool useDragThreshold = true;
};

// The pointer id of a press made by a key binding of a control.
constexpr int kKeyPointerId = -100;

// Components that want pointer events implement these; every live component
// of the receiving object that implements one gets the call.
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

namespace ExecuteEvents {
// Calls `call(handler)` on every live component of `target` implementing H; false when there is none.
template <class H, class F>
bool Execute(GameObject* target, F&& call) {
    if (!target || !target->activeInHierarchy()) return false;
    bool any = false;
    auto& comps = target->components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        H* h = dynamic_cast<H*>(c);
        if (!h || !c->isLive()) continue;
        any = true;
        World::Guard("pointer event", c, [&] { call(*h); });
    }
    return any;
}
// The first object from `start` up through its parents with a live H.
template <class H>
GameObject* FindHandler(GameObject* start) {
    for (Transform* t = start ? start->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (dynamic_cast<H*>(c.get()) && c->isLive()) return t->gameObject();
    return nullptr;
}
}  // namespace ExecuteEvents

// Routes pointers to the interface, one per scene: each frame, before
// Update, every finger and the mouse go to the top-most raycast target under
// them: down, up, click (released over the object that took the press),
// enter, exit and drag. Fingers are routed separately, so a pedal and the
// steering wheel can be held together.
class EventSystem : public MonoBehaviour {
    TH_COMPONENT(EventSystem, MonoBehaviour)
    int pixelDragThreshold = 10;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("pixelDragThreshold", pixelDragThreshold);
    }

    static EventSystem* current();
    // Whether the pointer (the mouse by default, or a touch's fingerId) is over an interface object.
    static bool IsPointerOverGameObject(int pointerId = kMousePointerId);
    static bool IsPointerOverUI(int pointerId) { return IsPointerOverGameObject(pointerId); }
    // The top-most raycast target at a screen point, or null.
    static GameObject* RaycastTop(Vector2 screenPoint);

    // Pointer events now, as if the pointer did so (tests, scripts, the console).
    void PointerDown(int pointerId, Vector2 screenPoint);
    void PointerMove(int pointerId, Vector2 screenPoint);
    void PointerUp(int pointerId, Vector2 screenPoint);
    // Down, up and click on the centre of an object; false (with the reason)
    // when the object is hidden or something else lies on top of it.
    bool Click(GameObject* target, std::string* why = nullptr);
    // A press from outside the devices (the console's click and drag): done
    // now, and shown to the input's tap so that a recording keeps it.
    enum class Action { Down, Move, Up };
    void Synthetic(Action action, int pointerId, Vector2 screenPoint);

    // Reads this frame's fingers and mouse from Input (called once a frame).
    void Process();
    const PointerEventData* pointer(int pointerId) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Hover(PointerEventData& p, GameObject* over);
    void Release(PointerEventData& p);
    std::map<int, PointerEventData> pointers_;
    Vector2 lastMouse_;
    bool mouseSeen_ = false;
};

// Pointer event lists on any UI object, for scene data and for code that
// wants a press without writing a component: EventTrigger::Get(obj)->onPointerDown.AddListener(...).
class EventTrigger : public MonoBehaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
    TH_COMPONENT(EventTrigger, MonoBehaviour)
    ActionList onPointerDown, onPointerUp, onPointerClick, onPointerEnter, onPointerExit;
    ActionList onBeginDrag, onDrag, onEndDrag;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("onPointerDown", onPointerDown);
        v.field("onPointerUp", onPointerUp);
        v.field("onPointerClick", onPointerClick);
        v.field("onPointerEnter", onPointerEnter);
        v.field("onPointerExit", onPointerExit);
        v.field("onBeginDrag", onBeginDrag);
        v.field("onDrag", onDrag);
        v.field("onEndDrag", onEndDrag);
    }

    // The object's trigger, added when it has none.
    static EventTrigger* Get(GameObject* g);

    void OnPointerDown(PointerEventData&) override { onPointerDown.Invoke(); }
    void OnPointerUp(PointerEventData&) override { onPointerUp.Invoke(); }
    void OnPointerClick(PointerEventData&) override { onPointerClick.Invoke(); }
    void OnPointerEnter(PointerEventData&) override { onPointerEnter.Invoke(); }
    void OnPointerExit(PointerEventData&) override { onPointerExit.Invoke(); }
    void OnBeginDrag(PointerEventData&) override { onBeginDrag.Invoke(); }
    void OnDrag(PointerEventData&) override { onDrag.Invoke(); }
    void OnEndDrag(PointerEventData&) override { onEndDrag.Invoke(); }
};

}  // namespace th
