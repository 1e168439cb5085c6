#pragma once
// What the level's tasks hear of towing: the goal that moves on once a car
// is coupled, and the count of hard knocks a towed car may take.
#include <cstdint>
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class CarEvacuation;
class Text;
class TowController;

// Moves the goal zone to `newTarget` at every coupling of the tow truck.
class SetNewTarget : public MonoBehaviour {
    TH_COMPONENT(SetNewTarget, MonoBehaviour)
    Ref<Transform> newTarget;
    Ref<TowController> tow;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("newTarget", newTarget);
        v.field("tow", tow);
    }

    void Start() override;
    void OnDestroy() override;

private:
    void Moved();
    EventToken token_{};
};

// The missions in `levels` end when the towed car has taken `collisionsCount` hard knocks.
class DamageController : public MonoBehaviour {
    TH_COMPONENT(DamageController, MonoBehaviour)
    Ref<GameObject> damageObj;
    Ref<Text> damageText;
    bool damageActive = false;
    std::vector<int32_t> levels;
    Ref<CarEvacuation> carEv;
    int32_t collisionsCount = 3;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("damageObj", damageObj);
        v.field("damageText", damageText);
        v.field("damageActive", damageActive);
        v.field("levels", levels);
        v.field("carEv", carEv);
        v.field("collisionsCount", collisionsCount);
        v.method("HandleDamage", &DamageController::HandleDamage);
        v.method("DamageBlocker", &DamageController::DamageBlocker);
    }

    void Start() override;
    void OnDestroy() override;
    void HandleDamage();
    void DamageBlocker();
    int32_t remaining() const { return durability_; }

private:
    void Show();
    int32_t durability_ = 3;
    EventToken token_{};
    bool subscribed_ = false;
};

}  // namespace th
