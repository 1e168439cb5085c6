// Cost of the game's vehicle behaviours: one frame of one physics step with
// the nine vehicle prefabs driving in the rain through mud on the demo
// terrain, with the package's own behaviours (0) and the game's (1): grip,
// sinking wheels, the mud spray, the righting check and the trailer rule.
#include <benchmark/benchmark.h>

#include <vector>

#include "FrameTimes.hpp"
#include "app/GameStartup.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/app/Application.hpp"
#include "engine/app/PlayerPrefs.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/SceneLoader.hpp"
#include "engine/loop/World.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/scene/Terrain.hpp"
#include "engine/vehicle/Vehicle.hpp"
#include "vehicles/VehicleGameHooks.hpp"
#include "core/CarView.hpp"

using namespace th;

namespace {
const char* const kPrefabs[] = {"logging_truck", "timber_harvester", "tow_truck", "kirovets", "uaz",
                                "kraz", "fuel_truck", "logging_tractor", "maz_logging_truck"};
}  // namespace

static void BM_NineVehiclesInMud(benchmark::State& state) {
    bool game = state.range(0) != 0;
    World w(WorldOptions{true, 7});
    Application::SetPersistentDataPath("/tmp/th-bench-driving");
    Application::SetConfigPath("/tmp/th-bench-driving");
    PlayerData::ResetClassState();
    Time::setTimeScale(1);
    auto* pd = GameObject::Create("PlayerData")->AddComponent<PlayerData>();
    pd->playerCars[0]->current = true;
    PlayerData::SetGameRegime(GameRegime::Free);

    GameObject* ground = GameObject::Create("Terrain");
    auto data = TerrainData::Load("terrain/demo.json");
    ground->transform()->setPosition({-200, -6, -200});
    ground->AddComponent<TerrainCollider>()->terrainData = data;
    std::vector<CarView*> cars;
    for (int i = 0; i < 9; ++i) {
        GameObject* v = InstantiatePrefab(std::string("game/vehicles/") + kPrefabs[i]);
        float x = -100 + 22.0f * static_cast<float>(i), z = -60;
        float y = data->GetInterpolatedHeight((x + 200) / 400, (z + 200) / 400) - 6;
        v->transform()->setPosition({x, y + 0.3f, z});
        cars.push_back(v->GetComponent<CarView>());
    }
    // The player drives the first; the others drive too (the manager parks only those it lists).
    GameObject* g = GameObject::Create("GameManager");
    g->SetActive(false);
    auto* gm = g->AddComponent<GameManager>();
    gm->cars.push_back(cars[0]);
    g->SetActive(true);
    gm->rain = true;
    if (game) InstallVehicleGameHooks();
    else VehicleHooks::Clear();

    for (int i = 0; i < 60; ++i) w.Frame(0.02);  // settle on the springs; the level starts
    gm->inDirt = true;
    Input::SetVirtualAxis("Vertical", 0.8f);
    Input::SetVirtualAxis("Horizontal", 0.4f);
    for (int i = 0; i < 100; ++i) w.Frame(0.02);  // under way

    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(0.02); });
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["p90_ms"] = bench::Percentile(ms, 0.9);
    InstallVehicleGameHooks();
}
BENCHMARK(BM_NineVehiclesInMud)->Arg(0)->Arg(1)->Iterations(500)->Unit(benchmark::kMillisecond);

// The game installed, as its binary starts.
int main(int argc, char** argv) {
    th::StartGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
