#pragma once
#include <string>

#include "platform/Engine.hpp"
#include "platform/ui/UI.hpp"

namespace th {

// The line at the top of the driving HUD: the mission being played, the
// free-ride task under way, or, between tasks, how to find one.
class GoalHint : public MonoBehaviour {
    TH_COMPONENT(GoalHint, MonoBehaviour)
    Ref<Text> label;
    std::string idleText = "Drive into a glowing ring to take a task";

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("label", label);
        v.field("idleText", idleText);
    }
    void Update() override;
    // What the line says now.
    std::string Current() const;

private:
    float nextCheck_ = 0;
};

}  // namespace th
