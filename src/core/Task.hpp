#pragma once
#include <string>
#include <vector>

#include "core/CarType.hpp"
#include "engine/Engine.hpp"

namespace th {

// What a task counts.
enum class ItemType : int32_t {
    CarEvacuated = 0,
    Default = 1,
    No = 2,
    TreeChopped = 3,
    TreeDelivered = 4,
    LogInCart = 5,
    LogDelivery = 6,
};

// Scene objects switched on or off together. An absent set is an empty one.
struct ObjectSet {
    TH_RECORD(ObjectSet)
    std::vector<Ref<GameObject>> objects;

    template <class V>
    void Reflect(V& v) {
        v.field("objects", objects);
    }
    void SetActive(bool on) const;
};

// The goal of a mission or of a free-ride task, filled in the scene.
struct Task {
    TH_RECORD(Task)
    Ref<Transform> position;  // centre of the goal zone; may be absent
    float radius = 0;         // 0: no zone, no arrow
    int reward = 0;
    std::string special_name;
    std::string description;
    Ref<Transform> startPosition;  // missions: where the vehicle starts; may be absent
    CarType carType = CarType::LoggingTruck;
    ItemType actionRequired = ItemType::Default;
    int quantityActionRequired = 0;
    ObjectSet setObjectsActiveForTask;
    ObjectSet setObjectsInactiveForTask;
    ObjectSet setObjectsInactiveAfterTask;
    ObjectSet setObjectsActiveAfterTask;

    template <class V>
    void Reflect(V& v) {
        v.field("position", position);
        v.field("radius", radius);
        v.field("reward", reward);
        v.field("special_name", special_name);
        v.field("description", description);
        v.field("startPosition", startPosition);
        v.field("carType", carType);
        v.field("actionRequired", actionRequired);
        v.field("quantityActionRequired", quantityActionRequired);
        v.field("setObjectsActiveForTask", setObjectsActiveForTask);
        v.field("setObjectsInactiveForTask", setObjectsInactiveForTask);
        v.field("setObjectsInactiveAfterTask", setObjectsInactiveAfterTask);
        v.field("setObjectsActiveAfterTask", setObjectsActiveAfterTask);
    }

    // The description as shown: each backslash-n pair (as typed in the scene) becomes a line break.
    std::string ShownDescription() const;
    // One line for the win screen: the task's name and what was done.
    std::string DoneLine() const;
};

}  // namespace th

TH_ENUM_NAMES(th::ItemType, "CarEvacuated", "Default", "No", "TreeChopped", "TreeDelivered", "LogInCart", "LogDelivery")
