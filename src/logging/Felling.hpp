#pragma once
#include "engine/Engine.hpp"

namespace th {

class Button;

// On a forest's container of trees: gives every tree but the last child its
// log (the part the harvester saws free) and its winch rope zone.
class ForestLogZones : public MonoBehaviour {
    TH_COMPONENT(ForestLogZones, MonoBehaviour)
    Ref<Transform> treesContainer;
    Ref<GameObject> log;           // its name holds "Log", its tag is "Tree", its mesh hidden
    Ref<GameObject> treeRopeZone;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("treesContainer", treesContainer);
        v.field("log", log);
        v.field("treeRopeZone", treeRopeZone);
    }

    void Start() override;
};

// A volume that fells a whole standing tree when it reaches the tree's log,
// and lets the winch go.
class ObjectBreaker : public MonoBehaviour {
    TH_COMPONENT(ObjectBreaker, MonoBehaviour)
    static constexpr const char* COLLIDERTAG = "Tree";
    Ref<Button> winchButtonClose;
    float settleTime = 5;  // seconds the fallen tree is a body before it stays as scenery

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("winchButtonClose", winchButtonClose);
        v.field("settleTime", settleTime);
    }

    void OnTriggerEnter(Collider& other) override;

private:
    Coroutine Settle(Ref<GameObject> tree);
};

// A static prop (a fence, a crate, a sign) that a breaker knocks away once.
class BreakableObject : public MonoBehaviour {
    TH_COMPONENT(BreakableObject, MonoBehaviour)
    float destrucitonForce = 600;  // impulse, newton seconds
    bool blocked = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("destrucitonForce", destrucitonForce);
        v.field("blocked", blocked);
    }

    void Start() override { blocked = false; }
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace th
