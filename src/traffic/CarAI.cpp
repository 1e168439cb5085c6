/*
 * Moves an agent from node to node along the waypoint graph, stopping for obstacles, lights and
 * the player. Update gathers frame time and hands it to Step, which deals with the player's
 * nearness first, then probes for obstacles, steers to curNode and picks the next node on arrival.
 * speed is shared: obstacles and pauses set it to zero, and MoveCar later restores it to defSpeed.
 * The trigger callbacks only set a flag that Step reads. When the walk ends, the agent deactivates
 * itself and raises OnDestroyed, on which BotController returns it to the pool.
 */
#include "traffic/CarAI.hpp"

#include <algorithm>
#include <cmath>

#include "core/GameManager.hpp"
#include "core/SceneLinks.hpp"
#include "engine/physics/Physics.hpp"
#include "traffic/BotController.hpp"
#include "traffic/WalkCycle.hpp"
#include "traffic/Waypoint.hpp"

namespace th {

TH_REGISTER(CarAI)

bool CarAI::IsPlayerSide(const Collider& c) {
    return HasBodyTag(c, "Player") || HasBodyTag(c, "Trailer") || HasBodyTag(c, "CarToEvacuate");
}

void CarAI::Init() {
    curNode = FindStartNode();
    anim = GetComponentInChildren<WalkCycle>(true);
    inCity = true;
    speed = defSpeed = citySpeed;
    carCollider = GetComponentInChildren<BoxCollider>(true);
    // Not solid until it has settled where it was put.
    if (carCollider) carCollider->setEnabled(false);
    Invoke("SetBox", 1);
}

void CarAI::SetBox() {
    if (carCollider) carCollider->setEnabled(true);
}

// Changes both speeds together; with defSpeed alone changed, Step would take the difference for a
// stop and start a resume.
void CarAI::UpdateSpeeds(bool inCityNow) {
    inCity = inCityNow;
    speed = defSpeed = inCityNow ? citySpeed : highWaySpeed;
}

GameObject* CarAI::FindStartNode() const {
    BotController* bots = BotController::Instance.get();
    if (!bots) return nullptr;
    GameObject* best = nullptr;
    float bestD = 0;
    const Vector3 p = transform()->position();
    for (auto& n : bots->nodes) {
        if (!n) continue;
        float d = (n->transform()->position() - p).sqrMagnitude();
        if (!best || d < bestD) {
            best = n.get();
            bestD = d;
        }
    }
    return best;
}

// Expects newNode to be null on entry, or the draw is skipped. With no neighbours the walk ends at
// once under dontBackTrack; otherwise the null result ends it on the next Step.
GameObject* CarAI::FindNewNode() {
    Waypoint* w = curNode ? curNode->GetComponent<Waypoint>() : nullptr;
    possibleNodes = w ? w->possibleNodes : std::vector<Ref<GameObject>>{};
    if (possibleNodes.empty()) {
        if (dontBackTrack) {
            EndWalk();
            return preNode.get();
        }
        return nullptr;
    }
    // Ten draws, refusing the node just left. With two neighbours, one of them preNode, all ten
    // fail about once in 1024 times; the fallback below then applies only if turnsBack is set.
    for (int draw = 0; draw < 10 && !newNode; ++draw) {
        newNode = possibleNodes[Random::Range(0, static_cast<int>(possibleNodes.size()))];
        if (dontBackTrack && newNode.get() == preNode.get()) newNode = nullptr;
    }
    if (!newNode && turnsBack && preNode &&
        std::find(possibleNodes.begin(), possibleNodes.end(), preNode) != possibleNodes.end())
        newNode = preNode;
    preNode = curNode;
    return newNode.get();
}

// The obstacle argument carries an earlier probe's result through, so Step can chain two casts.
// Another agent's solid collider ends the scan; its trigger colliders do not stop this one. The
// player's side is ignored while the agent is letting it through.
bool CarAI::FindObstacle(const std::vector<RaycastHit>& hits, bool obstacle) {
    for (const RaycastHit& h : hits) {
        Collider* c = h.collider.get();
        if (!c) continue;
        if (h.transform.get() != transform() && c->gameObject()->CompareTag("TrafficCar")) {
            CarAI* other = c->GetComponentInParent<CarAI>();
            trafficCar = other;
            if (other && other != this && !c->isTrigger) {
                speed = 0;
                return true;
            }
            if (speed < 0) speed = 0;
        }
        if (IsPlayerSide(*c) && !lettingThrough_) {
            speed = 0;
            obstacle = true;
        }
    }
    return obstacle;
}

Coroutine CarAI::MoveCar() {
    co_await WaitForSeconds(2);
    speed = defSpeed;
    waitForMove = false;
}

// Waits for the light to change if one is given, else for a random time. pauses_ is a count
// because pauses can overlap, and Step starts no resume until it is zero. The final speed of 2
// gets the agent moving until MoveCar restores defSpeed.
Coroutine CarAI::DoAction(Ref<Waypoint> light) {
    ++pauses_;
    speed = 0;
    if (light) {
        while (light && light->redLight) co_await NextFrame{};
    } else {
        co_await WaitForSeconds(static_cast<float>(Random::Range(3, 12)));
    }
    --pauses_;
    speed = 2;
}

void CarAI::Awake() {
    if (!rb) rb = GetComponent<Rigidbody>();
    // Only colliders solid at this point are kept, so LetThrough can switch them to triggers and
    // back without making a real trigger volume solid.
    for (Collider* c : GetComponentsInChildren<Collider>(true))
        if (!c->isTrigger) shell_.push_back(c);
}

void CarAI::EndWalk() {
    // Makes the shell solid again before the object goes back for reuse.
    WaitForPlayer(false);
    gameObject()->SetActive(false);
    OnDestroyed.Invoke(this);
}

void CarAI::WaitForPlayer(bool on) {
    // Repeated calls with the same state do nothing, so givenFor_ keeps counting while Step asks
    // again each time.
    if (!yieldsToPlayer || on == waitingForPlayer_) return;
    waitingForPlayer_ = on;
    givenFor_ = 0;
    if (!on) LetThrough(false);
}

void CarAI::LetThrough(bool on) {
    if (on == lettingThrough_) return;
    lettingThrough_ = on;
    for (auto& c : shell_)
        if (c) c->isTrigger = on;
}

void CarAI::OnEnable() {
    WaitForPlayer(false);
    // Routines die with the object: a reused agent starts with no resume pending.
    waitForMove = false;
    playerCloseToCar = false;
    pauses_ = 0;
    frame_ = 0;
    pendingTime_ = 0;
}

void CarAI::Update() {
    // Skipped frames still count: with stepInterval 3 and frames of 0.02 s, Step runs every third
    // frame with 0.06 s.
    pendingTime_ += Time::deltaTime();
    if (stepInterval > 1 && ++frame_ % stepInterval != 0) return;
    float dt = pendingTime_;
    pendingTime_ = 0;
    Step(dt);
}

// Measures in the agent's own axes on the ground plane. The height limit of 6 keeps out a vehicle
// on a bridge overhead, and a pullOverDistance of zero or less turns pulling over off.
bool CarAI::PlayerAhead() const {
    GameManager* gm = GameManager::instance.get();
    if (pullOverDistance <= 0 || !gm || !gm->playerTransform) return false;
    Vector3 d = gm->playerTransform->position() - transform()->position();
    if (std::fabs(d.y) > 6) return false;
    Vector3 f = transform()->forward(), r = transform()->right();
    float ahead = d.x * f.x + d.z * f.z, side = d.x * r.x + d.z * r.z;
    // From behind too: a faster vehicle coming up gets the road to pass.
    return ahead > -pullOverDistance && ahead < pullOverDistance && std::fabs(side) < 6;
}

// Out to the pulled-over line across the road, also while the agent waits
// (at a light, behind another car): the player's vehicle gets by.
void CarAI::SlideAside(float dt) {
    if (!curNode) return;
    const Vector3 node = curNode->transform()->position();
    const Vector3 along = RoadDirection();
    const Vector3 right(along.z, 0, -along.x);
    const Vector3 p = transform()->position();
    float now = Vector3::Dot(p - node, right);
    // Closes the sideways gap at no more than pullOverSpeed: from 1 to an offset of 3 at speed 2
    // and dt 0.1, the step is 0.2, not 2.
    float step = Mathf::Clamp(pullOverOffset - now, -pullOverSpeed * dt, pullOverSpeed * dt);
    if (std::fabs(step) > 1e-4f) transform()->setPosition(p + right * step);
}

// Along the road from the node the agent came from to the one it heads for;
// before it has come from one, its own heading.
Vector3 CarAI::RoadDirection() const {
    Vector3 along = preNode && curNode ? curNode->transform()->position() - preNode->transform()->position()
                                       : transform()->forward();
    along.y = 0;
    // Nodes directly above one another leave no flat direction, so the heading stands in, and then
    // world forward; the result has unit length.
    if (along.sqrMagnitude() < 1e-6f) along = transform()->forward();
    along.y = 0;
    return along.sqrMagnitude() < 1e-6f ? Vector3::forward : along.normalized();
}

bool CarAI::PlayerInFront() const {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->playerTransform) return false;
    Vector3 d = gm->playerTransform->position() - transform()->position();
    return d.x * transform()->forward().x + d.z * transform()->forward().z > 0;
}

