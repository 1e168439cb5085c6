#pragma once
#include <memory>

#include "core/CarType.hpp"
#include "engine/math/Math.hpp"

namespace th {

// One record of the vehicle table. Records are shared, never copied: a
// change through any holder is a change of the table.
struct PlayerCar {
    TH_RECORD(PlayerCar)
    CarType type = CarType::LoggingTruck;
    int32_t engineUpgrade = 1;
    int32_t brakeUpgrade = 1;
    int32_t steerUpgrade = 1;
    float tankVolume = 0;
    float MAXTANKVOLUME = 100;
    float durability = 0;
    float MAXDURABILITY = 100;
    int32_t price = 0;
    bool bought = false;
    bool current = false;

    PlayerCar() = default;
    PlayerCar(CarType type_, int32_t price_, bool bought_, float tankVolume_, float durability_)
        : type(type_), tankVolume(tankVolume_), durability(durability_), price(price_), bought(bought_) {}

    template <class V>
    void Reflect(V& v) {
        v.field("type", type);
        v.field("engineUpgrade", engineUpgrade);
        v.field("brakeUpgrade", brakeUpgrade);
        v.field("steerUpgrade", steerUpgrade);
        v.field("tankVolume", tankVolume);
        v.field("MAXTANKVOLUME", MAXTANKVOLUME);
        v.field("durability", durability);
        v.field("MAXDURABILITY", MAXDURABILITY);
        v.field("price", price);
        v.field("bought", bought);
        v.field("current", current);
    }
};

using PlayerCarRef = std::shared_ptr<PlayerCar>;

// Upgrade levels run from 1 to this, the levels the price tables know.
constexpr int32_t kTopUpgradeLevel = 11;

// A position as the save file stores it.
struct Vector3Serializer {
    float x = 0, y = 0, z = 0;
    Vector3Serializer() = default;
    explicit Vector3Serializer(Vector3 p) { Fill(p); }
    void Fill(Vector3 p) {
        x = p.x;
        y = p.y;
        z = p.z;
    }
    Vector3 V3() const { return {x, y, z}; }
};

// A rotation as the save file stores it (x, y, z, w).
struct QuaternionSerializer {
    float x = 0, y = 0, z = 0, w = 0;
    QuaternionSerializer() = default;
    explicit QuaternionSerializer(Quaternion q) { Fill(q); }
    void Fill(Quaternion q) {
        x = q.x;
        y = q.y;
        z = q.z;
        w = q.w;
    }
    Quaternion Q() const { return {x, y, z, w}; }
};

}  // namespace th
