/*
 * Recycles a fixed pool of cars around the player. A zone the player enters passes its spawn
 * points to AddCar, which remembers them and tries to place a car at once; from then on Update
 * keeps drawing from the remembered points whenever the timer has run out and the pool has an
 * inactive car. Update also switches off cars that are too far away, which is what frees them for
 * SpawnCar. Wheel rotators run on their own and take their pace from wheel colliders or from an
 * agent's speed.
 */
#include "traffic/TrafficManager.hpp"

#include <algorithm>

#include "core/GameManager.hpp"
#include "engine/loop/Console.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Render.hpp"
#include "engine/vehicle/Vehicle.hpp"
#include "traffic/CarAI.hpp"
#include "traffic/Waypoint.hpp"

namespace th {

TH_REGISTER(TrafficManager)
TH_REGISTER(TrafficZone)
TH_REGISTER(CarWheelRotator)

Ref<TrafficManager> TrafficManager::instance;

namespace {
// For scenarios: whether a drive shared the roads with anyone.
const bool registered = [] {
    // The enclosing lambda runs once, during static initialisation, when no manager exists yet. So
    // each value looks up `instance` when it is asked for, and reads 0 without one.
    Console::RegisterValue("traffic", [] {
        TrafficManager* m = TrafficManager::instance.get();
        return Value(m ? m->placedCount : 0);
    });
    Console::RegisterValue("trafficNear", [] {
        TrafficManager* m = TrafficManager::instance.get();
        return Value(m ? m->nearCount : 0);
    });
    return true;
}();
}  // namespace

void TrafficManager::Awake() { instance = this; }

void TrafficManager::Start() {
    if (!player && GameManager::instance) player = GameManager::instance->playerTransform;
}

float TrafficManager::trafficRange() const { return trafficCollider ? trafficCollider->radius : 150; }

int TrafficManager::CountActive() const {
    int n = 0;
    for (auto& c : carPool)
        if (c && c->activeSelf()) ++n;
    return n;
}

void TrafficManager::Update() {
    _spawnTimer -= Time::deltaTime();
    activeCount = CountActive();
    if (activeCount < static_cast<int>(carPool.size()) && !lastSP.empty() && _spawnTimer < 0)
        SpawnCar(lastSP[Random::Range(0, static_cast<int>(lastSP.size()))].get());
    if (!player) return;
    const Vector3 p = player->position();
    // Height is checked before nearness, so a car on a road 12 above the player is switched off
    // and not counted as near.
    for (auto& c : carPool)
        if (c && c->activeSelf() && std::fabs(c->transform()->position().y - p.y) > kHeightLimit) c->SetActive(false);
    for (auto& c : carPool) {
        const GameObject* car = c.get();
        if (!car || !car->activeSelf() || Vector3::Distance(car->transform()->position(), p) > kNearDistance) continue;
        // A car counts once per placement, however long it stays near; SpawnCar takes it off this
        // list so that its next placement can count again.
        if (std::find(near_.begin(), near_.end(), car) != near_.end()) continue;
        near_.push_back(car);
        ++nearCount;
    }
    activeCount = CountActive();
    if (activeCount > 0) {
        // The margin keeps cars at the edge from being dropped early: a range of 150 gives a limit
        // of 180, and 250 gives 300.
        const float limit = 1.2f * trafficRange();
        for (auto& c : carPool)
            if (c && c->activeSelf() && Vector3::Distance(c->transform()->position(), p) > limit) c->SetActive(false);
    }
    activeCount = CountActive();
}

void TrafficManager::SpawnCar(Transform* tr) {
    if (!tr || !player) return;
    // The timer makes a burst of AddCar calls place one car at most while spawnTime is positive:
    // the first success rearms it, and the later points are only remembered.
    if (CountActive() >= static_cast<int>(carPool.size()) || _spawnTimer > 0) return;
    // Refusing here leaves the timer as it is, so Update can try another random point on the next
    // frame.
    if (Vector3::Distance(tr->position(), player->position()) < kMinSpawnDistance) return;
    GameObject* car = nullptr;
    for (auto& c : carPool)
        if (c && !c->activeSelf()) {
            car = c.get();
            break;
        }
    if (!car) return;
    car->transform()->setPosition(tr->position() + Vector3::up * 2);
    car->transform()->setRotation(tr->rotation());
    CarAI* ai = car->GetComponent<CarAI>();
    Waypoint* node = tr->gameObject()->GetComponent<Waypoint>();
    // The route is set while the car is still inactive. It heads for the first link of the spawn
    // node, with the spawn point as the node it came from; without a node or links, curNode is
    // null.
    if (ai) {
        ai->curNode = node && !node->possibleNodes.empty() ? node->possibleNodes[0].get() : nullptr;
        ai->preNode = tr->gameObject();
    }
    // Must come before SetActive, or the car would be seen popping up at the spawn point.
    HideCar(car);
    near_.erase(std::remove(near_.begin(), near_.end(), car), near_.end());
    ++placedCount;
    car->SetActive(true);
    StartCoroutine(UnhideCar(car));
    if (ai) ai->UpdateSpeeds(inCity);
    _spawnTimer = spawnTime;
    activeCount = CountActive();
}

void TrafficManager::AddCar(Transform* tr) {
    if (!tr) return;
    lastSP.push_back(tr);
    // Only the last 9 points are kept. Repeats are not filtered out, so a point handed over twice
    // is twice as likely to be drawn.
    if (lastSP.size() > kSpawnPointsKept) lastSP.erase(lastSP.begin());
    SpawnCar(tr);
}

// Picks the nearest remembered point between 40 and 10000 from the player, but not the one
// returned last time. If none fits, the manager's own transform is returned and becomes the last
// one, so with a single fitting point the calls alternate between the two.
Transform* TrafficManager::FindClosestSP() {
    Transform* best = nullptr;
    float bestD = 0;
    if (player)
        for (auto& sp : lastSP) {
            if (!sp || sp.get() == _lastSP.get()) continue;
            float d = Vector3::Distance(sp->position(), player->position());
            if (d <= 40 || d >= 10000) continue;
            if (!best || d < bestD) {
                best = sp.get();
                bestD = d;
            }
        }
    if (!best) best = transform();
    _lastSP = best;
    return best;
}

void TrafficManager::ClearTraffic() {
    // The remembered points and the timer are left alone, so Update starts filling the roads
    // again.
    for (auto& c : carPool)
        if (c) c->SetActive(false);
    activeCount = 0;
}

void TrafficManager::RemoveCar(GameObject* car) {
    if (car) car->SetActive(false);
    activeCount = CountActive();
}

void TrafficManager::UpdateSpeeds(bool inCityNow) {
    inCity = inCityNow;
    for (auto& c : carPool)
        if (c)
            if (CarAI* ai = c->GetComponent<CarAI>()) ai->UpdateSpeeds(inCityNow);
    if (trafficCollider) trafficCollider->radius = inCityNow ? 150.f : 250.f;
}

void TrafficManager::HideCar(GameObject* car) {
    for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>(true)) r->setEnabled(false);
}

