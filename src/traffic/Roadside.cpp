/*
 * Steps crossing lights, a gate barrier and an agent optimiser along with coroutines. The lights
 * go round a four-part cycle and write each approach's redLight flag together with its lamp
 * materials. The barrier turns trigger events of the player's vehicle into one swing at a time.
 * The optimiser keeps a cached list of agents and, at an interval, sets how often each active one
 * steps and whether it is drawn.
 */
#include "traffic/Roadside.hpp"

#include "core/SceneLinks.hpp"
#include "engine/render/Render.hpp"
#include "traffic/CarAI.hpp"
#include "traffic/WalkCycle.hpp"
#include "traffic/Waypoint.hpp"

namespace th {

TH_REGISTER(TrafficLights)
TH_REGISTER(OpenCloseBarrier)
TH_REGISTER(CarOptimizer)

// ---- traffic lights ----

void TrafficLights::Start() {
    Apply();
    StartCoroutine(Cycle());
}

void TrafficLights::Show(Waypoint* node, bool red) {
    if (!node) return;
    // Set before the lamps are looked up, so a node without a light object still gets its flag.
    node->redLight = red;
    GameObject* light = node->trafficLight.get();
    if (!light) return;
    auto paint = [](Transform* lamp, const std::shared_ptr<Material>& m) {
        if (!lamp || !m) return;
        if (auto* r = lamp->gameObject()->GetComponent<MeshRenderer>()) r->materials = {m};
    };
    paint(light->transform()->Find("Red"), red ? redOn : redOff);
    paint(light->transform()->Find("Green"), red ? greenOff : greenOn);
}

void TrafficLights::Apply() {
    // In phases 1 and 3 both tests hold and both roads show red; phase 0 frees only A, phase 2
    // only B.
    for (auto& n : phaseA) Show(n.get(), phase != 0);
    for (auto& n : phaseB) Show(n.get(), phase != 2);
}

Coroutine TrafficLights::Cycle() {
    for (;;) {
        // Even phases are the green ones, so with the defaults a round lasts 12 + 2 + 12 + 2 = 28
        // s.
        co_await WaitForSeconds(phase % 2 == 0 ? greenTime : clearTime);
        phase = (phase + 1) % 4;
        Apply();
    }
}

// ---- barrier ----

void OpenCloseBarrier::Move(bool open) {
    // OnTriggerStay asks repeatedly; without this test each call would restart the swing.
    if (open == open_) return;
    open_ = open;
    // A swing still under way must end first, or two coroutines would pull `angle` opposite ways.
    if (routine_) StopCoroutine(routine_);
    routine_ = {};
    if (!gameObject()->activeInHierarchy()) {  // switched off as a vehicle stood in it
        angle = open ? openAngle : 0;
        if (arm) arm->setLocalRotation(Quaternion::Euler(0, 0, angle));
        return;
    }
    routine_ = StartCoroutine(Swing(open ? openAngle : 0));
}

Coroutine OpenCloseBarrier::Swing(float to) {
    // MoveTowards lands exactly on `to`, so the float comparison ends the loop. With the defaults
    // a full swing takes 80 / 70, about 1.14 s.
    while (angle != to) {
        angle = Mathf::MoveTowards(angle, to, swingSpeed * Time::deltaTime());
        if (arm) arm->setLocalRotation(Quaternion::Euler(0, 0, angle));
        co_await NextFrame{};
    }
}

void OpenCloseBarrier::OnTriggerEnter(Collider& other) {
    if (HasBodyTag(other, "Player")) Move(true);
}
void OpenCloseBarrier::OnTriggerStay(Collider& other) {
    if (HasBodyTag(other, "Player")) Move(true);
}
void OpenCloseBarrier::OnTriggerExit(Collider& other) {
    if (HasBodyTag(other, "Player")) Move(false);
}

// ---- optimiser ----

void CarOptimizer::Start() {
    Collect();
    StartCoroutine(Run());
}

void CarOptimizer::Collect() {
    agents_.clear();
    for (CarAI* ai : gameObject()->GetComponentsInChildren<CarAI>(true)) {
        Agent a;
        a.ai = ai;
        for (MeshRenderer* r : ai->gameObject()->GetComponentsInChildren<MeshRenderer>(true)) a.renderers.push_back(r);
        for (WalkCycle* w : ai->gameObject()->GetComponentsInChildren<WalkCycle>(true)) a.animators.push_back(w);
        agents_.push_back(std::move(a));
    }
    childCount_ = DescendantCount();
}

// Pools only grow: the objects two levels down tell when an agent joined.
size_t CarOptimizer::DescendantCount() const {
    size_t n = 0;
    for (Transform* c : transform()->children()) n += 1 + c->childCount();
    return n;
}

void CarOptimizer::Optimize() {
    if (!enabled()) return;
    if (DescendantCount() != childCount_) Collect();
    Camera* cam = Camera::main();
    if (!cam) return;
    const Vector3 eye = cam->transform()->position();
    for (Agent& a : agents_) {
        if (!a.ai || !a.ai->gameObject()->activeInHierarchy()) continue;
        float d = Vector3::Distance(a.ai->transform()->position(), eye);
        // With the defaults, an agent 100 away steps every 4th frame but is still drawn; at 300 it
        // is hidden too.
        a.ai->stepInterval = d > thinDistance ? farInterval : 1;
        bool hide = d > hideDistance;
        if (hide) {
            for (auto& r : a.renderers)
                if (r && r->enabled()) r->setEnabled(false);
        } else if (a.hidden) {
            for (auto& r : a.renderers)
                if (r) r->setEnabled(true);
        }
        for (auto& w : a.animators)
            if (w) w->setEnabled(!hide);
        a.hidden = hide;
    }
}

Coroutine CarOptimizer::Run() {
    for (;;) {
        Optimize();
        co_await WaitForSeconds(checkInterval);
    }
}

}  // namespace th
