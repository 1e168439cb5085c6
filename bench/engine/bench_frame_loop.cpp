// Cost of the frame loop itself: 2,000 objects, each with an Update.
#include <benchmark/benchmark.h>

#include "engine/loop/MonoBehaviour.hpp"
#include "engine/loop/World.hpp"

using namespace th;

namespace {
// Paired with Idle, which overrides no Update. Both go through the same runFrames, so the
// difference between their timings shows what calling Update on the objects costs.
class Ticker : public MonoBehaviour {
    TH_COMPONENT(Ticker, MonoBehaviour)
    float t = 0;
    void Update() override { t += 1.0f; }
};
TH_DESCRIBE(Ticker)
class Idle : public MonoBehaviour {
    TH_COMPONENT(Idle, MonoBehaviour)
};
TH_DESCRIBE(Idle)

template <class C>
void runFrames(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* g = GameObject::Create("Obj" + std::to_string(i));
        g->AddComponent<C>();
    }
    // One untimed frame first, so that any work the new objects need on their first frame stays
    // out of the measurement.
    w.Frame(1.0 / 60.0);
    for (auto _ : state) w.Frame(1.0 / 60.0);
    state.counters["objects"] = static_cast<double>(state.range(0));
}
}  // namespace

static void BM_FrameWithUpdates(benchmark::State& s) { runFrames<Ticker>(s); }
static void BM_FrameWithoutUpdates(benchmark::State& s) { runFrames<Idle>(s); }
BENCHMARK(BM_FrameWithUpdates)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutUpdates)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
