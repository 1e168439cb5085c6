#pragma once
// What the game manager needs of systems that live elsewhere in the game
// scene. Each system implements its interface beside its component; the
// manager finds it on the object of its scene field, or anywhere in the loaded
// scenes, and skips the step when the system is not there.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Engine.hpp"

namespace th {

struct Task;

// The free-ride task controller.
class IFreeRideTasks {
public:
    virtual ~IFreeRideTasks() = default;
    // Called when the game manager is created (maybe before this component's own Awake).
    virtual void Init() = 0;
    // Raised when the running task's goal is met or its finish is reached.
    virtual Event<>& TaskCompletedEvent() = 0;
    // Raised when a task starts.
    virtual Event<>& TaskStartedEvent() = 0;
    // The running task, or null between tasks.
    virtual const Task* RunningTask() const = 0;
};

// The mission controller, started by the game manager when it is created.
class IMissions {
public:
    virtual ~IMissions() = default;
    virtual void Init() = 0;
    // Raised when the mission's goal is met.
    virtual Event<>& MissionCompletedEvent() = 0;
    // The mission being played.
    virtual const Task& CurrentTask() const = 0;
    virtual void AddGold(int reward) = 0;
    // The mission's own interface, hidden when the level ends; may be null.
    virtual GameObject* GameGUI() const = 0;
};

// The pedestrian spawner; Init is called when the game manager is created.
class IBotSpawner {
public:
    virtual ~IBotSpawner() = default;
    virtual void Init() = 0;
};

// The fog-of-war map; Init is called at the end of the start sequence.
class IFogMapStart {
public:
    virtual ~IFogMapStart() = default;
    virtual void Init() = 0;
};

// The headlights' states, in the order one button cycles them.
enum class LightStates : int32_t { OFF = 0, NEAR = 1, FAR = 2 };

// The headlights of a vehicle: the cab's light button advances them.
class IHeadLights {
public:
    virtual ~IHeadLights() = default;
    virtual LightStates ChangeLight() = 0;
};

// The player's winch: let go of its anchor as its stop button would; what
// the test driver reads of it before it presses the winch's keys.
class IWinch {
public:
    virtual ~IWinch() = default;
    virtual void InvokeStopButton() = 0;
    virtual bool Attached() const = 0;       // an anchor is set
    virtual bool Armed() const = 0;          // the next tap or key press anchors
    virtual bool AnchorInSight() const = 0;  // armed, with an anchor marked ahead for a key press
};

// A car the tow truck couples: what the physics guards on it read. The
// towed car's own component implements it.
class ITowedCar {
public:
    virtual ~ITowedCar() = default;
    virtual bool IsCoupled() const = 0;  // coupled to the tow truck now
    virtual bool IsBlocked() const = 0;  // its collisions are not reported for a while
};

// The player's tow coupling, on the player's vehicle: raised when it couples
// a car (with the car's name) and when it lets the car go.
class ITowCoupling {
public:
    virtual ~ITowCoupling() = default;
    virtual Event<std::string>& CarCoupledEvent() = 0;
    virtual Event<>& CarDecoupledEvent() = 0;
};

// A floating popup taken from the pool.
class IPopup {
public:
    virtual ~IPopup() = default;
    virtual void Show(Vector3 point, Color col, const std::string& val, float ttl) = 0;
};

// The component implementing I on `field`'s object; else, when the field is
// empty, the first one in the loaded scenes (also on objects not yet awake).
template <class I>
I* FindLink(const Ref<GameObject>& field) {
    if (GameObject* g = field.get()) return g->GetComponent<I>();
    return FindObjectOfType<I>(true);
}

class Collider;
// Whether `c` is part of a body tagged `tag`: its own object or its body's
// (a vehicle's colliders sit on untagged children of its tagged root).
bool HasBodyTag(const Collider& c, std::string_view tag);

// The first component in `root`'s hierarchy (root included, hidden objects
// too) whose type is `typeName` or derives from it: for components the
// manager only holds for others, such as the cab controls' "HeadLights".
Component* FindComponentOfType(GameObject* root, std::string_view typeName);

}  // namespace th

TH_ENUM_NAMES(th::LightStates, "OFF", "NEAR", "FAR")
