#pragma once
#include "engine/Engine.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

class Collider;

// What a station sells.
enum class CarStats : int32_t { Fuel = 0, Breaking = 1 };

// A fuel or repair point: a trigger volume that offers the player's vehicle
// a refill or a repair on the station button while it stands inside, when
// the tank or the durability is below four fifths.
class RefillStat : public MonoBehaviour {
    TH_COMPONENT(RefillStat, MonoBehaviour)
    CarStats carStat = CarStats::Fuel;
    static constexpr int refillValue = 100;  // gold
    static constexpr int repairValue = 100;
    static constexpr const char* playerTag = "Player";

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("carStat", carStat);
    }

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

// The rescue panel: calling out the rescue costs 200 gold.
class RescueLogic : public MonoBehaviour {
    TH_COMPONENT(RescueLogic, MonoBehaviour)
    Ref<Button> callButton;
    static constexpr int rescuePrice = 200;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("callButton", callButton);
        v.method("PayForRescue", &RescueLogic::PayForRescue);
    }

    // The call button is usable only with more than the price in hand.
    void OnEnable() override;
    void PayForRescue();
};

}  // namespace th

TH_ENUM_NAMES(th::CarStats, "Fuel", "Breaking")
