#pragma once
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class CarAI;
class Material;
class Renderer;
class Waypoint;

// The lights of a crossing: the approaches of one road show green while the
// others show red, and they swap on a timer. Each approach is a traffic node
// whose red light holds the agents arriving there.
class TrafficLights : public MonoBehaviour {
    TH_COMPONENT(TrafficLights, MonoBehaviour)
    std::vector<Ref<Waypoint>> phaseA, phaseB;  // the approaches of each road
    float greenTime = 12;
    float clearTime = 2;  // all red between the phases, so the crossing empties
    std::shared_ptr<Material> redOn, redOff, greenOn, greenOff;
    int phase = 0;  // 0: A green, 1: all red, 2: B green, 3: all red

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("phaseA", phaseA);
        v.field("phaseB", phaseB);
        v.field("greenTime", greenTime);
        v.field("clearTime", clearTime);
        v.field("redOn", redOn);
        v.field("redOff", redOff);
        v.field("greenOn", greenOn);
        v.field("greenOff", greenOff);
        v.field("phase", phase);
    }

    void Start() override;
    void Apply();

private:
    Coroutine Cycle();
    void Show(Waypoint* node, bool red);
};

// A barrier arm at a yard's gate: it swings up when the player's vehicle
// comes near and down again once it has passed.
class OpenCloseBarrier : public MonoBehaviour {
    TH_COMPONENT(OpenCloseBarrier, MonoBehaviour)
    Ref<Transform> arm;     // turns about its own z axis
    float openAngle = 80;   // degrees
    float swingSpeed = 70;  // degrees a second
    float angle = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("arm", arm);
        v.field("openAngle", openAngle);
        v.field("swingSpeed", swingSpeed);
        v.field("angle", angle);
    }

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    bool isOpen() const { return open_; }

private:
    Coroutine Swing(float to);
    void Move(bool open);
    bool open_ = false;
    CoroutineHandle routine_{};
};

// Thins the work of the agents below it that are far from the camera: past
// `thinDistance` they step every few frames, past `hideDistance` they are not
// drawn and walkers stop swinging their limbs.
class CarOptimizer : public MonoBehaviour {
    TH_COMPONENT(CarOptimizer, MonoBehaviour)
    float thinDistance = 90;
    float hideDistance = 260;
    int farInterval = 4;
    float checkInterval = 0.25f;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("thinDistance", thinDistance);
        v.field("hideDistance", hideDistance);
        v.field("farInterval", farInterval);
        v.field("checkInterval", checkInterval);
    }

    void Start() override;
    // Collects the agents again (a pool that grew adds new ones).
    void Collect();
    void Optimize();

private:
    struct Agent {
        Ref<CarAI> ai;
        std::vector<Ref<Renderer>> renderers;
        std::vector<Ref<Behaviour>> animators;
        bool hidden = false;
    };
    size_t DescendantCount() const;
    std::vector<Agent> agents_;
    size_t childCount_ = 0;
    Coroutine Run();
};

}  // namespace th
