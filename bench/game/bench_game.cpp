// The whole game scene in free ride with the logging truck driving: the cost
// of a frame headless (logic and physics), also with the truck loaded, the
// scene's load time, the peak memory, and the draw calls of a frame rendered
// offscreen.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "FrameTimes.hpp"
#include "app/GameStartup.hpp"
#include "core/PlayerData.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "engine/loop/World.hpp"
#include "engine/render/RenderSystem.hpp"
#include "support/game/GameViews.hpp"

using namespace th;

namespace {
double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}
}  // namespace

static void BM_GameSceneLoad(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    test::FreeRidePlayer("th-bench-game");
    for (auto _ : state) w.LoadSceneNow("game");
    state.counters["objects"] = static_cast<double>(w.activeScene().objectCount());
}

static void BM_GameFrameHeadless(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    test::FreeRidePlayer("th-bench-game");
    w.LoadSceneNow("game");
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);  // past the start routine
    Input::SetVirtualAxis("Vertical", 1);
    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(1.0 / 60.0); });
    Input::SetVirtualAxis("Vertical", 0);
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["p99_ms"] = bench::Percentile(ms, 0.99);
    state.counters["peak_MB"] = peakMegabytes();
}

// The same with the truck's load on its bed, the logs bodies riding it, and
// every pile's logs bodies too.
static void BM_GameFrameLoadedTruck(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    test::FreeRidePlayer("th-bench-game");
    w.LoadSceneNow("game");
    if (GameObject* load = GameObject::Find("/Vehicles/PlayerLoggingTruck/Logs")) load->SetActive(true);
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);
    Input::SetVirtualAxis("Vertical", 1);
    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(1.0 / 60.0); });
    Input::SetVirtualAxis("Vertical", 0);
    w.CollectSystemStats();
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["p99_ms"] = bench::Percentile(ms, 0.99);
    state.counters["bodies"] = w.stats.counters["bodies"];
    state.counters["awake"] = w.stats.counters["awakeBodies"];
}

// Mission 2's harvester at its landing with its crane out: slewing and
// folding its stick on the crane's own inputs while the frame is timed.
static void BM_HarvesterCraneFrameHeadless(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    test::FreeRidePlayer("th-bench-game");
    PlayerData::SetGameRegime(GameRegime::Missions);
    PlayerData::missionLevel = 2;
    w.LoadSceneNow("game");
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);
    Console::Execute("call /HUD/Driving/CraneSwitch CraneControls.EnterCraneMode");
    w.Frame(1.0 / 60.0);
    int frame = 0;
    std::vector<double> ms = bench::TimeEach(state, [&] {
        // Back and forth every two seconds, so that every joint keeps moving.
        float way = (frame++ / 120) % 2 ? -1.0f : 1.0f;
        Input::SetVirtualAxis("RotationStickHor2", way);
        Input::SetVirtualAxis("Lever2", way);
        w.Frame(1.0 / 60.0);
    });
    Input::SetVirtualAxis("RotationStickHor2", 0);
    Input::SetVirtualAxis("Lever2", 0);
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["p99_ms"] = bench::Percentile(ms, 0.99);
}

static void BM_GameFrameRendered(benchmark::State& state) {
    World w(WorldOptions{false, 1});
    std::string error;
    RenderSystem* r = InstallOffscreenRenderer(w, 1280, 720, error);
    if (!r) {
        state.SkipWithError(error.c_str());
        return;
    }
    test::FreeRidePlayer("th-bench-game");
    w.LoadSceneNow("game");
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);
    r->WaitForGpu();
    for (auto _ : state) {
        w.Frame(1.0 / 60.0);
        r->WaitForGpu();
    }
    state.counters["draw_calls"] = r->lastDrawCalls();
    state.counters["peak_MB"] = peakMegabytes();
}

BENCHMARK(BM_GameSceneLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GameFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameFrameLoadedTruck)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_HarvesterCraneFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameFrameRendered)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
// The game installed, as its binary starts.
int main(int argc, char** argv) {
    th::StartGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
