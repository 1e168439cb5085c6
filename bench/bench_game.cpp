// The whole game scene in free ride with the logging truck driving: the cost
// of a frame headless (logic and physics), the scene's load time, the peak
// memory, and the draw calls of a frame rendered offscreen.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/PlayerData.hpp"
#include "platform/input/Input.hpp"
#include "platform/loop/World.hpp"
#include "platform/render/RenderSystem.hpp"

using namespace th;

namespace {
// A player who owns the logging truck and picked it for free ride.
void freeRidePlayer() {
    // Both paths go to a scratch directory before PlayerPrefs reloads or PlayerData saves, so that
    // a run leaves the user's own saves and settings alone.
    auto dir = std::filesystem::temp_directory_path() / "th-bench-game";
    std::filesystem::create_directories(dir);
    Application::SetPersistentDataPath(dir.string());
    Application::SetConfigPath(dir.string());
    PlayerPrefs::Reload();
    PlayerData::ResetClassState();
    // Uses the current World, so callers must construct theirs first. The object goes into the
    // persistent scene, apart from the one LoadSceneNow brings in afterwards.
    GameObject* g = GameObject::Create("PlayerData", World::current()->persistentScene());
    auto* pd = g->AddComponent<PlayerData>();
    PlayerPrefs::SetInt("GoldCurrent", 5000);
    pd->playerCars[0]->current = true;
    pd->SaveData();
    PlayerData::SetGameRegime(GameRegime::Free);
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes, hence the division. It is the high-water mark of the
    // whole process, so memory used by benchmarks that ran earlier counts too.
    return u.ru_maxrss / 1024.0;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    // Nearest rank over indexes 0 to size - 1: with 600 samples, p = 0.99 gives 0.99 * 599 + 0.5 =
    // 593.51, so element 593. The empty test guards the size() - 1, which would wrap round on an
    // empty vector.
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}
}  // namespace

static void BM_GameSceneLoad(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    freeRidePlayer();
    for (auto _ : state) w.LoadSceneNow("game");
    state.counters["objects"] = static_cast<double>(w.activeScene().objectCount());
}

static void BM_GameFrameHeadless(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    freeRidePlayer();
    w.LoadSceneNow("game");
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);  // past the start routine
    Input::SetVirtualAxis("Vertical", 1);
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        w.Frame(1.0 / 60.0);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // The axis is set through a static call, not on this World, so it is put back to rest for
    // whatever runs next.
    Input::SetVirtualAxis("Vertical", 0);
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["peak_MB"] = peakMegabytes();
}

static void BM_GameFrameRendered(benchmark::State& state) {
    World w(WorldOptions{false, 1});
    std::string error;
    RenderSystem* r = InstallOffscreenRenderer(w, 1280, 720, error);
    if (!r) {
        state.SkipWithError(error.c_str());
        return;
    }
    freeRidePlayer();
    w.LoadSceneNow("game");
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);
    // Lets the GPU finish the warm-up frames, or their work would be charged to the first timed
    // one.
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
// Real time, because the thread may sleep in WaitForGpu and CPU time would miss that.
BENCHMARK(BM_GameFrameRendered)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK_MAIN();
