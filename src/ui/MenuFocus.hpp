#pragma once
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

// Keyboard and gamepad play of a grid of buttons (the mission buttons, the
// upgrade rows, the buttons of a screen): the direction buttons move a
// highlight from button to button, skipping hidden ones, and Submit presses
// the one highlighted. The highlight shows while the player uses keys or a
// gamepad and hides at a touch or a click; shown by a direction press, the
// first press only shows where the focus is.
class MenuFocus : public MonoBehaviour {
    TH_COMPONENT(MenuFocus, MonoBehaviour)
    std::vector<Ref<Button>> items;  // row by row
    int columns = 1;
    Ref<RectTransform> highlight;  // laid over the focused button
    float highlightMargin = 14;    // canvas units around the button
    bool startAtLastInteractable = false;
    std::string left = "MenuLeft", right = "MenuRight", up = "MenuUp", down = "MenuDown", submit = "Submit";
    // Run time.
    int focused = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("items", items);
        v.field("columns", columns);
        v.field("highlight", highlight);
        v.field("highlightMargin", highlightMargin);
        v.field("startAtLastInteractable", startAtLastInteractable);
        v.field("left", left);
        v.field("right", right);
        v.field("up", up);
        v.field("down", down);
        v.field("submit", submit);
        v.field("focused", focused);
        v.method("Move", &MenuFocus::Move);
    }

    void OnEnable() override;
    void Update() override;
    // Moves the focus by `step` places in reading order (a row is `columns`
    // places), on to the next shown button that way.
    void Move(int step);
    bool highlightShown() const { return shown_; }

private:
    bool Shown(int i) const;
    void PlaceHighlight();
    bool shown_ = false;
    bool byKeys_ = false;  // the last press was a key or a gamepad's
};

}  // namespace th
