// Building a frame of the demo scene (terrain, 5,000 trees, the truck, sky,
// fog, shadows, rope, text, smoke, an image effect) at 1280x720 offscreen.
// "Cpu" times the frame on the CPU with the GPU's work kept out of the
// timing (it is finished outside the timed region); "WithGpu" includes it.
#include <benchmark/benchmark.h>

#include "engine/loop/World.hpp"
#include "engine/render/RenderSystem.hpp"

using namespace th;

namespace {
template <bool kWithGpu>
void demoFrame(benchmark::State& state) {
    World w(WorldOptions{false, 1});
    std::string error;
    RenderSystem* r = InstallOffscreenRenderer(w, 1280, 720, error);
    if (!r) {
        state.SkipWithError(error.c_str());
        return;
    }
    w.LoadSceneNow("demo");
    for (int i = 0; i < 10; ++i) w.Frame(1.0 / 60.0);  // shaders compiled, meshes uploaded
    r->WaitForGpu();
    for (auto _ : state) {
        w.Frame(1.0 / 60.0);
        if (kWithGpu) {
            r->WaitForGpu();
        } else {
            state.PauseTiming();
            r->WaitForGpu();
            state.ResumeTiming();
        }
    }
    state.counters["draw_calls"] = r->lastDrawCalls();
    state.counters["tree_draw_calls"] = r->lastTreeDrawCalls();
    state.counters["trees_drawn"] = r->lastTreesDrawn();
}
}  // namespace

static void BM_DemoFrameCpu(benchmark::State& s) { demoFrame<false>(s); }
static void BM_DemoFrameWithGpu(benchmark::State& s) { demoFrame<true>(s); }
BENCHMARK(BM_DemoFrameCpu)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_DemoFrameWithGpu)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK_MAIN();
