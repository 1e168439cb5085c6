#pragma once
#include <string>

#include "engine/Engine.hpp"

namespace th {

// A walker's limbs swung by hand: "idle" stands with the arms hanging,
// "walk" and "run" swing legs and arms in step, faster and wider for a run.
// The limbs are pivots at the hips and shoulders, so a swing turns the whole limb.
class WalkCycle : public MonoBehaviour {
    TH_COMPONENT(WalkCycle, MonoBehaviour)
    Ref<Transform> legL, legR, armL, armR, body;
    float walkSwing = 28, runSwing = 48;  // degrees each way
    float walkRate = 1.7f, runRate = 2.8f;  // steps a second
    std::string playing = "idle";

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("legL", legL);
        v.field("legR", legR);
        v.field("armL", armL);
        v.field("armR", armR);
        v.field("body", body);
        v.field("walkSwing", walkSwing);
        v.field("runSwing", runSwing);
        v.field("walkRate", walkRate);
        v.field("runRate", runRate);
        v.field("playing", playing);
        v.method("Play", &WalkCycle::Play);
    }

    void Play(const std::string& clip);
    void Update() override;

private:
    float phase_ = 0;
};

}  // namespace th
