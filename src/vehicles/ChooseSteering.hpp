#pragma once
#include "platform/Engine.hpp"

namespace th {

// The menu's steering-choice panel. Its controls go through it rather than
// straight to the player state's object: the menu's own PlayerData object
// removes itself on every visit after the first, while this panel stays.
class ChooseSteering : public MonoBehaviour {
    TH_COMPONENT(ChooseSteering, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.method("DeleteSave", &ChooseSteering::DeleteSave);
        v.method("SetSteeringType", &ChooseSteering::SetSteeringType);
    }

    // Deletes every stored setting: the next load takes the defaults.
    void DeleteSave();
    // 1 on-screen steering wheel, 2 tilt, 3 steering buttons; stored and saved.
    void SetSteeringType(int type);
};

}  // namespace th
