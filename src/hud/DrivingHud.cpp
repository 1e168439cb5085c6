/*
 * Fades the touch controls and fills in the speedometer. The stored mode and the last input device
 * decide through Wanted whether the controls should show; Update moves alpha towards that and
 * Apply passes it to the canvas groups made in Awake. The speedometer reads the player's vehicle
 * and the manager's gear flags on each frame.
 */
#include "hud/DrivingHud.hpp"

#include <cmath>

#include "core/GameManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/vehicle/VehicleController.hpp"

namespace th {

TouchControlsView::Mode TouchControlsView::mode() {
    int m = PlayerPrefs::GetInt(kModeKey, Auto);
    // A stored number that is no known mode, such as 7, reads as Auto.
    return m == Always || m == Never ? static_cast<Mode>(m) : Auto;
}

void TouchControlsView::SetMode(int m) {
    PlayerPrefs::SetInt(kModeKey, m == Always || m == Never ? m : Auto);
    PlayerPrefs::Save();
}

bool TouchControlsView::Wanted() {
    switch (mode()) {
        case Always: return true;
        case Never: return false;
        default: return Input::lastDevice() == InputDevice::Touch;
    }
}

void TouchControlsView::Awake() {
    // Groups of their own on the controls, beside any the controls have.
    for (auto& c : controls)
        if (GameObject* g = c.get()) groups_.push_back(g->AddComponent<CanvasGroup>());
    // Starts at the final value, so nothing fades when the scene opens.
    alpha = Wanted() ? 1.0f : 0.0f;
    Apply();
}

void TouchControlsView::Update() {
    float target = Wanted() ? 1.0f : 0.0f;
    // The share of a full fade due in this frame: 0.05 s of 0.25 s gives 0.2. A fadeTime of 0
    // switches at once.
    float step = fadeTime > 0 ? Time::unscaledDeltaTime() / fadeTime : 1.0f;
    alpha = Mathf::MoveTowards(alpha, target, step);
    Apply();
}

void TouchControlsView::Apply() {
    bool touchable = mode() != Never;
    for (auto& g : groups_)
        if (CanvasGroup* cg = g.get()) {
            cg->alpha = alpha;
            // Depends on the mode and not on alpha, so faded controls can still take a touch in
            // Auto.
            cg->blocksRaycasts = touchable;
        }
}

std::string Speedometer::GearLabel(bool engineRunning, bool reversing, int gearIndex, bool lowGear) {
    if (!engineRunning) return "-";
    if (reversing) return "R";
    // The index counts from 0, so index 1 shows as "2", or "L2" in low gear.
    std::string label = std::to_string(gearIndex + 1);
    if (lowGear) label.insert(0, 1, 'L');
    return label;
}

void Speedometer::Update() {
    GameManager* gm = GameManager::instance.get();
    VehicleController* c = gm ? gm->PlayerVehicleController() : nullptr;
    if (!c) return;
    if (Text* t = speed.get()) t->text = std::to_string(static_cast<int>(std::lround(std::fabs(c->speed))));
    if (Text* t = gear.get()) t->text = GearLabel(c->engineRunning, c->reversing(), c->currentGear, gm->lowGear);
    if (Text* t = tags.get()) {
        std::string s = gm->lowGear ? "LOW" : "";
        if (gm->diffLock) s += s.empty() ? "DIFF" : "  DIFF";
        t->text = s;
    }
}

TH_REGISTER(TouchControlsView)
TH_REGISTER(Speedometer)

}  // namespace th
