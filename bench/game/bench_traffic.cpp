// Traffic and pedestrians in the game scene, headless: the frame with no
// agent, with the shipped pool (8 cars and 12 walkers) and with two and four
// times as many, so the cost per agent and its growth can be read off.
// The player's truck stands in the base yard; the agents are put on the roads
// and footpaths round it and move on their own.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "FrameTimes.hpp"
#include "app/GameStartup.hpp"
#include "core/GameManager.hpp"
#include "core/ObjectPool.hpp"
#include "engine/loop/World.hpp"
#include "engine/physics/Physics.hpp"
#include "support/game/GameViews.hpp"
#include "traffic/BotController.hpp"
#include "traffic/CarAI.hpp"
#include "traffic/TrafficManager.hpp"
#include "traffic/Waypoint.hpp"

using namespace th;

namespace {

// Nodes from 30 to 140 m from `p` with two links, nearest first.
std::vector<GameObject*> NodesAround(Vector3 p, const std::string& prefix) {
    std::vector<std::pair<float, GameObject*>> found;
    for (GameObject* n : GameObject::FindGameObjectsWithTag("Node")) {
        if (n->name().rfind(prefix, 0) != 0) continue;
        float d = Vector3::Distance(n->transform()->position(), p);
        auto* w = n->GetComponent<Waypoint>();
        if (d > 30 && d < 140 && w && w->Links().size() >= 2) found.push_back({d, n});
    }
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<GameObject*> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

void Traffic(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0)), walkers = static_cast<int>(state.range(1));
    World w(WorldOptions{true, 1});
    test::FreeRidePlayer("th-bench-traffic");
    w.LoadSceneNow("game");
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);
    TrafficManager* m = TrafficManager::instance.get();
    BotController* bots = BotController::Instance.get();
    if (!m || !bots || !GameManager::instance) {
        state.SkipWithError("no traffic in the game scene");
        return;
    }
    // The scene's own spawning stops; the agents below are all there is.
    m->ClearTraffic();
    m->lastSP.clear();
    m->trafficCollider->radius = 2000;
    bots->StopAllCoroutines();
    bots->Clear();
    if (cars == 0 && walkers == 0) {
        m->setEnabled(false);
        bots->setEnabled(false);
    }
    const Vector3 player = GameManager::instance->playerTransform->position();
    std::vector<GameObject*> roads = NodesAround(player, "Node "), paths = NodesAround(player, "Path base");
    while (static_cast<int>(m->carPool.size()) < cars) {
        GameObject* copy = Instantiate(m->carPool[m->carPool.size() % 8].get(), m->transform());
        m->carPool.push_back(copy);
    }
    for (int i = 0; i < cars && !roads.empty(); ++i) {
        GameObject* at = roads[i % roads.size()];
        GameObject* car = m->carPool[i].get();
        car->transform()->setPosition(at->transform()->position() + Vector3(0, 0, 0.01f * i));
        CarAI* ai = car->GetComponent<CarAI>();
        ai->preNode = at;
        ai->curNode = at->GetComponent<Waypoint>()->Links()[i % 2];
        car->SetActive(true);
        ai->UpdateSpeeds(true);
    }
    static const char* keys[] = {"Worker", "Mechanic"};
    for (int i = 0; i < walkers && !paths.empty(); ++i) {
        GameObject* walker = bots->pull->Pop(keys[i % 2]);
        walker->transform()->setPosition(paths[i % paths.size()]->transform()->position());
        walker->GetComponent<CarAI>()->Init();
    }
    for (int i = 0; i < 120; ++i) w.Frame(1.0 / 60.0);
    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(1.0 / 60.0); });
    int carsLeft = 0, walkersLeft = 0;
    for (CarAI* ai : FindObjectsOfType<CarAI>())
        if (ai->gameObject()->activeInHierarchy()) ++(ai->gameObject()->CompareTag("TrafficCar") ? carsLeft : walkersLeft);
    state.counters["agents"] = cars + walkers;
    state.counters["cars_at_end"] = carsLeft;
    state.counters["walkers_at_end"] = walkersLeft;
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["p99_ms"] = bench::Percentile(ms, 0.99);
}

}  // namespace

// cars, walkers: none; the shipped pool; twice; four times.
BENCHMARK(Traffic)->Args({0, 0})->Args({8, 12})->Args({16, 24})->Args({32, 48})
    ->Unit(benchmark::kMillisecond)->Iterations(900);

int main(int argc, char** argv) {
    th::StartGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