Vector3 CarAI::TargetPoint() const {
    Vector3 target = curNode->transform()->position();
    const float offset = pullingOver_ ? pullOverOffset : laneOffset;
    if (offset == 0) return target;
    Vector3 along = RoadDirection();
    return target + Vector3(along.z, 0, -along.x) * offset;
}

void CarAI::Step(float dt) {
    if (playerCloseToCar) {
        awayFor_ = 0;
        WaitForPlayer(true);
        // A yielding agent stands still at first, becomes passable after yieldTime, and after
        // passTime carries on even with the player still close. An agent that does not yield
        // stands as long as the player is near.
        if (waitingForPlayer_ && (givenFor_ += dt) > yieldTime) LetThrough(true);
        if (!waitingForPlayer_ || givenFor_ <= passTime) {
            speed = 0;
            if (anim) anim->Play(Action);
            return;
        }
    } else if ((awayFor_ += dt) > 0.5f) {
        // Gone for good, not a collider of it stepping out for a moment.
        WaitForPlayer(false);
    }
    Transform* t = transform();
    const Vector3 p = t->position();
    bool ahead = FindObstacle(Physics::RaycastAll(p + Vector3::up, t->forward(), 10, probeMask), false);
    bool blocked =
        FindObstacle(Physics::RaycastAll(p + Vector3::up + Vector3::forward, t->right(), 1.7f, probeMask), ahead);
    // A pause holds the agent for its whole length; the resume waits for it.
    if (!blocked && pauses_ == 0 && speed != defSpeed && !waitForMove) {
        waitForMove = true;
        StartCoroutine(MoveCar());
    }
    if (!curNode) {
        EndWalk();
        return;
    }
    pullingOver_ = PlayerAhead();
    if (pullingOver_) SlideAside(dt);
    const Vector3 target = TargetPoint();
    // Reads the position afresh, because SlideAside may have moved the agent since p was taken.
    Vector3 to = target - transform()->position();
    if (to.sqrMagnitude() > 1e-6f)
        t->setRotation(Quaternion::Slerp(t->rotation(), Quaternion::LookRotation(to), dt * damping));
    if (to.magnitude() > 3) {
        const Vector3 p = t->position();
        // Slows only for a player in front; one coming from behind passes sooner if the agent
        // keeps its speed.
        float v = pullingOver_ && PlayerInFront() ? std::min(speed, pullOverSpeed) : speed;
        t->setPosition(p + t->forward() * (v * dt));
    } else {
        Waypoint* w = curNode->GetComponent<Waypoint>();
        if (w && doesActions && w->actionNode) StartCoroutine(DoAction());
        // Only agents coming towards the crossing stop; those leaving it drive on.
        if (w && w->trafficNode && w->redLight && (!w->junction || w->junction.get() != preNode.get()))
            StartCoroutine(DoAction(w));
        // Must follow the junction check above, which needs preNode to be the node the agent came
        // from; FindNewNode overwrites it.
        curNode = FindNewNode();
        newNode = nullptr;
    }
    if (anim) anim->Play(speed <= 0.05f ? Action : speed > runSpeed ? Run : Walk);
}

void CarAI::OnTriggerEnter(Collider& other) {
    if (IsPlayerSide(other)) playerCloseToCar = true;
}

// A vehicle of several colliders leaves piece by piece: while any of it is
// still inside, the agent keeps waiting.
void CarAI::OnTriggerStay(Collider& other) {
    if (IsPlayerSide(other)) playerCloseToCar = true;
}

// One collider leaving clears the flag even if others are inside; OnTriggerStay sets it again, and
// the half second in Step bridges the gap.
void CarAI::OnTriggerExit(Collider& other) {
    if (IsPlayerSide(other)) playerCloseToCar = false;
}

}  // namespace th
