// The pressable ground with the logging truck driving through the mud on the
// pass road: the deformation's own work each frame (every deformable's
// frame step and the ruts' pull), and the whole headless frame along the
// same drive with the ground pressed and with it left alone, whose
// difference also holds the colliders taking the changed ground.
#include <benchmark/benchmark.h>

#include "FrameTimes.hpp"
#include "app/GameStartup.hpp"
#include "core/GameManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/World.hpp"
#include "support/game/GameViews.hpp"
#include "world/Deformable.hpp"

using namespace th;

namespace {

constexpr int kFrames = 420;  // seven seconds: into the mud, through it and out

// The game scene in free ride, the truck 25 m short of the mud, facing along the road.
std::unique_ptr<World> openScene(bool press) {
    auto w = std::make_unique<World>(WorldOptions{true, 1});
    test::FreeRidePlayer("th-bench-world");
    w->LoadSceneNow("game");
    if (!press)
        for (Deformable* d : FindObjectsOfType<Deformable>(true)) d->setEnabled(false);
    for (int i = 0; i < 90; ++i) w->Frame(1.0 / 60.0);  // past the start routine
    Console::Execute("teleport 3.8 19 74.5 12");
    for (int i = 0; i < 30; ++i) w->Frame(1.0 / 60.0);
    return w;
}

void report(benchmark::State& state, const std::vector<double>& ms, const char* prefix = "") {
    state.counters[std::string(prefix) + "median_ms"] = bench::Percentile(ms, 0.5);
    state.counters[std::string(prefix) + "p99_ms"] = bench::Percentile(ms, 0.99);
}

}  // namespace

// The deformables' work alone: the world runs them switched off and the
// benchmark runs their frame and physics steps by hand, timed.
static void BM_DeformationWork(benchmark::State& state) {
    auto w = openScene(true);
    std::vector<Deformable*> all = FindObjectsOfType<Deformable>(true);
    for (Deformable* d : all) d->setEnabled(false);
    Input::SetVirtualAxis("Vertical", 0.6f);
    std::vector<double> work;
    int pressed = 0;
    for (auto _ : state) {
        w->Frame(1.0 / 60.0);
        auto start = std::chrono::steady_clock::now();
        for (Deformable* d : all)
            if (d->gameObject()->activeInHierarchy()) {
                d->Update();
                d->FixedUpdate();
            }
        work.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Input::SetVirtualAxis("Vertical", 0);
    for (Deformable* d : all) pressed += d->colliderRefreshes;
    std::sort(work.begin(), work.end());
    report(state, work);
    state.counters["collider_refreshes"] = pressed;
}

static void BM_FrameThroughTheMud(benchmark::State& state) {
    auto w = openScene(state.range(0) != 0);
    Input::SetVirtualAxis("Vertical", 0.6f);
    std::vector<double> ms = bench::TimeEach(state, [&] { w->Frame(1.0 / 60.0); });
    Input::SetVirtualAxis("Vertical", 0);
    report(state, ms);
}

BENCHMARK(BM_DeformationWork)->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_FrameThroughTheMud)->ArgName("pressed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

int main(int argc, char** argv) {
    th::StartGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
