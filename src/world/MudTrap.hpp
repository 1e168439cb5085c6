#pragma once
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class Collider;
class Rigidbody;

// Deep mud: a trigger volume that sucks at heavy vehicles, taking more of
// their way than their spinning wheels can make up, so that one that drives
// in stays until it is winched out. Light vehicles float over it.
class MudTrap : public MonoBehaviour {
    TH_COMPONENT(MudTrap, MonoBehaviour)
    float minMass = 10000;  // kg: a vehicle lighter than this is not held
    float hold = 6;         // m/s^2 taken off a held vehicle's motion over the ground

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("minMass", minMass);
        v.field("hold", hold);
    }

    void OnTriggerStay(Collider& other) override;
    void FixedUpdate() override;
    // Whether a body was held at the last physics step.
    bool Holds(const Rigidbody* body) const;

private:
    std::vector<Ref<Rigidbody>> inside_, held_;
};

}  // namespace th
