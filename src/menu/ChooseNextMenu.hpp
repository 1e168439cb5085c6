#pragma once
#include "engine/Engine.hpp"

namespace th {

// On the menu's next-step button: the first time after the defaults it leads
// to the steering choice, afterwards to the level choice. Coming back from a
// level's upgrade control it adds nothing.
class ChooseNextMenu : public MonoBehaviour {
    TH_COMPONENT(ChooseNextMenu, MonoBehaviour)
    Ref<GameObject> chooseSteering;
    Ref<GameObject> chooseLevel;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("chooseSteering", chooseSteering);
        v.field("chooseLevel", chooseLevel);
    }

    void Start() override;
};

}  // namespace th
