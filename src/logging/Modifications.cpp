/*
 * Start fetches the vehicle's controller, finds the saved upgrade levels and works out three
 * bonuses, then hands them to the virtual DoModification, where the harvester differs from other
 * vehicles.
 */
#include "logging/Modifications.hpp"

#include "core/CarView.hpp"
#include "core/PlayerData.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "logging/TimberTruckManipulator.hpp"

namespace th {

// Callers must expect null: there may be no player data, or currentCar may lie outside the list or
// point at an empty slot.
const PlayerCar* Modifications::Record() const {
    PlayerData* pd = PlayerData::instance.get();
    if (!pd) return nullptr;
    if (const CarView* view = GetComponent<CarView>())
        for (auto& car : pd->playerCars)
            if (car && car->type == view->type) return car.get();
    int i = PlayerData::currentCar;
    if (i < 0 || i >= static_cast<int>(pd->playerCars.size()) || !pd->playerCars[i]) return nullptr;
    return pd->playerCars[i].get();
}

void Modifications::Start() {
    vehicleController = GetComponent<VehicleController>();
    VehicleController* vc = vehicleController.get();
    const PlayerCar* car = Record();
    if (!vc || !car) return;
    steerModification = car->steerUpgrade / 10.0f;
    // Both bonuses are taken from the configured torques, before AddTorques raises them: 1000 at
    // level 2 adds 1000 * 2 * 0.05 = 100.
    engineModification = vc->engineTorque * car->engineUpgrade * 0.05f;
    brakeModification = vc->brakeTorque * car->brakeUpgrade * 0.05f;
    DoModification();
}

// Adds rather than sets, so a second call would apply the bonus twice.
void Modifications::AddTorques() {
    if (VehicleController* vc = vehicleController.get()) {
        vc->engineTorque += engineModification;
        vc->brakeTorque += brakeModification;
    }
}

void Modifications::DoModification() {
    AddTorques();
    if (VehicleController* vc = vehicleController.get()) vc->steerHelperStrength = steerModification;
}

void TimberTruckModification::DoModification() {
    AddTorques();
    // Level 5 gives 0.5 / 5 = 0.1 more sensitivity.
    if (auto* crane = GetComponent<TimberTruckManipulator>()) crane->sensitivity += steerModification / 5;
}

TH_REGISTER(Modifications)
TH_REGISTER(TimberTruckModification)
TH_DESCRIBE(ModeMarker)
TH_REGISTER(CraneMode)
TH_REGISTER(DriveMode)

}  // namespace th
