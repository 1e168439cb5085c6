// Cost of the menu scene headless: loading it, building one vehicle for the
// showroom stand (done the first time a vehicle is shown), and a frame with
// the garage open and the stand turning.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/GameStartup.hpp"
#include "core/PlayerData.hpp"
#include "engine/app/Screen.hpp"
#include "engine/loop/Console.hpp"
#include "engine/loop/World.hpp"
#include "menu/Showroom.hpp"

using namespace th;

namespace {
// Saves and settings go to a folder of their own, never the player's.
struct PrivateFolders {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("th-bench-menu-" + std::to_string(::getpid()));
    PrivateFolders() {
        Application::SetPersistentDataPath((dir / "data").string());
        Application::SetConfigPath((dir / "config").string());
        PlayerPrefs::Reload();
    }
    ~PrivateFolders() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
}  // namespace

static void BM_MenuSceneLoad(benchmark::State& state) {
    PrivateFolders folders;
    World world(WorldOptions{true, 1});
    for (auto _ : state) {
        PlayerData::ResetClassState();
        world.LoadSceneNow("menu");
    }
    state.counters["objects"] = static_cast<double>(world.activeScene().objectCount());
}
BENCHMARK(BM_MenuSceneLoad)->Unit(benchmark::kMillisecond);

static void BM_ShowroomModelOfTheKirovets(benchmark::State& state) {
    PrivateFolders folders;
    World world(WorldOptions{true, 1});
    world.ResetActiveScene("menu");
    for (auto _ : state) {
        GameObject* g = GameObject::Create("Showroom");
        g->SetActive(false);
        g->AddComponent<ShowroomModel>()->prefab = "vehicles/kirovets";
        g->SetActive(true);
        benchmark::DoNotOptimize(g->GetComponent<ShowroomModel>()->model.get());
        DestroyImmediate(g);
    }
}
BENCHMARK(BM_ShowroomModelOfTheKirovets)->Unit(benchmark::kMillisecond);

static void BM_MenuFrameInTheGarage(benchmark::State& state) {
    PrivateFolders folders;
    PlayerData::ResetClassState();
    Screen::SetSize(1920, 1080);
    World world(WorldOptions{true, 1});
    world.LoadSceneNow("menu");
    world.Frame(1.0 / 60);
    for (const char* line : {"click /UI/Title/Play", "click /UI/Steering/Wheel", "click /UI/Mode/FreeRide"}) {
        Console::Execute(line);
        world.Frame(1.0 / 60);
    }
    for (auto _ : state) world.Frame(1.0 / 60);
    state.counters["objects"] = static_cast<double>(world.activeScene().objectCount());
}
BENCHMARK(BM_MenuFrameInTheGarage)->Unit(benchmark::kMicrosecond);

// The game installed, as its binary starts.
int main(int argc, char** argv) {
    th::StartGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
