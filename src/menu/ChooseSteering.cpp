/*
 * Passes the menu's steering choice to the player state and keeps the tilt control in step with
 * the sensor.
 */
#include "menu/ChooseSteering.hpp"

#include "core/PlayerData.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

void ChooseSteering::DeleteSave() { PlayerPrefs::DeleteAll(); }

void ChooseSteering::SetSteeringType(int type) {
    if (type == 2 && !Input::hasTiltSensor()) return;
    // Without an instance the choice still lands in the static steeringType, which needs no
    // object.
    if (PlayerData* pd = PlayerData::instance.get())
        pd->SetSteeringType(type);
    else
        PlayerData::steeringType = type;
}

void TiltChoice::Update() {
    bool sensor = Input::hasTiltSensor();
    if (Button* b = GetComponent<Button>()) b->interactable = sensor;
    if (Text* t = line.get()) t->text = sensor ? withSensor : withoutSensor;
}

TH_REGISTER(ChooseSteering)
TH_REGISTER(TiltChoice)

}  // namespace th
