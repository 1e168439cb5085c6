// Generating the forest map: the whole of it (what `ninja map` and the
// reproduction test pay), and its slowest stages.
#include <benchmark/benchmark.h>

#include "mapgen/Design.hpp"
#include "mapgen/Landform.hpp"
#include "mapgen/MapGen.hpp"
#include "mapgen/Roads.hpp"

using namespace th::mapgen;

static void BM_BuildForestMap(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        // The count starts again at zero in each iteration, so the counter gives the size of one
        // map in units of 1e6 bytes, however often the loop ran.
        bytes = 0;
        for (const auto& [path, data] : BuildForestMap().files) bytes += data.size();
    }
    state.counters["MB_written"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_BuildForestMap)->Unit(benchmark::kMillisecond);

static void BM_Landform(benchmark::State& state) {
    const MapDesign d = ForestMapDesign();
    for (auto _ : state) benchmark::DoNotOptimize(BuildLandform(d, 513).v.data());
}
BENCHMARK(BM_Landform)->Unit(benchmark::kMillisecond);

static void BM_LayAndCarveRoads(benchmark::State& state) {
    const MapDesign d = ForestMapDesign();
    // The landform and the yard levels are prepared outside the timed loop, so the figure covers
    // laying and carving only.
    Grid ground = BuildLandform(d, 513);
    std::vector<float> levels = LevelYards(d, ground);
    for (auto _ : state) {
        // Carving changes the grid it is given, so a fresh copy is taken per iteration; the copy's
        // cost is part of the time.
        Grid g = ground;
        RoadNetwork net = LayRoads(d, g, levels);
        CarveRoads(net, g);
        benchmark::DoNotOptimize(g.v.data());
    }
}
BENCHMARK(BM_LayAndCarveRoads)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
