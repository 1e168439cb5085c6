// The game manager's driving operations: bars, the engine checks, station
// buttons, rescue, cab controls and popups.
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "core/ObjectPool.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "ui/PopupInfo.hpp"

namespace th {

namespace {
// Ratios are taken in single precision and compared with double constants:
// 2 of 100 litres gives 0.02f, which lies just below 0.02.
float ratio(float value, float max) { return max != 0 ? value / max : 0.0f; }
// A capacity of 0 gives a share of 0, which the checks below treat as empty or broken.
double fuelShare() { return ratio(PlayerData::Fuel(), PlayerData::MaxFuel); }
double durabilityShare() { return ratio(PlayerData::Durability(), PlayerData::MaxDurability); }

constexpr double kEmptyTank = 0.02;
constexpr double kBroken = 0.08;
// Rescue calls a tank low earlier than the engine check does: at a share of 0.04 the engine may
// still run, yet a rescue goes to the fuel point.
constexpr double kRescueFuel = 0.06;

void setStationButton(const Ref<GameObject>& buttonGO, const Ref<GameObject>& subTextGO, const Ref<Button>& button,
                      const Ref<Text>& label, bool show, const std::string& text, GameManager::StationAction action,
                      bool interactable, bool showSubtext) {
    // Visibility and label are set before the button is looked up, so they change even when there
    // is no Button component to wire.
    SetActive(subTextGO, showSubtext);
    SetActive(buttonGO, show);
    if (Text* t = label.get()) t->text = text;
    Button* b = button.get();
    if (!b) return;
    b->interactable = interactable;
    // The old handler goes on each call, so a click runs the latest action once, however often the
    // station refreshes its button. A hidden button is left with no handler.
    b->onClick.RemoveAllListeners();
    if (!show) return;
    // One handler, so that an action that could not be done keeps the button up.
    b->onClick.AddListener([action = std::move(action), go = buttonGO] {
        // Only an action that returns false stops here, leaving the button up and nothing saved.
        // An empty action counts as done.
        if (action && !action()) return;
        // The reference is resolved at the click, not when the handler is made, because the object
        // may be gone by then.
        if (GameObject* g = go.get()) g->SetActive(false);
        if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
    });
}
}  // namespace

// Prefers the assigned controller and otherwise searches the player's object and its children. The
// result is null when neither yields one, so callers have to test it.
VehicleController* GameManager::PlayerVehicleController() const {
    if (VehicleController* c = playerCarController.get()) return c;
    Transform* t = playerTransform.get();
    return t ? t->gameObject()->GetComponentInChildren<VehicleController>(true) : nullptr;
}

// ---------------------------------------------------------------- bars and checks

void GameManager::FuelGUIChange() {
    if (Slider* s = fuelSlider.get()) s->SetValue(ratio(PlayerData::Fuel(), PlayerData::MaxFuel));
}

void GameManager::DurabilityGUIChange() {
    if (Slider* s = breakingSlider.get()) s->SetValue(ratio(PlayerData::Durability(), PlayerData::MaxDurability));
}

// Stops the engine on an empty tank and starts it again once there is fuel. A start also needs
// enough durability, just as CheckIfCarBroken asks for fuel before starting; without these
// cross-checks one method would start the engine that the other had just stopped.
void GameManager::CheckForEmptyPetrolTank() {
    VehicleController* car = playerCarController.get();
    if (!car) return;
    if (fuelShare() < kEmptyTank) {
        // KillOrStartEngine serves for both stopping and starting, so the running state must be
        // tested first. The test also keeps the popup from coming back on later calls while the
        // engine is off.
        if (car->engineRunning) {
            car->KillOrStartEngine();
            if (PopupInfo* p = popupInfo.get()) p->Show("YOU OUT OF FUEL\n CALL RESCUE");
        }
    } else if (durabilityShare() >= kBroken && !car->engineRunning) {
        car->KillOrStartEngine();
    }
}

// The counterpart of CheckForEmptyPetrolTank, with the two conditions swapped. With a maximum of
// 100, a durability of 7 gives 0.07 and stops the engine, while 9 gives 0.09 and lets it start if
// the fuel share is at least 0.02.
void GameManager::CheckIfCarBroken() {
    VehicleController* car = playerCarController.get();
    if (!car) return;
    if (durabilityShare() < kBroken) {
        if (car->engineRunning) {
            car->KillOrStartEngine();
            if (PopupInfo* p = popupInfo.get()) p->Show("YOU BROKE\n CALL RESCUE");
        }
    } else if (fuelShare() >= kEmptyTank && !car->engineRunning) {
        car->KillOrStartEngine();
    }
}

// ---------------------------------------------------------------- stations

void GameManager::SetFuelInteractionButton(bool setActive, const std::string& text, StationAction action,
                                           bool interactable, bool setActiveSubtext) {
    setStationButton(interactionButtonGO, interactionSubTextGO, interactionButton, interactionButtonText, setActive,
                     text, std::move(action), interactable, setActiveSubtext);
}

void GameManager::SetRepairInteractionButton(bool setActive, const std::string& text, StationAction action,
                                             bool interactable, bool setActiveSubtext) {
    setStationButton(interactionRepairButtonGO, interactionRepairSubTextGO, interactionRepairButton,
                     interactionRepairButtonText, setActive, text, std::move(action), interactable, setActiveSubtext);
}

// ---------------------------------------------------------------- rescue

Transform* GameManager::GetClosestResetPoint() const {
    if (!playerTransform) return nullptr;
    return ClosestResetPoint(playerTransform->position());
}

// Walks the whole list and skips empty entries. The comparison is strict, so of two points equally
// far away the earlier one wins; a list without a usable point gives null.
Transform* GameManager::ClosestResetPoint(Vector3 from) const {
    Transform* best = nullptr;
    float bestDistance = 0;
    for (auto& r : resPoints) {
        Transform* t = r.get();
        if (!t) continue;
        float d = Vector3::Distance(from, t->position());
        if (!best || d < bestDistance) {
            best = t;
            bestDistance = d;
        }
    }
    return best;
}

void GameManager::RescueButton() {
    Transform* player = playerTransform.get();
    if (!player) return;
    Transform* point = GetClosestResetPoint();
    // A missing or empty entry falls back to the closest point found above, so the special
    // stations are optional.
    auto entry = [&](size_t i) { return i < resPoints.size() && resPoints[i] ? resPoints[i].get() : point; };
    // An empty tank goes to the fuel station's point, a wreck to the workshop's.
    if (fuelShare() < kRescueFuel) point = entry(1);
    else if (durabilityShare() < kBroken) point = entry(0);
    // Leaves before anything is moved, so without a point the vehicle keeps its place, its speed
    // and its winch cable.
    if (!point) return;
    // Only the heading is kept; pitch and roll become zero, which sets an overturned vehicle
    // upright.
    player->SetPositionAndRotation(point->position(), Quaternion::Euler(0, player->eulerAngles().y, 0));
    if (auto* body = player->gameObject()->GetComponent<Rigidbody>()) {
        // Without this the vehicle would carry the speed and spin from before the rescue to its
        // new place.
        body->setVelocity(Vector3::zero);
        body->setAngularVelocity(Vector3::zero);
    }
    // Carried off to a road, the vehicle leaves its anchor behind.
    if (IWinch* w = FindLink<IWinch>(winch)) w->InvokeStopButton();
}

// ---------------------------------------------------------------- cab controls

void GameManager::ChangeLight() {
    // The lights change first and the state they return picks the icon, so the icon follows the
    // lamps.
    if (auto* lights = dynamic_cast<IHeadLights*>(playerHeadLights.get())) ShowSprite(lights->ChangeLight());
}

void GameManager::ShowSprite(LightStates ls) {
    // All three icons go off first, so that the one for the new state is the only one left on.
    SetActive(lightOff, false);
    SetActive(lightNear, false);
    SetActive(lightFar, false);
    switch (ls) {
        case LightStates::OFF: SetActive(lightOff, true); break;
        case LightStates::NEAR: SetActive(lightNear, true); break;
        case LightStates::FAR: SetActive(lightFar, true); break;
    }
}

// Twice the torque for half the top speed; the two factors undo each other.
void GameManager::LowGear() {
    // The flag still holds the old state here, so its negation shows the buttons for the state
    // about to begin.
    SetActive(lowOnButton, !lowGear);
    SetActive(lowOffButton, lowGear);
    VehicleController* car = PlayerVehicleController();
    if (lowGear) {
        if (car) {
            // Undoes the factors of the other branch: a torque of 400 and a top speed of 80 become
            // 800 and 40 in low gear, then 400 and 80 again. Halving and doubling leave no
            // rounding error in ordinary floats, so repeated switching does not drift.
            car->engineTorque *= 0.5f;
            car->maxspeed *= 2;
        }
        lowGear = false;
    } else {
        if (car) {
            // The gearbox is sent to gear 0 unless it is reversing or already settled there; a
            // change still under way also counts as not settled.
            if (!car->reversing() && (car->currentGear != 0 || car->changingGear)) car->ChangeGear(0);
            car->engineTorque *= 2;
            car->maxspeed *= 0.5f;
        }
        lowGear = true;
    }
}

void GameManager::DiffLock() {
    // As in LowGear, the buttons are set from the old flag before it flips; the vehicle gets the
    // new value afterwards.
    SetActive(diffLockOnButton, !diffLock);
    SetActive(diffLockOffButton, diffLock);
    diffLock = !diffLock;
    if (VehicleController* car = PlayerVehicleController()) car->diffLock = diffLock;
}

void GameManager::SetSteeringType(int i) {
    // The player's choice is stored as given, while the vehicle below is set by what SteeringInUse
    // answers, which can differ from it.
    PlayerData::steeringType = i;
    // 1 the on-screen wheel, 2 tilt, 3 the steering buttons; anything else changes nothing.
    // Tilt without a sensor to read steers by the buttons.
    int use = PlayerData::SteeringInUse();
    if (VehicleController* car = PlayerVehicleController(); car && use >= 1 && use <= 3) {
        // Type 3 has no flag of its own: it is the case where both of these are false.
        car->useSteeringWheel = use == 1;
        car->useAccelerometerForSteering = use == 2;
    }
    // The vehicle has been switched by now, so a failed save is logged and the new steering still
    // holds for this session.
    try {
        if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
    } catch (const std::exception&) {
        Debug::Log("SaveException");
    }
}

// ---------------------------------------------------------------- popups

void GameManager::Popup(const std::string& message) {
    ObjectPool* pool = ObjectPool::Instance.get();
    Transform* player = playerTransform.get();
    // Without a pool or a player the message is dropped silently, as it is when the pool has no
    // popup to give.
    if (!pool || !player) return;
    GameObject* g = pool->Pop("Popup");
    IPopup* popup = g ? g->GetComponent<IPopup>() : nullptr;
    if (!popup) return;
    popup->Show(player->position(), Color::white, message, 0);
    // The lift is added to the position the popup has after Show, so it has to come second. It
    // runs along the player's own up direction, which leans with a tilted vehicle.
    g->transform()->setPosition(g->transform()->position() + player->up() * 0.2f);
}

}  // namespace th
