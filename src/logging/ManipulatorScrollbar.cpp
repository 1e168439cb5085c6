#include "logging/ManipulatorScrollbar.hpp"

#include "engine/ui/Slider.hpp"

namespace th {

Scrollbar* ManipulatorScrollbar::bar() { return GetComponent<Scrollbar>(); }

void ManipulatorScrollbar::Neutral() {
    if (Scrollbar* b = bar()) b->SetValue(0.5f);
    pressed = false;
    value = 0.5f;
}

void ManipulatorScrollbar::OnPointerDown(PointerEventData&) {
    pressed = true;
    // Sample at once: a finger has already set the bar, a key sets it just
    // after; either way no step may act on the previous press's sample.
    Scrollbar* b = bar();
    value = b ? b->value() : 0.5f;
}

void ManipulatorScrollbar::OnPointerUp(PointerEventData&) {
    pressed = false;
    if (Scrollbar* b = bar()) b->SetValue(0.5f);
}

void ManipulatorScrollbar::Update() {
    if (!pressed) return;
    if (Scrollbar* b = bar()) value = b->value();
}

TH_REGISTER(ManipulatorScrollbar)

}  // namespace th
