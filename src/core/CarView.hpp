#pragma once
#include "core/CarType.hpp"
#include "engine/Engine.hpp"

namespace th {

// One entry of the game scene's vehicle list, on a vehicle's root object.
class CarView : public MonoBehaviour {
    TH_COMPONENT(CarView, MonoBehaviour)
    CarType type = CarType::LoggingTruck;
    Ref<GameObject> view;  // switched on and off; its pose is saved

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("type", type);
        v.field("view", view);
    }
};

}  // namespace th
