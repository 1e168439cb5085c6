#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "engine/ui/UI.hpp"

namespace th {

class TaskGiver;

// The banner at the top of the driving HUD: the mission being played, the
// free-ride task under way, or, between tasks, how to find one (and which
// vehicle a giver near by wants). Its arrow turns towards where the player
// is sent, as seen from the camera, with the distance beside it.
class GoalHint : public MonoBehaviour {
    TH_COMPONENT(GoalHint, MonoBehaviour)
    Ref<Text> label;
    Ref<RectTransform> icon;  // an upward arrow
    Ref<Text> distance;
    std::string idleText = "Drive into a glowing ring to take a task";
    float nearGiver = 60;   // m: a giver this close is named in the line
    float standingAt = 25;  // m: a hidden giver (another vehicle's) this close is named
    float turnRate = 10;   // 1/s: how fast the arrow swings round

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("label", label);
        v.field("icon", icon);
        v.field("distance", distance);
        v.field("idleText", idleText);
        v.field("nearGiver", nearGiver);
        v.field("standingAt", standingAt);
        v.field("turnRate", turnRate);
    }
    void Update() override;
    // What the line says now.
    std::string Current() const;
    // "412 m", "1.3 km".
    static std::string Metres(float m);
    // The vehicle a giver's task is for, as its sign reads.
    static std::string Wants(const TaskGiver& giver);

private:
    void TurnArrow();
    float nextCheck_ = 0;
    float angle_ = 0;
};

}  // namespace th
