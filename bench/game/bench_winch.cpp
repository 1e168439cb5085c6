// The winch's and the dampers' cost in the whole game scene headless: a frame
// with the winch idle, armed (looking for the anchor ahead among the map's
// trees and props whenever the vehicle has moved) and pulling; and a physics step of a heap of
// bodies with and without a jump damper each.
#include <benchmark/benchmark.h>

#include "FrameTimes.hpp"
#include "app/GameStartup.hpp"
#include "core/GameManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/World.hpp"
#include "engine/physics/Physics.hpp"
#include "logging/Stabilisers.hpp"
#include "support/game/GameViews.hpp"
#include "towing/WinchLogic.hpp"

using namespace th;

static void BM_GameFrameWinch(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    test::FreeRidePlayer("th-bench-winch");
    w.LoadSceneNow("game");
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);  // past the start routine
    WinchLogic* winch = FindObjectOfType<WinchLogic>();
    GameManager* gm = GameManager::instance.get();
    if (!winch || !gm || !gm->playerTransform) {
        state.SkipWithError("no winch or no player in the game scene");
        return;
    }
    int mode = static_cast<int>(state.range(0));
    // In the deep mud of the north road, the post beyond it ahead; or short of it, driving in.
    gm->playerTransform->SetPositionAndRotation(mode == 3 ? Vector3{2.3f, 17.5f, -116.4f} : Vector3{-2.0f, 17.5f, -95.0f},
                                                Quaternion::Euler(0, 349, 0));
    for (int i = 0; i < 60; ++i) w.Frame(1.0 / 60.0);
    if (mode >= 1) winch->CanAttach(true);
    if (mode == 3) Input::SetVirtualAxis("Vertical", 1);
    if (mode == 2) {
        w.Frame(1.0 / 60.0);
        if (!winch->TakeMarkedAnchor()) {
            state.SkipWithError("no anchor ahead");
            return;
        }
        Input::SimulateButton("WinchPull", true);
    }
    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(1.0 / 60.0); });
    Input::SimulateButton("WinchPull", false);
    Input::SetVirtualAxis("Vertical", 0);
    const char* labels[] = {"idle", "armed, standing", "pulling", "armed, driving: a search every frame"};
    state.SetLabel(labels[mode]);
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["p99_ms"] = bench::Percentile(ms, 0.99);
}

static void BM_PhysicsStepDampers(benchmark::State& state) {
    World w(WorldOptions{true, 1});
    GameObject* ground = GameObject::Create("Ground", w.activeScene());
    ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
    bool guarded = state.range(0) != 0;
    for (int i = 0; i < 200; ++i) {
        GameObject* g = GameObject::Create("Log", w.activeScene());
        g->transform()->setPosition({static_cast<float>(i % 20) * 3 - 30, 2 + static_cast<float>(i / 20) * 1.2f, 0});
        g->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 2};
        g->AddComponent<Rigidbody>()->mass = 300;
        if (guarded) g->AddComponent<JumpDamper>();
    }
    for (int i = 0; i < 50; ++i) w.Frame(0.02);
    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(0.02); });
    state.SetLabel(guarded ? "200 bodies, each with a damper" : "200 bodies");
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
}

BENCHMARK(BM_GameFrameWinch)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_PhysicsStepDampers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char** argv) {
    th::StartGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
