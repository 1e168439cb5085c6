/*
 * Moves a focus through a grid of buttons and presses the focused one, all from named input
 * buttons. Update turns a direction into a step through `items`, which run row by row; Move checks
 * the step against the grid, and PlaceHighlight lays the highlight over the new button. Each
 * enabling hides the highlight again until a direction is pressed.
 */
#include "menu/MenuFocus.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/input/Input.hpp"

namespace th {

void MenuFocus::OnEnable() {
    focused = 0;
    // Searches from the back, so the first hit is the last button that can be pressed; with none,
    // the focus stays on 0.
    if (startAtLastInteractable)
        for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
            if (Button* b = items[i].get(); b && b->IsInteractable()) {
                focused = i;
                break;
            }
    shown_ = false;
    if (RectTransform* h = highlight.get()) h->gameObject()->SetActive(false);
}

void MenuFocus::Move(int step) {
    int n = static_cast<int>(items.size());
    if (n == 0) return;
    int cols = std::max(1, columns);
    // With 3 columns, 2 + 1 = 3 would change rows and is refused. 0 - 1 = -1 passes the row test,
    // as -1 / 3 is 0, and is caught by the range test.
    int to = focused + step;
    // Sideways moves stay in their row; up and down stay in the grid.
    if (std::abs(step) < cols && to / cols != focused / cols) return;
    if (to < 0 || to >= n) return;
    focused = to;
    shown_ = true;
    PlaceHighlight();
}

void MenuFocus::Update() {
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
    if (Input::GetButtonDown(submit) && focused < static_cast<int>(items.size()))
        if (Button* b = items[focused].get()) b->Press();
}

void MenuFocus::PlaceHighlight() {
    RectTransform* h = highlight.get();
    Button* b = focused < static_cast<int>(items.size()) ? items[focused].get() : nullptr;
    if (!h || !b) return;
    // As a child stretched between the button's corners, the highlight takes the button's size,
    // and sizeDelta makes it larger by the margin.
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
