/*
 * Wipes the stored preferences, and sets the steering type through the live PlayerData or, without
 * one, in its static field.
 */
#include "vehicles/ChooseSteering.hpp"

#include "core/PlayerData.hpp"

namespace th {

void ChooseSteering::DeleteSave() { PlayerPrefs::DeleteAll(); }

void ChooseSteering::SetSteeringType(int type) {
    if (PlayerData* pd = PlayerData::instance.get())
        pd->SetSteeringType(type);
    else
        PlayerData::steeringType = type;
}

TH_REGISTER(ChooseSteering)

}  // namespace th
