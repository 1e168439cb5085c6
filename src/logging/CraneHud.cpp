/*
 * Swaps the cab's controls for the crane's and back. ShowCrane and ShowDrive both go through Show,
 * which also switches the player's vehicle controller off or on.
 */
#include "logging/CraneHud.hpp"

#include "core/GameManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "logging/LoggingTruckManipulator.hpp"

namespace th {

TH_REGISTER(CraneHud)

void CraneHud::ShowCrane() { Show(true); }
void CraneHud::ShowDrive() { Show(false); }

// The crane is looked up on the player's current vehicle at each call; without a player or a
// manipulator nothing happens.
void CraneHud::Fold() {
    GameManager* gm = GameManager::instance.get();
    Transform* player = gm ? gm->playerTransform.get() : nullptr;
    if (auto* crane = player ? player->gameObject()->GetComponent<LoggingTruckManipulator>() : nullptr)
        crane->ReleaseSmoothAll();
}

void CraneHud::Show(bool crane) {
    if (GameObject* g = craneSet.get()) g->SetActive(crane);
    for (auto& set : carSets)
        if (GameObject* g = set.get()) g->SetActive(!crane);
    // The truck stands parked on its brakes while its crane works.
    GameManager* gm = GameManager::instance.get();
    if (VehicleController* car = gm ? gm->PlayerVehicleController() : nullptr) car->setEnabled(!crane);
}

}  // namespace th
