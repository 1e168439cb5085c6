#pragma once
// Guards against the physics engine's velocity jumps on heavy loads, trailers
// and towed cars: small components that correct a body right after the
// physics step has moved it.
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/physics/Physics.hpp"

namespace th {

class ITowedCar;

// Every second physics step compares the body's velocity with the one before
// and, on a jump, puts back the earlier velocity, scaled down.
class JumpDamper : public MonoBehaviour {
    TH_COMPONENT(JumpDamper, MonoBehaviour)
    Vector3 currentVelocity;  // sampled at the last sample step
    Vector3 oldVelocity;      // remembered after the last correction step
    Ref<Rigidbody> SelfRigidbody;
    float RangeLimitChange = 0.5f;  // m/s between two steps that counts as a jump
    float downChange = 0.9f;        // scale of the remembered velocity put back
    int corrections = 0;            // jumps undone so far
    int missedJumps = 0;            // jumps between a sample and its correction, which the loop cannot see
    float topSpeed = 0;             // m/s, the fastest sampled
    // The remembered velocity starts at the body's own, not at rest: for a guard
    // put on a body already moving, which would otherwise be stopped dead.
    bool startFromBody = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("currentVelocity", currentVelocity);
        v.field("oldVelocity", oldVelocity);
        v.field("SelfRigidbody", SelfRigidbody);
        v.field("RangeLimitChange", RangeLimitChange);
        v.field("downChange", downChange);
        v.field("corrections", corrections);
        v.field("missedJumps", missedJumps);
        v.field("topSpeed", topSpeed);
        v.field("startFromBody", startFromBody);
    }

    void OnEnable() override;
    void OnDisable() override;
    bool running() const { return running_; }
    // The next step the loop sees is a correction step (a change made now goes unseen).
    bool correctsNext() const { return correctsNext_; }

protected:
    void StartLoop();
    // What a variant adds after each correction step.
    virtual void AfterCorrection(Rigidbody&) {}
    // The trailer hold: a trailer whose towing vehicle stands cannot turn.
    static void HoldTrailer(Rigidbody& self, const Rigidbody* towing, bool isTrailer);

private:
    Coroutine Loop();
    bool running_ = false;
    bool correctsNext_ = false;
};

// The damper of a trailer, with the trailer hold.
class TrailerJumpDamper : public JumpDamper {
    TH_COMPONENT(TrailerJumpDamper, JumpDamper)
    bool isTrailer = false;
    Ref<Rigidbody> carRigidbody;  // the towing vehicle's body

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("isTrailer", isTrailer);
        v.field("carRigidbody", carRigidbody);
    }

protected:
    void AfterCorrection(Rigidbody& self) override { HoldTrailer(self, carRigidbody.get(), isTrailer); }
};

// The damper of a vehicle of the scene: also limits the yaw rate, steadies a
// towed car while its collisions are blocked and holds a trailer still while
// its towing vehicle stands. A second after it is enabled it either starts
// (on the player's vehicle and on anything with a trailer's wheels) or strips
// the vehicle down to a frozen prop.
class VehicleJumpDamper : public JumpDamper {
    TH_COMPONENT(VehicleJumpDamper, JumpDamper)
    static constexpr float kStartDelay = 1;  // s after enabling

    float angularChange = 0.1f;  // rad/s: the fastest yaw allowed
    bool isTrailer = false;
    Ref<Rigidbody> carRigidbody;
    bool isBot = true;        // steady a blocked towed car
    Vector3 currentVel;       // velocity at the last blocked-car step
    Ref<Component> carEv;     // the towed car's own component, if any
    bool stripped = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("angularChange", angularChange);
        v.field("isTrailer", isTrailer);
        v.field("carRigidbody", carRigidbody);
        v.field("isBot", isBot);
        v.field("currentVel", currentVel);
        v.field("stripped", stripped);
        v.method("StartDamper", &VehicleJumpDamper::StartDamper);
    }

    void OnEnable() override;
    void OnDisable() override;
    // Starts the loop on the player's vehicle and trailers; strips anything else.
    void StartDamper();

protected:
    void AfterCorrection(Rigidbody& self) override;

private:
    void Strip();
    ITowedCar* towedCar() const;
};

// A towed logging truck's collider goes off soon after it is coupled, so the
// tow truck's crane does not fight it, and back on when it is let go.
class TowedTruckColliderFlicker : public MonoBehaviour {
    TH_COMPONENT(TowedTruckColliderFlicker, MonoBehaviour)
    Ref<Component> tow;  // the player's tow coupling
    Ref<Collider> truckCollider;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("tow", tow);
        v.field("truckCollider", truckCollider);
    }

    void Start() override;
    void OnDestroy() override;
    // Starts the flicker now (for a guard put on at the coupling itself).
    void Couple() { StartCoroutine(Flicker()); }

private:
    Coroutine Flicker();
    EventToken coupled_ = 0, decoupled_ = 0;
};

// The logs lying on a towed car become bodies of their own only once it has
// been coupled for 3 s, and lose them when it is let go.
class TowedLoadBodies : public MonoBehaviour {
    TH_COMPONENT(TowedLoadBodies, MonoBehaviour)
    static constexpr float kAfter = 3;  // s coupled

    Ref<Component> ce;  // the car's own towed-car component
    std::vector<Ref<GameObject>> logGameobjects;
    bool logsWithRigidbody = false;
    float timerForRBEnabling = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("logGameobjects", logGameobjects);
        v.field("logsWithRigidbody", logsWithRigidbody);
        v.field("timerForRBEnabling", timerForRBEnabling);
    }

    void Start() override;
    void FixedUpdate() override;
    // Taken off, the guard takes the logs' bodies with it.
    void OnDestroy() override { DropBodies(); }

private:
    void DropBodies();
};

}  // namespace th
