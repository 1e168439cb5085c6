#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"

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
    // Tilt is taken only while a tilt sensor reports.
    void SetSteeringType(int type);
};

// A control that chooses tilt steering (on its object with a Button): usable
// only while a tilt sensor reports; without one it greys out, and its line
// says why.
class TiltChoice : public MonoBehaviour {
    TH_COMPONENT(TiltChoice, MonoBehaviour)
    Ref<Text> line;  // may be empty
    std::string withSensor = "Tilt the phone to steer";
    std::string withoutSensor = "Needs a tilt sensor";

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("line", line);
        v.field("withSensor", withSensor);
        v.field("withoutSensor", withoutSensor);
    }
    void OnEnable() override { Update(); }
    void Update() override;
};

}  // namespace th
