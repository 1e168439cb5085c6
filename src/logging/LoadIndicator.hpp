#pragma once
// The load on the HUD while a loading task runs: the logs in the cart
// against the goal, "LOGS 3 / 6".
#include "engine/Engine.hpp"

namespace th {

class Text;

class LoadIndicator : public MonoBehaviour {
    TH_COMPONENT(LoadIndicator, MonoBehaviour)
    Ref<GameObject> panel;  // shown only while the task counts logs in the cart
    Ref<Text> count;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("panel", panel);
        v.field("count", count);
    }
    void Update() override;
};

}  // namespace th
