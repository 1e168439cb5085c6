// The fog of war in the game scene: one update of the player's unit (its
// circle with sight against the buildings, and the texture upload) at 128 and
// 256 cells a side; the headless frame with the fog and its units on and off;
// the rendered frame at 1280 x 720 with the fog's image effect on and off,
// with the minimap, and with the map screen open; and the map's picture.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "FrameTimes.hpp"
#include "app/GameStartup.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/loop/World.hpp"
#include "engine/render/RenderSystem.hpp"
#include "map/FogOfWar.hpp"
#include "map/FogOfWarUnit.hpp"
#include "map/MapView.hpp"
#include "support/game/GameViews.hpp"

using namespace th;

namespace {
void StartFreeRide(World& w) {
    test::FreeRidePlayer("th-bench-fog");
    w.LoadSceneNow("game");
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);  // past the start routine
}
// The game drawn offscreen at 1280 x 720, in free ride; null (the benchmark skipped) without a GPU context.
RenderSystem* RenderedFreeRide(World& w, benchmark::State& state) {
    std::string error;
    RenderSystem* r = InstallOffscreenRenderer(w, 1280, 720, error);
    if (!r) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    StartFreeRide(w);
    return r;
}
FogOfWarUnit* PlayersUnit() {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->playerTransform ? gm->playerTransform->GetComponent<FogOfWarUnit>() : nullptr;
}
void SetFogOn(bool on) {
    FogOfWarUnit* driven = PlayersUnit();
    for (FogOfWarUnit* u : FindObjectsOfType<FogOfWarUnit>(true)) u->setEnabled(on && u == driven);
    if (DrivenVehicleFog* d = FindObjectOfType<DrivenVehicleFog>()) d->setEnabled(on);
    if (FogOfWar* fog = FogOfWar::current.get()) fog->setEnabled(on);
}
}  // namespace

// One unit's unfog and one upload: what the fog does every 0.1 s for the player.
static void BM_FogUpdate(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    StartFreeRide(w);
    FogOfWar* fog = FogOfWar::current.get();
    FogOfWarUnit* unit = PlayersUnit();
    if (!fog || !unit) {
        state.SkipWithError("no fog or no player's unit");
        return;
    }
    PlayerData::fogOfWar.reset();
    fog->mapResolution = static_cast<int>(state.range(0));
    fog->Init();
    // At the base among the buildings, or at the foot of the pass among the hills.
    Vector3 at = state.range(1) == 0 ? unit->transform()->position() : Vector3(31.35f, 19.6f, 167.4f);
    std::vector<double> ms = bench::TimeEach(state, [&] {
        fog->Unfog(at, unit->radius, unit->lineOfSightMask);
        fog->UpdateTexture();
    });
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["cells"] = static_cast<double>(fog->mapResolution) * fog->mapResolution;
    state.counters["obstacles"] =
        static_cast<double>(Physics::OverlapSphere(at, unit->radius, unit->lineOfSightMask).size());
}

static void BM_GameFrameHeadlessFog(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    StartFreeRide(w);
    SetFogOn(state.range(0) != 0);
    Input::SetVirtualAxis("Vertical", 1);
    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(1.0 / 60.0); });
    Input::SetVirtualAxis("Vertical", 0);
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
}

// 0: no fog effect and no minimap; 1: the fog effect; 2: and the minimap; 3: the map screen open.
static void BM_GameFrameRenderedFog(benchmark::State& state) {
    World w(WorldOptions{false, 1});
    RenderSystem* r = RenderedFreeRide(w, state);
    if (!r) return;
    int mode = static_cast<int>(state.range(0));
    FogOfWar* fog = FogOfWar::current.get();
    if (fog) fog->setEnabled(mode >= 1);
    Minimap* mini = FindObjectOfType<Minimap>();
    if (mini) mini->setEnabled(mode >= 2);
    if (MapScreen* map = FindObjectOfType<MapScreen>(); map && mode == 3) map->Open();
    for (int i = 0; i < 10; ++i) w.Frame(1.0 / 60.0);
    r->WaitForGpu();
    std::vector<double> ms = bench::TimeEach(state, [&] {
        w.Frame(1.0 / 60.0);
        r->WaitForGpu();
    });
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["draw_calls"] = r->lastDrawCalls();
    // The image effects' share, with the GPU waited for between passes: the
    // fog pass (and the grade) of every camera drawn.
    r->SetPassTiming(true);
    std::vector<double> effects;
    for (int i = 0; i < 30; ++i) {
        w.Frame(1.0 / 60.0);
        double sum = 0;
        for (const RenderPassCost& p : r->lastPasses())
            if (p.name == "effects") sum += p.ms;
        effects.push_back(sum);
    }
    r->SetPassTiming(false);
    std::sort(effects.begin(), effects.end());
    state.counters["effects_ms"] = bench::Percentile(effects, 0.5);
}

// The one-off picture of the whole map the map cameras show (taken at the scene's first frame).
static void BM_MapPicture(benchmark::State& state) {
    World w(WorldOptions{false, 1});
    RenderSystem* r = RenderedFreeRide(w, state);
    if (!r) return;
    MapPicture* picture = FindObjectOfType<MapPicture>();
    if (!picture) {
        state.SkipWithError("no map picture");
        return;
    }
    r->WaitForGpu();
    std::vector<double> ms = bench::TimeEach(state, [&] {
        picture->Take();
        r->WaitForGpu();
    });
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
}

BENCHMARK(BM_MapPicture)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FogUpdate)->Args({128, 0})->Args({256, 0})->Args({128, 1})->Args({256, 1})->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_GameFrameHeadlessFog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameFrameRenderedFog)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

int main(int argc, char** argv) {
    th::StartGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
