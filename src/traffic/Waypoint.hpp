#pragma once
#include <vector>

#include "engine/Engine.hpp"

namespace th {

// A vertex of the road and footpath graph that traffic cars and pedestrians
// follow. Its link slots are set in the scene or found when the node starts,
// by rays along its own axes that link the first node each one meets:
// slot 0 forward, 1 backward, 2 right, 3 left, and with VertNode 4 up, 5 down.
class Waypoint : public MonoBehaviour {
    TH_COMPONENT(Waypoint, MonoBehaviour)
    std::vector<Ref<GameObject>> possibleNodes;
    float searchRange = 10;
    bool manual = false;       // the slots are exactly as set in the scene
    bool actionNode = false;   // agents that do actions pause here
    bool VertNode = false;     // discovery also looks up and down
    bool trafficNode = false;  // the node stands at a traffic light
    Ref<GameObject> trafficLight;
    bool redLight = false;     // agents arriving here wait (the light cycle switches it)
    bool noCollisions = true;  // false: the node's body stops detecting collisions
    // The crossing a light node guards: agents arriving from it are leaving and drive on.
    Ref<GameObject> junction;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("possibleNodes", possibleNodes);
        v.field("searchRange", searchRange);
        v.field("manual", manual);
        v.field("actionNode", actionNode);
        v.field("VertNode", VertNode);
        v.field("trafficNode", trafficNode);
        v.field("trafficLight", trafficLight);
        v.field("redLight", redLight);
        v.field("noCollisions", noCollisions);
        v.field("junction", junction);
        v.method("TrafficLightCheck", &Waypoint::TrafficLightCheck);
    }

    void Awake() override;
    // Links are looked for on the first frame, once every node's collider is in the world.
    void Start() override;
    // The hook the light cycle listens on; the node itself changes nothing.
    void TrafficLightCheck() {}

    // Casts the discovery rays now (Start does it unless `manual`).
    void DiscoverLinks();
    // The linked nodes, empty slots left out.
    std::vector<GameObject*> Links() const;
};

}  // namespace th
