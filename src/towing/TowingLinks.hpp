#pragma once
// What the rest of the game hears of towing: the goal that moves on once a car
// is coupled, the count of hard knocks a towed car may take, and the towed
// car's guards against the physics engine's jumps.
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

// On the tow truck: the coupled car's guards against the physics engine's
// velocity jumps go on at the coupling and come off at the release, so a car
// waiting by the road costs nothing and no car hears another's coupling. Every
// car gets the vehicles' damper; a logging truck its collider flicker; a car
// with logs on it (the children of its "Model/Load") their bodies after 3 s.
class TowedCarGuards : public MonoBehaviour {
    TH_COMPONENT(TowedCarGuards, MonoBehaviour)
    Ref<TowController> tow;
    float RangeLimitChange = 1.5f;  // the towed car's damper: the vehicles' thresholds
    float angularChange = 2;
    Ref<GameObject> guarded;  // the car the guards are on

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("tow", tow);
        v.field("RangeLimitChange", RangeLimitChange);
        v.field("angularChange", angularChange);
        v.field("guarded", guarded);
    }

    void Start() override;
    void OnDestroy() override;

private:
    void Coupled();
    void Released();
    EventToken coupled_{}, released_{};
};

}  // namespace th
