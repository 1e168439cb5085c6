#pragma once
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/physics/Physics.hpp"

namespace th {

class BoxCollider;
class Collider;
class Rigidbody;
struct RaycastHit;
class WalkCycle;
class Waypoint;

// An agent of the waypoint graph: traffic cars (placed by the traffic
// manager) and pedestrians (placed by the bot spawner). Every frame it turns
// towards its current node and moves on at its speed, picks a random next node
// on arrival, stops for traffic cars ahead and for the player's vehicle,
// trailer or towed car, and pauses at action nodes and red lights.
class CarAI : public MonoBehaviour {
    TH_COMPONENT(CarAI, MonoBehaviour)
    // Clip names of a walker's animation.
    std::string Action = "idle", Walk = "walk", Run = "run";
    float speed = 0.04f;  // metres a second; 0 while the agent must stop
    float citySpeed = 1.3f;
    float highWaySpeed = 1.3f;
    float damping = 6;  // turning rate
    Ref<GameObject> ragdoll;
    bool inCity = true;
    std::vector<Ref<GameObject>> possibleNodes;  // the current node's links, as last read
    Ref<GameObject> curNode, preNode, newNode;
    bool doesActions = false;
    bool dontBackTrack = false;
    // At a dead end, where every draw fails, turn back the way it came
    // instead of ending the walk.
    bool turnsBack = false;
    bool doesAnimations = true;
    bool dontDestroy = false;  // the bot spawner keeps it however far the player goes
    float defSpeed = 0;        // the cruising speed it returns to after a stop
    bool waitForMove = false;  // a resume is pending
    Ref<WalkCycle> anim;
    Ref<CarAI> trafficCar;  // the traffic car the probes met last
    bool playerCloseToCar = false;
    Ref<BoxCollider> carCollider;
    Ref<Rigidbody> rb;
    // Metres to the right of the road's centre line that the agent keeps to,
    // so that cars going opposite ways pass each other.
    float laneOffset = 0;
    // Above this speed a walker runs.
    float runSpeed = 1.8f;
    // Layers the probes look at: only cars and vehicles stop an agent, so the
    // ground and the scenery need not be tested.
    LayerMask probeMask = Physics::DefaultRaycastLayers;
    // Frames per step: the optimiser thins the work of agents far from the camera.
    int stepInterval = 1;
    // A vehicle of the player's that is still at the waiting agent after
    // `yieldTime` seconds (a narrow road, a car wedged in) is let through:
    // the agent's body stops being solid until the vehicle has gone. One that
    // stands in the way for `passTime` seconds (at work by the road) is passed.
    bool yieldsToPlayer = false;
    float yieldTime = 2;
    float passTime = 10;
    // When the player's vehicle is this close ahead or behind, the agent
    // moves out to `pullOverOffset` from the centre line, off the player's
    // way, and slows to `pullOverSpeed` if it is ahead; 0 turns it off.
    float pullOverDistance = 0;
    float pullOverOffset = 3;
    float pullOverSpeed = 2;

    // OnDestroyed is raised when the agent's walk ends, the other two by whatever
    // takes a bot away (nothing yet); the bot spawner listens.
    Event<CarAI*> OnDestroyed, OnDetached, OnAttached;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("Action", Action);
        v.field("Walk", Walk);
        v.field("Run", Run);
        v.field("speed", speed);
        v.field("citySpeed", citySpeed);
        v.field("highWaySpeed", highWaySpeed);
        v.field("damping", damping);
        v.field("ragdoll", ragdoll);
        v.field("inCity", inCity);
        v.field("possibleNodes", possibleNodes);
        v.field("curNode", curNode);
        v.field("preNode", preNode);
        v.field("newNode", newNode);
        v.field("doesActions", doesActions);
        v.field("dontBackTrack", dontBackTrack);
        v.field("turnsBack", turnsBack);
        v.field("doesAnimations", doesAnimations);
        v.field("dontDestroy", dontDestroy);
        v.field("defSpeed", defSpeed);
        v.field("waitForMove", waitForMove);
        v.field("anim", anim);
        v.field("trafficCar", trafficCar);
        v.field("playerCloseToCar", playerCloseToCar);
        v.field("carCollider", carCollider);
        v.field("rb", rb);
        v.field("laneOffset", laneOffset);
        v.field("runSpeed", runSpeed);
        v.field("probeMask", probeMask);
        v.field("stepInterval", stepInterval);
        v.field("yieldsToPlayer", yieldsToPlayer);
        v.field("yieldTime", yieldTime);
        v.field("passTime", passTime);
        v.field("pullOverDistance", pullOverDistance);
        v.field("pullOverOffset", pullOverOffset);
        v.field("pullOverSpeed", pullOverSpeed);
        v.method("Init", &CarAI::Init);
        v.method("SetBox", &CarAI::SetBox);
        v.method("UpdateSpeeds", &CarAI::UpdateSpeeds);
    }

    void Init();
    void SetBox();
    void UpdateSpeeds(bool inCityNow);
    GameObject* FindStartNode() const;
    GameObject* FindNewNode();
    bool FindObstacle(const std::vector<RaycastHit>& hits, bool obstacle);
    Coroutine MoveCar();
    // A pause: the drawn 3 to 11 s, or at a red light until it turns green.
    Coroutine DoAction(Ref<Waypoint> light = {});
    bool paused() const { return pauses_ > 0; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    // One frame step of `dt` seconds (Update runs it, thinned far from the camera).
    void Step(float dt);

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // Where the agent heads for: the current node, shifted into its lane.
    Vector3 TargetPoint() const;
    // Whether the player's vehicle is close ahead or behind, so that the agent pulls over.
    bool PlayerAhead() const;
    bool PlayerInFront() const;
    void SlideAside(float dt);
    Vector3 RoadDirection() const;
    bool pullingOver() const { return pullingOver_; }
    // Whether `c` belongs to the player's vehicle, a trailer or a towed car.
    static bool IsPlayerSide(const Collider& c);

private:
    // Ends the walk: the agent switches itself off and says so.
    void EndWalk();
    void WaitForPlayer(bool on);
    void LetThrough(bool on);
    bool waitingForPlayer_ = false;
    bool pullingOver_ = false;
    bool lettingThrough_ = false;
    float givenFor_ = 0;
    float awayFor_ = 0;
    std::vector<Ref<Collider>> shell_;  // the solid colliders of the body
    int frame_ = 0;
    int pauses_ = 0;
    float pendingTime_ = 0;
};

}  // namespace th
