/*
 * Swings limb pivots from one sine phase, opposite limbs in opposite directions; clip names other
 * than "run" and "walk" stand still.
 */
#include "traffic/WalkCycle.hpp"

#include <cmath>

namespace th {

TH_REGISTER(WalkCycle)

void WalkCycle::Play(const std::string& clip) { playing = clip; }

void WalkCycle::Update() {
    bool run = playing == "run", walk = playing == "walk";
    float swing = run ? runSwing : walk ? walkSwing : 0;
    float rate = run ? runRate : walkRate;
    // Half a sine wave is one step, hence pi times the rate. Wrapping at two pi also brings the
    // half-speed breathing back to 0 without a jump.
    phase_ = std::fmod(phase_ + Time::deltaTime() * rate * 3.14159265f, 6.28318531f);
    float s = std::sin(phase_) * swing;
    // Standing, the arms hang still and the body breathes a little.
    float breathe = swing == 0 ? std::sin(phase_ * 0.5f) * 1.5f : 0;
    auto set = [](const Ref<Transform>& t, float x) {
        if (t) t->setLocalRotation(Quaternion::Euler(x, 0, 0));
    };
    set(legL, s);
    set(legR, -s);
    set(armL, -s * 0.8f + breathe);
    set(armR, s * 0.8f + breathe);
    if (body) body->setLocalRotation(Quaternion::Euler(run ? 10.f : 0.f, 0, 0));
}

}  // namespace th
