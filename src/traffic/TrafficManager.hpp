#pragma once
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class CarAI;
class SphereCollider;
class WheelCollider;

// Keeps a fixed pool of traffic cars alive round the player: inactive pool
// cars are placed at spawn points far from the player, kept invisible for
// their first 1.5 s, and taken away again when they end up far above or
// below the player or beyond the traffic range.
class TrafficManager : public MonoBehaviour {
    TH_COMPONENT(TrafficManager, MonoBehaviour)
    static Ref<TrafficManager> instance;
    std::vector<Ref<GameObject>> carPool;
    float spawnTime = 3;
    Ref<SphereCollider> trafficCollider;  // its radius is the traffic range
    int activeCount = 0;
    std::vector<Ref<Transform>> lastSP;  // recent spawn points, oldest first
    Ref<Transform> _lastSP;
    float _spawnTimer = 2;
    bool inCity = true;
    Ref<Transform> player;

    // This level's traffic so far: cars placed, and how many of them came near
    // the player's vehicle (within kNearDistance) at least once.
    int placedCount = 0, nearCount = 0;
    std::vector<const GameObject*> near_;  // the cars near since they were last placed
    static constexpr float kNearDistance = 30;

    static constexpr float kMinSpawnDistance = 120;
    static constexpr float kHeightLimit = 10;
    static constexpr size_t kSpawnPointsKept = 9;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("carPool", carPool);
        v.field("spawnTime", spawnTime);
        v.field("trafficCollider", trafficCollider);
        v.field("activeCount", activeCount);
        v.field("lastSP", lastSP);
        v.field("_lastSP", _lastSP);
        v.field("_spawnTimer", _spawnTimer);
        v.field("inCity", inCity);
        v.field("player", player);
        v.method("ClearTraffic", &TrafficManager::ClearTraffic);
        v.method("UpdateSpeeds", &TrafficManager::UpdateSpeeds);
    }

    void Awake() override;
    void Start() override;
    void Update() override;

    void AddCar(Transform* tr);
    void SpawnCar(Transform* tr);
    Transform* FindClosestSP();
    void ClearTraffic();
    void RemoveCar(GameObject* car);
    void UpdateSpeeds(bool inCityNow);
    static void HideCar(GameObject* car);
    Coroutine UnhideCar(Ref<GameObject> car);
    void singleton();

    float trafficRange() const;
    int CountActive() const;
};

// A stretch of road that hands its spawn points to the traffic manager when
// the player's vehicle comes in, and sets the town or highway speeds.
class TrafficZone : public MonoBehaviour {
    TH_COMPONENT(TrafficZone, MonoBehaviour)
    std::vector<Ref<Transform>> spawnPoints;
    bool inCity = true;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("spawnPoints", spawnPoints);
        v.field("inCity", inCity);
    }

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    bool IsPlayer(const Collider& c) const;
    int inside_ = 0;  // colliders of the player's vehicle inside
};

// Spins the meshes of wheels that do not steer: by their wheel colliders'
// revolutions, or, for a car moved along the graph, by its agent's speed.
class CarWheelRotator : public MonoBehaviour {
    TH_COMPONENT(CarWheelRotator, MonoBehaviour)
    std::vector<Ref<Transform>> WheelsWithoutSteer;
    std::vector<Ref<WheelCollider>> wheelColliders;
    float maxTorque = 60, maxSteeringAngle = 30;
    Ref<CarAI> agent;        // wheels without a collider roll with it
    float wheelRadius = 0.35f;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("WheelsWithoutSteer", WheelsWithoutSteer);
        v.field("wheelColliders", wheelColliders);
        v.field("maxTorque", maxTorque);
        v.field("maxSteeringAngle", maxSteeringAngle);
        v.field("agent", agent);
        v.field("wheelRadius", wheelRadius);
    }

    void Start() override;
    void Update() override;

private:
    std::vector<std::pair<Ref<Transform>, Ref<WheelCollider>>> wheels_;
    Ref<Component> playerCarController_;
    float pending_ = 0;
    int frame_ = 0;
};

}  // namespace th
