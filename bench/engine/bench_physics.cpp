// Cost of one fixed step of the physics: logs (capsules) and ten four-wheeled
// 10-tonne trucks on a 257 x 257 terrain. The logs are dropped in a heap and
// are still landing and rolling while the steps are timed; the trucks drive.
// The second case adds the trunks of painted trees at the game map's density,
// round the heap's clearing, among which the trucks drive and into which they run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "FrameTimes.hpp"
#include "engine/loop/MonoBehaviour.hpp"
#include "engine/loop/World.hpp"
#include "engine/physics/Physics.hpp"

using namespace th;

namespace {
class Drive : public MonoBehaviour {
    TH_COMPONENT(Drive, MonoBehaviour)
    float phase = 0;
    void FixedUpdate() override {
        for (WheelCollider* w : GetComponentsInChildren<WheelCollider>()) {
            w->motorTorque = 3000;
            w->steerAngle = 25 * std::sin(Time::fixedTime() * 0.5f + phase);
        }
    }
};
TH_DESCRIBE(Drive)

std::shared_ptr<TerrainData> hills() {
    auto data = std::make_shared<TerrainData>();
    data->Allocate(257, {512, 40, 512});
    for (int z = 0; z < 257; ++z)
        for (int x = 0; x < 257; ++x)
            data->heights[z * 257 + x] = 0.3f * Mathf::PerlinNoise(x * 0.03f, z * 0.03f) + 0.05f * Mathf::PerlinNoise(x * 0.2f, z * 0.2f);
    return data;
}

float groundAt(const TerrainData& t, float x, float z) { return t.GetInterpolatedHeight((x + 256) / 512, (z + 256) / 512); }

void addTruck(const TerrainData& t, Vector3 at, float phase) {
    GameObject* g = GameObject::Create("Truck");
    g->transform()->setPosition({at.x, groundAt(t, at.x, at.z) + 1.5f, at.z});
    g->AddComponent<BoxCollider>()->size = {2.4f, 1, 7};
    g->AddComponent<Rigidbody>()->mass = 10000;
    for (Vector3 p : {Vector3(-1.2f, -0.5f, 2.8f), Vector3(1.2f, -0.5f, 2.8f), Vector3(-1.2f, -0.5f, -2.8f), Vector3(1.2f, -0.5f, -2.8f)}) {
        GameObject* wg = GameObject::Create("Wheel");
        wg->transform()->SetParent(g->transform(), false);
        wg->transform()->setLocalPosition(p);
        auto* wc = wg->AddComponent<WheelCollider>();
        wc->radius = 0.5f;
        wc->suspensionDistance = 0.4f;
        wc->suspensionSpring = {300000, 30000, 0.5f};
        wc->mass = 100;
    }
    g->AddComponent<Drive>()->phase = phase;
}

void addLog(const TerrainData& t, float x, float z, float lift, float yaw) {
    GameObject* g = GameObject::Create("Log");
    g->transform()->SetPositionAndRotation({x, groundAt(t, x, z) + lift, z}, Quaternion::Euler(0, yaw, 90));
    auto* c = g->AddComponent<CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 6;
    auto* rb = g->AddComponent<Rigidbody>();
    rb->mass = 300;
    rb->drag = 0.1f;
}
}  // namespace

// Trees all over the terrain, as many per square metre as on the game's map,
// but for a clearing round the log heap, as the map clears its forest landings.
void plantTrees(TerrainData& data, GameObject& terrain) {
    const int count = 18000 / 4;  // the map is four times this terrain
    data.treePrototypes = {{"tree:pine"}, {"tree:birch"}};
    std::vector<TreeInstance> trees;
    while (static_cast<int>(trees.size()) < count) {
        TreeInstance t;
        t.position = {Random::Range(0.0f, 1.0f), 0, Random::Range(0.0f, 1.0f)};
        if (Vector2((t.position.x - 0.5f) * 512, (t.position.z - 0.5f) * 512).magnitude() < 50) continue;
        t.position.y = data.GetInterpolatedHeight(t.position.x, t.position.z) / data.size.y;
        t.prototypeIndex = static_cast<int>(trees.size() % 2);
        t.widthScale = Random::Range(0.85f, 1.2f);
        t.heightScale = Random::Range(0.8f, 1.4f);
        trees.push_back(t);
    }
    data.SetTreeInstances(std::move(trees));
    GameObject* trunks = GameObject::Create("Tree Trunks");
    trunks->transform()->SetParent(terrain.transform(), false);
    trunks->AddComponent<TreeColliders>()->trunks = {{"tree:pine", 0.3f, 8}, {"tree:birch", 0.22f, 6}};
}

static void BM_PhysicsStep(benchmark::State& state) {
    World w(WorldOptions{true, 7});
    auto data = hills();
    GameObject* ground = GameObject::Create("Terrain");
    ground->transform()->setPosition({-256, 0, -256});
    ground->AddComponent<TerrainCollider>()->terrainData = data;
    bool forest = state.range(1) != 0;
    if (forest) plantTrees(*data, *ground);
    int logs = static_cast<int>(state.range(0));
    for (int i = 0; i < logs; ++i)
        addLog(*data, Random::Range(-40.0f, 40.0f), Random::Range(-40.0f, 40.0f), Random::Range(1.0f, 6.0f),
               Random::Range(0.0f, 360.0f));
    for (int i = 0; i < 10; ++i) addTruck(*data, {-150 + 30.0f * i, 0, 80.0f + 10 * (i % 3)}, static_cast<float>(i));
    for (int i = 0; i < 25; ++i) w.Frame(0.02);  // half a second: the heap is landing

    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(0.02); });  // one frame of one fixed step
    w.CollectSystemStats();
    state.counters["logs"] = logs;
    state.counters["trees"] = forest ? data->treeInstanceCount() : 0;
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["p90_ms"] = bench::Percentile(ms, 0.9);
    state.counters["awake_at_end"] = w.stats.counters["awakeBodies"];
}
BENCHMARK(BM_PhysicsStep)
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({300, 0})
    ->Args({400, 0})
    ->Args({300, 1})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
