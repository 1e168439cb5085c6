#pragma once
#include "engine/Engine.hpp"

namespace th {

class Collider;

// A mud or snow patch: a trigger volume that tells the game manager whether
// the player's vehicle is in it (inDirt), which the grip, sinking and mud
// spray of the vehicles read.
class DirtTrigger : public MonoBehaviour {
    TH_COMPONENT(DirtTrigger, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

// Snow holds a vehicle the way mud does.
class SnowTrigger : public DirtTrigger {
    TH_COMPONENT(SnowTrigger, DirtTrigger)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
};

// Scene data only: a water surface and the mud patch that may replace it.
class ChangeWaterToDirt : public MonoBehaviour {
    TH_COMPONENT(ChangeWaterToDirt, MonoBehaviour)
    Ref<GameObject> dirt;
    Ref<Transform> container;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("dirt", dirt);
        v.field("container", container);
    }
};

// Tools for thinning the trees painted on the terrain of this object's
// TerrainCollider; nothing in the game calls them.
class TerrainChange : public MonoBehaviour {
    TH_COMPONENT(TerrainChange, MonoBehaviour)
    int id = -1;  // a tree prototype of the terrain

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("id", id);
        v.method("RemoveTree", &TerrainChange::RemoveTree);
        v.method("RemoveTreeById", &TerrainChange::RemoveTreeById);
    }

    // Removes every third tree (by index, the first among them).
    void RemoveTree();
    // Of the trees of prototype `id`, keeps every third counted from the end.
    void RemoveTreeById();
};

}  // namespace th
