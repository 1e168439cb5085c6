// Cost of a frame of one physics step with the tow truck driving mission 5's
// road (0) alone and (1) with the broken-down car coupled on its fork: the
// joint, the car's body and wheels, the fork's sensors and the crane.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "FrameTimes.hpp"
#include "app/GameStartup.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "driver/FollowRoute.hpp"
#include "driver/RoadMap.hpp"
#include "driver/TowOnto.hpp"
#include "engine/app/Application.hpp"
#include "engine/app/PlayerPrefs.hpp"
#include "engine/loop/World.hpp"
#include "engine/ui/UI.hpp"
#include "towing/CarEvacuation.hpp"
#include "towing/TowController.hpp"

using namespace th;

static void BM_TowTruckStep(benchmark::State& state) {
    bool coupled = state.range(0) != 0;
    World w(WorldOptions{true, 5});
    auto dir = std::filesystem::temp_directory_path() / "th-bench-towing";
    std::filesystem::create_directories(dir);
    Application::SetPersistentDataPath(dir.string());
    Application::SetConfigPath(dir.string());
    // Must follow the two path calls, so the settings are read from the bench folder.
    PlayerPrefs::Reload();
    // PlayerData keeps static state that outlives the World, so the second run would otherwise
    // begin with what the first left. The regime, mission and tutorial flags have to come after
    // this reset and before the scene loads.
    PlayerData::ResetClassState();
    PlayerData::SetGameRegime(GameRegime::Missions);
    PlayerData::missionLevel = 5;
    PlayerData::tutorialCompleted = PlayerData::tutorialCompletedTow = 1;
    w.LoadSceneNow("game");
    for (int i = 0; i < 5; ++i) w.Frame(1.0 / 60.0);
    if (GameObject* ok = GameObject::Find("/HUD/MissionText/Card/Ok")) EventSystem::current()->Click(ok);
    for (int i = 0; i < 90; ++i) w.Frame(1.0 / 60.0);
    TestDriver* driver = TestDriver::Of(&w);
    const RoadMap& map = RoadMap::Shipped();
    if (coupled) {
        driver->Begin(std::make_unique<TowOnto>("BrokenUAZ", RouteOptions{}, &map), DrivenVehicle::Player());
        // Gives up after 3600 frames, 60 simulated seconds; it ends sooner once the driver leaves
        // the Driving state, whether or not it succeeded.
        for (int i = 0; i < 3600 && driver->state() == TestDriver::State::Driving; ++i) w.Frame(1.0 / 60.0);
        GameManager* gm = GameManager::instance.get();
        auto* tow = gm ? gm->playerTransform->gameObject()->GetComponent<TowController>() : nullptr;
        // The driver stopping does not prove a coupling, so the tow controller's own car is
        // checked; otherwise a lone truck would be timed as a coupled one.
        if (!tow || !tow->car) {
            state.SkipWithError("the car was not coupled");
            return;
        }
    }
    DrivenVehicle truck = DrivenVehicle::Player();
    Vector3 yard;
    map.FindPlace("base_return", yard);
    RouteOptions options;
    options.speedKmh = 25;
    // The path starts where the truck is now, so the coupled run sets off from the pick-up spot
    // and the other from the mission's start.
    driver->Begin(std::make_unique<FollowRoute>(map.Path(truck.position(), yard), std::vector<Vector3>{yard},
                                                "base_return", options, &map),
                  truck);
    for (int i = 0; i < 120; ++i) w.Frame(0.02);  // under way
    // Frames are 0.02 s here, not 1/60 s, so that each carries one physics step.
    std::vector<double> ms = bench::TimeEach(state, [&] { w.Frame(0.02); });
    state.counters["median_ms"] = bench::Percentile(ms, 0.5);
    state.counters["p90_ms"] = bench::Percentile(ms, 0.9);
    // From m/s: 25 km/h is about 6.94 m/s. Sampled once, after the last timed frame.
    state.counters["kmh"] = truck.forwardSpeed() * 3.6f;
}
// 600 frames of 0.02 s make 12 simulated seconds, about 83 m at 25 km/h.
BENCHMARK(BM_TowTruckStep)->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    th::StartGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
