#pragma once
// What makes logs cargo: the cart's load counter, the rules that lose a load,
// and the small parts of the truck logs.
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class AudioClip;
class AudioSource;
class Collider;
class Rigidbody;

// The body a collider belongs to, or its own object when it has none: the log itself.
GameObject* LogOf(const Collider& c);

// The load counter of a cart: a trigger volume over the bed that counts the
// logs lying in it into the mission controller's LogInCart. A forest log
// ("Tree") that leaves is uncounted; a truck log ("Cargo") stays counted
// once it has been in. The counted logs go with the cart when it is switched off.
class LogsLoadTrigger : public MonoBehaviour {
    TH_COMPONENT(LogsLoadTrigger, MonoBehaviour)
    std::shared_ptr<AudioClip> fallSound;
    std::vector<Ref<GameObject>> logsInCart;
    Ref<AudioSource> source;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("fallSound", fallSound);
        v.field("logsInCart", logsInCart);
    }

    int count() const { return static_cast<int>(logsInCart.size()); }

    void Start() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    bool Holds(const GameObject* log) const;
};

// A log that loses the level when it touches the ground.
class Log : public MonoBehaviour {
    TH_COMPONENT(Log, MonoBehaviour)
    void OnCollisionEnter(const Collision& c) override;
};

// The volume round a truck's load: in a delivery a "Cargo" log that leaves
// it loses the level two seconds later, whatever happens meanwhile.
class CargoCollider : public MonoBehaviour {
    TH_COMPONENT(CargoCollider, MonoBehaviour)
    static constexpr float Delay = 2;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.method("GameOver", &CargoCollider::GameOver);
    }
    void OnTriggerExit(Collider& other) override;
    void GameOver();
};

// The volume over a truck's bed: the "Cargo" logs in it ride under it; one
// that leaves goes under the vehicles' common parent.
class LogTrigger : public MonoBehaviour {
    TH_COMPONENT(LogTrigger, MonoBehaviour)
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

// A log that is switched off is gone for good.
class LogDestroy : public MonoBehaviour {
    TH_COMPONENT(LogDestroy, MonoBehaviour)
    void OnDisable() override;
};

// Truck logs come to rest sooner than the engine's default.
class LoggingTruckLog : public MonoBehaviour {
    TH_COMPONENT(LoggingTruckLog, MonoBehaviour)
    static constexpr float SleepThreshold = 0.1f;
    Ref<Rigidbody> rigid;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("rigid", rigid);
    }
    void Start() override;
};

struct Task;
// The task being played: the mission's, or in free ride the running one (null between tasks).
const Task* PlayedTask();

// Whether the level has already ended in a loss (the lose screen is up).
bool LevelLost();
// Ends the level with the lost-log message.
void LoseLog();

}  // namespace th
