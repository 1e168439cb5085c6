// The rendered frame of the game scene at fixed viewpoints (see GameViews.hpp),
// offscreen, at each quality preset at 1280x720 and at Medium at 640x360 and
// 1920x1080, and the menu scene at 1280x720. Each run reports the median and
// the 90th percentile of whole frames with the GPU waited for after each (as
// the renderer did before frames waited for the last one by themselves), the
// median of frames as the game runs them (the GPU finishing one frame while
// the next is built; one frame in flight at most), the processor
// time a frame took on all threads (llvmpipe's rasteriser threads included)
// and on the main thread alone, which the machine's load sways far less, the
// exact triangles and draw calls, and, from frames drawn with the GPU waited
// for between passes, what each pass took. A table of everything follows
// the benchmark's own output.
//
// The night runs take the game scene's own cycle to the night (its lamps lit,
// the night's view distances) with the truck's headlights on.
//
// TH_BENCH_SHOTS=DIR also writes a screenshot of every run into DIR.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "FrameTimes.hpp"
#include "app/GameStartup.hpp"
#include "core/CarView.hpp"
#include "core/GameManager.hpp"
#include "vehicles/HeadLights.hpp"
#include "world/DayNight.hpp"
#include "engine/loop/World.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/RenderSystem.hpp"
#include "support/game/GameViews.hpp"

using namespace th;

