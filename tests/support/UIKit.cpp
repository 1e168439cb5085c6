/*
 * Builds a canvas and an event system in a TestWorld, places rects, images and controls on them,
 * and feeds touches through Input. The screen size and the PointerLog list are global, so the
 * constructor sets the one and empties the other.
 */
#include "support/UIKit.hpp"

#include "engine/input/Input.hpp"

namespace th::test {

TH_DESCRIBE(PointerLog)

UIKit::UIKit(TestWorld& w, int screenW, int screenH) : w_(w) {
    Screen::SetSize(screenW, screenH);
    canvas = w.Create("Canvas");
    canvas->AddComponent<Canvas>();
    eventSystem = w.Add<EventSystem>("EventSystem");
    PointerLog::log().clear();
}

// Goes back to a fixed size, not to the one found at construction.
UIKit::~UIKit() { Screen::SetSize(1280, 720); }

GameObject* UIKit::Rect(const std::string& name, Vector2 center, Vector2 size, GameObject* parent) {
    GameObject* g = w_.Create(name);
    g->transform()->SetParent((parent ? parent : canvas)->transform(), false);
    auto* rt = g->AddComponent<RectTransform>();
    // With both anchors on the parent's lower left corner, sizeDelta is the full size and does not
    // depend on the parent's.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = center;
    rt->sizeDelta = size;
    return g;
}

Image* UIKit::Panel(const std::string& name, Vector2 center, Vector2 size, GameObject* parent) {
    return Rect(name, center, size, parent)->AddComponent<Image>();
}

Button* UIKit::MakeButton(const std::string& name, Vector2 center, Vector2 size, GameObject* parent) {
    Image* img = Panel(name, center, size, parent);
    return img->gameObject()->AddComponent<Button>();
}

Scrollbar* UIKit::MakeLever(const std::string& name, Vector2 center) {
    GameObject* track = Panel(name, center, {100, 400})->gameObject();
    GameObject* handle = w_.Create("Handle");
    handle->transform()->SetParent(track->transform(), false);
    auto* hr = handle->AddComponent<RectTransform>();
    hr->sizeDelta = {0, 0};
    handle->AddComponent<Image>();
    auto* bar = track->AddComponent<Scrollbar>();
    bar->handleRect = hr;
    bar->size = 0.2f;
    // Sets the starting value without calling change listeners.
    bar->SetValueWithoutNotify(0.5f);
    return bar;
}

void UIKit::Tap(Vector2 p, int finger) {
    Input::SimulateTouch(finger, p, true);
    // The press needs a frame of its own, so that the release is seen as a later change.
    w_.Step();
    Input::SimulateTouch(finger, p, false);
    w_.Step();
}

}  // namespace th::test