Coroutine TrafficManager::UnhideCar(Ref<GameObject> car) {
    // Ten waits of 0.15 s make 1.5 s. The car may be destroyed meanwhile, hence the test after the
    // loop.
    for (int i = 0; i < 10; ++i) co_await WaitForSeconds(0.15f);
    if (!car) co_return;
    for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>(true)) r->setEnabled(true);
}

void TrafficManager::singleton() {
    if (instance && instance.get() != this) {
        DestroyImmediate(gameObject());
        return;
    }
    instance = this;
}

bool TrafficZone::IsPlayer(const Collider& c) const {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->playerTransform) return false;
    // A collider on a child object counts through its attached body; one without a body is judged
    // by its own object.
    Rigidbody* body = c.attachedRigidbody();
    GameObject* who = body ? body->gameObject() : c.gameObject();
    return who->transform() == gm->playerTransform.get();
}

// A vehicle comes in collider by collider: the zone hands over once, as the first one enters.
void TrafficZone::OnTriggerEnter(Collider& other) {
    // The count goes up only for the player's colliders, thanks to the short circuit. With three
    // colliders entering it reaches 3, and only the first gets past this line.
    if (!IsPlayer(other) || inside_++ > 0) return;
    TrafficManager* m = TrafficManager::instance.get();
    if (!m) return;
    for (auto& sp : spawnPoints) m->AddCar(sp.get());
    // Comes after AddCar, so a car just placed at the previous speeds is switched to this zone's
    // along with the rest of the pool.
    m->UpdateSpeeds(inCity);
}

void TrafficZone::OnTriggerExit(Collider& other) {
    if (IsPlayer(other) && inside_ > 0) --inside_;
}

void CarWheelRotator::Start() {
    wheels_.clear();
    for (size_t i = 0; i < WheelsWithoutSteer.size(); ++i) {
        // Wheels and colliders are paired by index; a wheel beyond the end of the collider list
        // gets an empty one and rolls with the agent.
        Ref<WheelCollider> c = i < wheelColliders.size() ? wheelColliders[i] : Ref<WheelCollider>();
        wheels_.push_back({WheelsWithoutSteer[i], c});
        if (c) Debug::Log(c->gameObject()->name());
    }
    if (GameManager::instance && GameManager::instance->playerTransform)
        playerCarController_ = GameManager::instance->playerTransform->GetComponent<VehicleController>();
}

void CarWheelRotator::Update() {
    // Far from the camera the wheels turn as often as their car steps.
    pending_ += Time::deltaTime();
    // Time of skipped frames stays in pending_, so the next turn covers all of it and the wheels
    // keep their average pace.
    if (agent && agent->stepInterval > 1 && ++frame_ % agent->stepInterval != 0) return;
    const float dt = pending_;
    pending_ = 0;
    // Speed over radius is radians a second, turned into degrees: 1.3 / 0.35 is about 3.71, or 213
    // degrees a second.
    const float rolled = agent && wheelRadius > 0 ? agent->speed / wheelRadius * 57.29578f * dt : 0;
    for (auto& [wheel, col] : wheels_) {
        if (!wheel) continue;
        float deg = col ? col->rpm() / 60.f * 360.f * dt : rolled;
        if (deg != 0) wheel->Rotate(Vector3::right, deg, Space::Self);
    }
}

}  // namespace th