namespace {

constexpr int kTimedPassFrames = 5;

// Processor time so far, in ms: of the whole process, or of the calling thread.
double cpuMs(int who) {
    rusage u{};
    getrusage(who, &u);
    auto ms = [](timeval t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

struct Result {
    std::string name;
    double median = 0, p90 = 0, pipelined = 0, cpu = 0, mainThread = 0;
    int64_t triangles = 0;
    int drawCalls = 0, trees = 0;
    std::vector<RenderPassCost> passes;  // medians of each pass's time
};
std::vector<Result> g_results;

// One world at a time, kept while runs share its size and scene.
struct Session {
    std::unique_ptr<World> world;
    RenderSystem* renderer = nullptr;
    int width = 0, height = 0;
    std::string scene;
    int view = -1;
    bool night = false;

    bool Open(int w, int h, const std::string& sceneName, std::string& error) {
        if (world && w == width && h == height && sceneName == scene) return true;
        renderer = nullptr;
        world.reset();
        world = std::make_unique<World>(WorldOptions{false, 1});
        renderer = InstallOffscreenRenderer(*world, w, h, error);
        if (!renderer) {
            world.reset();
            return false;
        }
        width = w;
        height = h;
        scene = sceneName;
        view = -1;
        night = false;
        test::FreeRidePlayer("th-bench-views");
        world->LoadSceneNow(sceneName);
        Frames(90);  // past the start routine
        return true;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Frame(1.0 / 60.0);
            renderer->WaitForGpu();
        }
    }
    // The cycle runs on into the night; the camera takes its night distances within five seconds.
    void Nightfall() {
        if (night) return;
        night = true;
        if (auto* cycle = FindObjectOfType<DayNightController>()) {
            cycle->currentPhase = DayPhase::Dusk;
            cycle->currentCycleTime = cycle->nightTime + 30;
        }
        if (GameManager* gm = GameManager::instance.get())
            if (CarView* car = gm->playerCar.get())
                if (auto* lights = car->GetComponent<HeadLights>()) lights->ChangeLight();
        Frames(320);
    }
    void GoTo(int v) {
        if (v == view) return;
        view = v;
        test::HoldAgents(false);
        test::PlaceTruck(test::kViewpoints[v]);
        Frames(45);  // the truck settles on its wheels
        test::MoveCamera(test::kViewpoints[v]);
        test::HoldAgents(true);  // every preset of a viewpoint sees the same moment
    }
};
Session g_session;

void measure(benchmark::State& state, const std::string& name, int width, int height, const std::string& scene, int view,
             int preset, bool night = false) {
    std::string error;
    if (g_session.night && !night) g_session.world.reset();  // a day run after a night one starts afresh
    if (!g_session.Open(width, height, scene, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (night) g_session.Nightfall();
    QualitySettings::SetQualityLevel(preset);
    QualitySettings::setDynamicResolution(false);
    if (view >= 0) g_session.GoTo(view);
    g_session.Frames(8);  // the preset's shadow map and buffers made
    RenderSystem& r = *g_session.renderer;
    double cpu0 = cpuMs(RUSAGE_SELF), main0 = cpuMs(RUSAGE_THREAD);
    std::vector<double> ms = bench::TimeEach(state, [&] {
        g_session.world->Frame(1.0 / 60.0);
        r.WaitForGpu();
    });
    double frames = static_cast<double>(std::max<size_t>(1, ms.size()));
    double cpu1 = cpuMs(RUSAGE_SELF), main1 = cpuMs(RUSAGE_THREAD);
    std::vector<double> flowing;
    for (size_t i = 0; i < ms.size(); ++i) {
        auto start = std::chrono::steady_clock::now();
        g_session.world->Frame(1.0 / 60.0);
        flowing.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    r.WaitForGpu();
    std::sort(flowing.begin(), flowing.end());

    Result res;
    res.name = name;
    res.median = bench::Percentile(ms, 0.5);
    res.p90 = bench::Percentile(ms, 0.9);
    res.pipelined = bench::Percentile(flowing, 0.5);
    res.cpu = (cpu1 - cpu0) / frames;
    res.mainThread = (main1 - main0) / frames;
    res.triangles = r.lastTriangles();
    res.drawCalls = r.lastDrawCalls();
    res.trees = r.lastTreesDrawn();

    // Pass by pass, the medians of a few frames drawn with the GPU waited for between passes.
    r.SetPassTiming(true);
    std::map<std::string, std::vector<double>> times, cpu;
    for (int i = 0; i < kTimedPassFrames; ++i) {
        g_session.Frames(1);
        for (const RenderPassCost& p : r.lastPasses()) {
            times[p.name].push_back(p.ms);
            cpu[p.name].push_back(p.cpuMs);
        }
    }
    r.SetPassTiming(false);
    for (RenderPassCost p : r.lastPasses()) {
        for (auto* t : {&times[p.name], &cpu[p.name]}) std::sort(t->begin(), t->end());
        p.ms = bench::Percentile(times[p.name], 0.5);
        p.cpuMs = bench::Percentile(cpu[p.name], 0.5);
        res.passes.push_back(p);
    }

    if (const char* dir = std::getenv("TH_BENCH_SHOTS")) {
        std::string file = name;
        for (char& c : file)
            if (c == '/') c = '-';
        r.RequestScreenshot(std::string(dir) + "/" + file + ".png");
        g_session.Frames(1);
    }

    state.counters["median_ms"] = res.median;
    state.counters["p90_ms"] = res.p90;
    state.counters["pipelined_ms"] = res.pipelined;
    state.counters["cpu_ms"] = res.cpu;
    state.counters["main_ms"] = res.mainThread;
    state.counters["triangles"] = static_cast<double>(res.triangles);
    state.counters["draw_calls"] = res.drawCalls;
    state.counters["trees"] = res.trees;
    g_results.push_back(std::move(res));
}

void registerRuns() {
    struct Size {
        int w, h;
    };
    auto add = [](const std::string& name, Size s, const std::string& scene, int view, int preset, bool night = false) {
        benchmark::RegisterBenchmark(("BM_View/" + name).c_str(),
                                     [=](benchmark::State& st) { measure(st, name, s.w, s.h, scene, view, preset, night); })
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    auto viewName = [](int v, int preset, Size s) {
        return std::string(test::kViewpoints[v].name) + "/" + QualitySettings::LevelName(preset) + "/" + std::to_string(s.w) + "x" +
               std::to_string(s.h);
    };
    const Size hd{1280, 720};
    for (int v = 0; v < static_cast<int>(std::size(test::kViewpoints)); ++v)
        for (int p = 0; p < 3; ++p) add(viewName(v, p, hd), hd, "game", v, p);
    for (Size s : {Size{640, 360}, Size{1920, 1080}})
        for (int v = 0; v < static_cast<int>(std::size(test::kViewpoints)); ++v)
            add(viewName(v, QualitySettings::Medium, s), s, "game", v, QualitySettings::Medium);
    for (int v = 0; v < static_cast<int>(std::size(test::kViewpoints)); ++v)
        add("night/" + viewName(v, QualitySettings::Medium, hd), hd, "game", v, QualitySettings::Medium, true);
    add("menu/Medium/1280x720", hd, "menu", -1, QualitySettings::Medium);
}

void printTable() {
    if (g_results.empty()) return;
    std::printf("\n%-30s %8s %8s %8s %8s %8s %9s %6s %6s   passes: ms, processor ms (triangles, draw calls)\n",
                "view/preset/size", "median", "p90", "flowing", "cpu", "main", "triangles", "draws", "trees");
    for (const Result& r : g_results) {
        std::printf("%-30s %8.1f %8.1f %8.1f %8.1f %8.1f %9lld %6d %6d  ", r.name.c_str(), r.median, r.p90, r.pipelined, r.cpu,
                    r.mainThread, static_cast<long long>(r.triangles), r.drawCalls, r.trees);
        for (const RenderPassCost& p : r.passes)
            if (p.ms >= 0.05 || p.drawCalls > 0)
                std::printf(" %s %.1f, %.0f (%lld, %d)", p.name.c_str(), p.ms, p.cpuMs, static_cast<long long>(p.triangles),
                            p.drawCalls);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    th::StartGame();
    registerRuns();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    g_session.renderer = nullptr;
    g_session.world.reset();
    benchmark::Shutdown();
    return 0;
}
