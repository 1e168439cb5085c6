// Cost of one physics step with the nine vehicle prefabs driving on the demo
// terrain: their controllers, wheels, trailers and the physics step itself
// (one frame of one fixed step; the controllers' frame work runs on every
// second of these frames, as in the game).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FrameTimes.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/SceneLoader.hpp"
#include "engine/loop/World.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/scene/Terrain.hpp"
#include "engine/vehicle/Vehicle.hpp"

using namespace th;

namespace {
const char* const kPrefabs[] = {"timber_harvester", "logging_truck", "tow_truck", "kirovets", "uaz",
                                "kraz", "fuel_truck", "logging_tractor", "maz_logging_truck"};
}  // namespace

static void BM_NineVehiclesStep(benchmark::State& state) {
    World w(WorldOptions{true, 7});
    GameObject* ground = GameObject::Create("Terrain");
    auto data = TerrainData::Load("terrain/demo.json");
    ground->transform()->setPosition({-200, -6, -200});
    ground->AddComponent<TerrainCollider>()->terrainData = data;
    // Side by side across the demo's forest, each on the ground under it.
    for (int i = 0; i < 9; ++i) {
        GameObject* v = InstantiatePrefab(std::string("vehicles/") + kPrefabs[i]);
        float x = -100 + 22.0f * static_cast<float>(i), z = -60;
        float y = data->GetInterpolatedHeight((x + 200) / 400, (z + 200) / 400) - 6;
        v->transform()->setPosition({x, y + 0.3f, z});
    }
    for (int i = 0; i < 50; ++i) w.Frame(0.02);  // settle on the springs
    Input::SetVirtualAxis("Vertical", 0.8f);
    Input::SetVirtualAxis("Horizontal", 0.4f);
    for (int i = 0; i < 100; ++i) w.Frame(0.02);  // under way

    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(0.02); });
    float fastest = 0;
    for (auto* c : FindObjectsOfType<VehicleController>()) fastest = std::max(fastest, c->speed);
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["p90_ms"] = bench::Percentile(ms, 0.9);
    state.counters["fastest_kmh"] = fastest;
}
BENCHMARK(BM_NineVehiclesStep)->Iterations(500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
