// Synthesising the game's sounds: the whole set (what `ninja sounds` and the
// reproduction test pay), and the slowest single sounds.
#include <benchmark/benchmark.h>

#include "soundgen/Analysis.hpp"
#include "soundgen/SoundSet.hpp"

using namespace th::sound;

static void BM_RenderWholeSet(benchmark::State& state) {
    size_t samples = 0;
    for (auto _ : state) {
        // Without this reset the counter would grow with the number of iterations instead of
        // giving the length of one set.
        samples = 0;
        for (const SoundDef& d : SoundSet()) samples += Render(d).size();
    }
    // Samples divided by the sample rate give seconds; the cast keeps the fraction.
    state.counters["seconds_of_audio"] = static_cast<double>(samples) / kRate;
}
BENCHMARK(BM_RenderWholeSet)->Unit(benchmark::kMillisecond);

static void BM_RenderOne(benchmark::State& state, const char* name) {
    // The lookup stays outside the timed loop. The name must be one that FindSound knows, because
    // the result is dereferenced without a check.
    const SoundDef* d = FindSound(name);
    for (auto _ : state) benchmark::DoNotOptimize(Render(*d).data());
}
BENCHMARK_CAPTURE(BM_RenderOne, ambient_forest, "ambient_forest")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderOne, engine_diesel_idle, "engine_diesel_idle")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderOne, win, "win")->Unit(benchmark::kMillisecond);

static void BM_MeasureEngineLoop(benchmark::State& state) {
    // The signal is synthesised once beforehand, so the loop times the two measurements and not
    // the rendering.
    const Signal x = Synthesize(*FindSound("engine_diesel_idle"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Measure(x, kRate).centroidHz);
        benchmark::DoNotOptimize(PeriodicityHz(x, kRate, 15, 400));
    }
}
BENCHMARK(BM_MeasureEngineLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
