#pragma once
#include <vector>

#include "core/CarType.hpp"
#include "platform/Engine.hpp"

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

// The game scene's hub. Its start sequence and the rest of its operations
// grow with the systems it connects.
class GameManager : public MonoBehaviour {
    TH_COMPONENT(GameManager, MonoBehaviour)
    static Ref<GameManager> instance;

    std::vector<Ref<CarView>> cars;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("cars", cars);
    }
    void Awake() override { instance = this; }
};

}  // namespace th
