#pragma once
// The broken-down car's side of towing, and the yards that count the cars
// left in them.
#include <cstdint>
#include <vector>

#include "core/SceneLinks.hpp"
#include "engine/Engine.hpp"
#include "engine/physics/Physics.hpp"

namespace th {

class AudioSource;

enum class EvacuationState : int32_t { Coupled = 0, Decoupled = 1 };

// Whether a collider is a car that may be towed (tag "CarToEvacuate").
inline bool IsCarToEvacuate(const Collider& c) { return c.gameObject()->CompareTag("CarToEvacuate"); }

// On the car's object, beside its tagged collider and its body. A released
// car stops rolling two seconds later: it freezes where it stands.
class CarEvacuation : public MonoBehaviour, public ITowedCar {
    TH_COMPONENT(CarEvacuation, MonoBehaviour)
    Ref<GameObject> halo;      // shown while the car waits for the truck
    Ref<Rigidbody> rb;         // taken when created
    Ref<Transform> hookPos;    // where the crane's hooks hang while coupled
    Event<> CollisionHappened;
    bool block = false;        // collisions go unreported while set

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("halo", halo);
        v.property("State", &CarEvacuation::State, &CarEvacuation::SetStateQuietly);
        v.field("rb", rb);
        v.field("hookPos", hookPos);
        v.field("block", block);
        v.method("ChangeState", &CarEvacuation::ChangeState);
        v.method("DamageBlocker", &CarEvacuation::DamageBlocker);
        v.method("DeactivateBlock", &CarEvacuation::DeactivateBlock);
        v.method("SetRigidbody", &CarEvacuation::SetRigidbody);
    }

    void Awake() override;
    void OnCollisionEnter(const Collision& c) override;

    EvacuationState State() const { return state_; }
    // ITowedCar, for the physics guards on towed cars
    bool IsCoupled() const override { return state_ == EvacuationState::Coupled; }
    bool IsBlocked() const override { return block; }
    void ChangeState(EvacuationState newState);
    void DamageBlocker();
    void DeactivateBlock() { block = false; }
    void SetRigidbody();

private:
    // For copies and the inspector: the state without its actions.
    void SetStateQuietly(EvacuationState s) { state_ = s; }
    EvacuationState state_ = EvacuationState::Decoupled;
};

// Puts a car left on the map down on the ground under it when the level
// starts, so that it stands on its wheels where the map's roads were laid
// a little above or below the ground.
class SitOnGround : public MonoBehaviour {
    TH_COMPONENT(SitOnGround, MonoBehaviour)
    Ref<Transform> groundPoint;  // the point of the car that touches the ground
    LayerMask ground;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("groundPoint", groundPoint);
        v.field("ground", ground);
    }

    void Start() override;
};

// A yard's trigger volume: a released car standing in it counts once per
// stay; a car dragged out is taken off the count again.
class EvacuationZone : public MonoBehaviour {
    TH_COMPONENT(EvacuationZone, MonoBehaviour)
    Ref<GameObject> detachMessage;          // the prompt to let go of the car
    std::vector<Ref<GameObject>> evacuatedCars;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("detachMessage", detachMessage);
        v.field("evacuatedCars", evacuatedCars);
    }

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    bool Holds(const GameObject* car) const;

private:
    void ShowPrompt(bool on);
    Coroutine Clear();
    Ref<GameObject> freeRide_;  // whose completion this zone heard
    Ref<GameObject> prompted_;  // the coupled car the prompt is up for
    Event<>* freeRideCompleted_ = nullptr;
    EventToken token_{};
};

}  // namespace th

TH_ENUM_NAMES(th::EvacuationState, "Coupled", "Decoupled")
