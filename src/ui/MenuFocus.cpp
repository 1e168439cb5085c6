/*
 * Moves a focus index over a grid of buttons and lays one shared highlight on the focused button.
 * Update turns input into a step, Move looks for the next shown button, and PlaceHighlight brings
 * the highlight into line with focused and shown_, so it must follow a change to either. OnEnable
 * picks the starting focus afresh.
 */
#include "ui/MenuFocus.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/input/Input.hpp"

namespace th {

namespace {
bool usingKeys() { return Input::lastDevice() != InputDevice::Touch; }
}  // namespace

bool MenuFocus::Shown(int i) const {
    if (i < 0 || i >= static_cast<int>(items.size())) return false;
    Button* b = items[i].get();
    return b && b->gameObject()->activeSelf();
}

void MenuFocus::OnEnable() {
    int n = static_cast<int>(items.size());
    focused = 0;
    for (int i = 0; i < n; ++i)
        if (Shown(i)) {
            focused = i;
            break;
        }
    // This search overrides the first shown button found above; if nothing shown is interactable,
    // that one stays.
    if (startAtLastInteractable)
        for (int i = n - 1; i >= 0; --i)
            if (Shown(i) && items[i]->IsInteractable()) {
                focused = i;
                break;
            }
    // A screen that comes up while the player drives with keys shows its focus at once.
    byKeys_ = usingKeys();
    shown_ = byKeys_;
    if (RectTransform* h = highlight.get()) h->gameObject()->SetActive(false);
    PlaceHighlight();
}

void MenuFocus::Move(int step) {
    int n = static_cast<int>(items.size());
    if (n == 0 || step == 0) return;
    int cols = std::max(1, columns);
    // Sideways moves stay in their row; up and down stay in the grid.
    bool sideways = std::abs(step) < cols;
    // With 3 columns, a step of 3 from item 1 tries 4, then 7 if 4 is hidden. A step of 1 from
    // item 5 reaches 6, in the next row, and the focus stays.
    for (int to = focused + step; to >= 0 && to < n; to += step) {
        if (sideways && to / cols != focused / cols) return;
        if (!Shown(to)) continue;
        focused = to;
        break;
    }
    shown_ = true;
    PlaceHighlight();
}

void MenuFocus::Update() {
    bool keys = usingKeys();
    // Only a change of device matters here: going to touch hides the highlight, while going back
    // to keys waits for a direction press to show it.
    if (keys != byKeys_) {
        byKeys_ = keys;
        if (!keys && shown_) {  // a touch or a click: the highlight steps aside
            shown_ = false;
            PlaceHighlight();
        }
    }
    int cols = std::max(1, columns);
    int step = 0;
    if (Input::GetButtonDown(left))
        step = -1;
    else if (Input::GetButtonDown(right))
        step = 1;
    else if (Input::GetButtonDown(up))
        step = -cols;
    else if (Input::GetButtonDown(down))
        step = cols;
    if (step != 0 && !shown_) {
        // The first press only shows where the focus is.
        shown_ = true;
        PlaceHighlight();
    } else if (step != 0) {
        Move(step);
    }
    // Checked after any move, so a direction and Submit in the same frame press the newly focused
    // button.
    if (Input::GetButtonDown(submit) && Shown(focused)) items[focused]->Press();
}

void MenuFocus::PlaceHighlight() {
    RectTransform* h = highlight.get();
    if (!h) return;
    if (!Shown(focused)) {
        h->gameObject()->SetActive(false);
        return;
    }
    Button* b = items[focused].get();
    // As a child stretched over the whole button, the highlight follows its size; a margin of 14
    // makes it 28 units wider and taller.
    h->transform()->SetParent(b->transform(), false);
    h->transform()->SetAsLastSibling();
    h->anchorMin = {0, 0};
    h->anchorMax = {1, 1};
    h->anchoredPosition = {0, 0};
    h->sizeDelta = {2 * highlightMargin, 2 * highlightMargin};
    h->gameObject()->SetActive(shown_);
}

TH_REGISTER(MenuFocus)

}  // namespace th
