#pragma once
// Trigger volumes that level designers place to shape a mission's route and
// its end. Each reacts to the player's vehicle only.
#include "engine/Engine.hpp"
#include "engine/render/Renderer.hpp"
#include "tasks/PlayerContact.hpp"

namespace th {

// Base of the triggers: tells the player's vehicle entering and leaving once,
// however many colliders it is made of.
class PlayerTrigger : public MonoBehaviour {
    TH_COMPONENT(PlayerTrigger, MonoBehaviour)
    void OnTriggerEnter(Collider& other) override {
        if (player_.Enter(other)) OnPlayerEnter();
    }
    void OnTriggerExit(Collider& other) override {
        if (player_.Exit(other)) OnPlayerExit();
    }
    void OnDisable() override { player_.Clear(); }

protected:
    virtual void OnPlayerEnter() {}
    virtual void OnPlayerExit() {}

private:
    PlayerPresence player_;
};

// Completes the mission, or in free ride the running task, at every entry.
class FinishMission : public PlayerTrigger {
    TH_COMPONENT(FinishMission, PlayerTrigger)

protected:
    void OnPlayerEnter() override;
};

// Moves the mission controller's goal zone on to the next target, once.
// The last checkpoint of a chain, without a target, puts the arrow out.
class Checkpoint : public PlayerTrigger {
    TH_COMPONENT(Checkpoint, PlayerTrigger)
    Ref<Transform> newTarget;  // may be absent
    bool reached = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("newTarget", newTarget);
        v.field("reached", reached);
    }

protected:
    void OnPlayerEnter() override;
};

// Loses the level.
class LoseTrigger : public PlayerTrigger {
    TH_COMPONENT(LoseTrigger, PlayerTrigger)

protected:
    void OnPlayerEnter() override;
};

// A target marker that hides its mesh while the player is inside its volume.
class PlayerCloseToTarget : public PlayerTrigger {
    TH_COMPONENT(PlayerCloseToTarget, PlayerTrigger)
    Ref<MeshRenderer> mesh;  // of its own object, taken on the first frame

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("mesh", mesh);
    }

    void Start() override { mesh = GetComponent<MeshRenderer>(); }
    // Switched off, it no longer sees the player: it shows again when it comes back.
    void OnDisable() override {
        PlayerTrigger::OnDisable();
        SetShown(true);
    }

protected:
    void OnPlayerEnter() override { SetShown(false); }
    void OnPlayerExit() override { SetShown(true); }

private:
    void SetShown(bool on) {
        if (MeshRenderer* m = mesh.get()) m->setEnabled(on);
    }
};

}  // namespace th
