// A new player's ways through the shipped game, run on the real binary with
// console scripts: the menu, the first mission won with the keys alone, a
// free-ride task paid, a station, a rescue onto the repair pad, the pause
// menu, and what the next start finds.
#include "support/game/ScenarioKit.hpp"

using namespace th;
using th::test::Scenario;

namespace {
// The first value a script printed as "NAME = VALUE", or -1.
double Printed(const std::string& out, const std::string& name) {
    size_t at = out.find(name + " = ");
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + name.size() + 3));
}
}  // namespace

TEST_F(Scenario, TheFirstMissionIsWonFromTheMenuWithKeysAloneAndTheNextStartKeepsTheProgress) {
    std::string out;
    ASSERT_EQ(Play("mission1.txt", out), 0) << out;
    Saved();
    EXPECT_EQ(PlayerData::Gold(), 2300);
    EXPECT_EQ(PlayerData::highestLevel, 2);
    EXPECT_EQ(PlayerData::tutorialCompleted, 1);
    std::string again;
    EXPECT_EQ(Play("next_start.txt", again), 0) << again;
}

TEST_F(Scenario, AFreeRideTaskIsTakenAndPaid) {
    std::string out;
    ASSERT_EQ(Play("freeride_task.txt", out, 20000), 0) << out;
    Saved();
    EXPECT_EQ(PlayerData::Gold(), 2400);
}

// Input only: the truck sticks at full throttle and the driver winches it out.
TEST_F(Scenario, ALoadedTruckStuckInDeepMudIsWinchedOut) {
    std::string out;
    ASSERT_EQ(Play("mud_winch.txt", out, 20000), 0) << out;
    EXPECT_NE(out.find("drive: winching out"), std::string::npos) << out;
}

// Every "time = " a script printed, in order.
static std::vector<double> PrintedTimes(const std::string& out) {
    std::vector<double> times;
    for (size_t at = out.find("time = "); at != std::string::npos; at = out.find("time = ", at + 1))
        times.push_back(std::stod(out.substr(at + 7)));
    return times;
}

// Over five minutes with a train of loaded trailers, through deep mud: every
// jump the dampers could not see is counted, no log is lost, and nothing falls
// off the map.
TEST_F(Scenario, TheKirovetsWithTwoTrailersDrivesFiveMinutesWithNoJumpPastItsGuards) {
    std::string out;
    ASSERT_EQ(Play("soak_kirovets.txt", out, 40000), 0) << out;
    std::vector<double> times = PrintedTimes(out);
    ASSERT_EQ(times.size(), 2u) << out;
    auto value = [&](const std::string& name) { return Printed(out, name); };
    EXPECT_GE(times[1] - times[0], 300) << "seconds loaded";
    EXPECT_EQ(value("guardMissedJumps"), 0) << out;
    double top = value("guardTopSpeed");
    EXPECT_GT(top, 5);
    EXPECT_LT(top, 15) << "m/s: faster than it can drive is a body thrown by the physics";
    EXPECT_EQ(out.find("fell out of the world"), std::string::npos) << out;
    std::printf("soak: Kirovets and two loaded trailers, %.0f s loaded, largest speed %.1f m/s, %.0f jumps corrected\n",
                times[1] - times[0], top, value("guardCorrections"));
}

// The tow truck's half: a car on the fork for over five minutes of road, its
// guards on from the coupling.
TEST_F(Scenario, TheTowTruckWithACoupledCarDrivesFiveMinutesWithNoJumpPastItsGuards) {
    std::string out;
    ASSERT_EQ(Play("soak_tow.txt", out, 30000), 0) << out;
    std::vector<double> times = PrintedTimes(out);
    ASSERT_EQ(times.size(), 2u) << out;
    auto value = [&](const std::string& name) { return Printed(out, name); };
    EXPECT_GE(times[1] - times[0], 300) << "seconds coupled";
    EXPECT_EQ(value("guardMissedJumps"), 0) << out;
    double top = value("guardTopSpeed");
    EXPECT_GT(top, 3);
    EXPECT_LT(top, 8) << "m/s: faster than the truck tows is a body thrown by the physics";
    EXPECT_EQ(out.find("fell out of the world"), std::string::npos) << out;
    std::printf("soak: tow truck and a coupled car, %.0f s coupled, largest speed %.1f m/s, %.0f jumps corrected\n",
                times[1] - times[0], top, value("guardCorrections"));
}

TEST_F(Scenario, RefuellingABreakdownTheRescueToTheRepairPadAndThePauseMenu) {
    std::string out;
    ASSERT_EQ(Play("stations.txt", out, 20000), 0) << out;
    PlayerData* pd = Saved();
    EXPECT_EQ(PlayerData::Gold(), 1100);  // 100 for the fuel, 200 for the rescue, 100 for the repair
    ASSERT_TRUE(pd->GetCurrentCar());
    EXPECT_EQ(pd->GetCurrentCar()->type, CarType::LoggingTruck);
}

// Faults a new player met, each played where it showed; a script stops with
// status 3 at the first expectation the fault breaks.
TEST_F(Scenario, WhatANewPlayerTriedBehavesAsExpected) {
    const char* scripts[] = {
        "pause_resume.txt",    // resuming refills and repairs nothing
        "freeride_twice.txt",  // a goal met twice: time stays stopped behind the screen
        "freeride_lose.txt",   // a free-ride game over stops the game
        "garage_unowned.txt",  // no upgrades for a vehicle not owned; "BRAKES"
        "last_mission.txt",    // no mission after the thirtieth
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Fresh();
        std::string out;
        EXPECT_EQ(Play(script, out), 0) << out;
    }
    EXPECT_EQ(Saved() ? PlayerData::missionLevel : -1, 30);  // the last script's save
}

// Desktop and gamepad play on the shipped game: the touch controls step
// aside for keys, every screen over the game has a focused button for the
// keys, and Esc on an advert closes only the advert.
TEST_F(Scenario, KeysAndGamepadsPlayEveryScreen) {
    for (const char* script : {"touch_controls.txt", "screen_keys.txt", "advert_esc.txt"}) {
        SCOPED_TRACE(script);
        Fresh();
        std::string out;
        EXPECT_EQ(Play(script, out), 0) << out;
    }
}

TEST_F(Scenario, ARescueFeeStaysPaidAfterARestartTheMenuAndTheNextStart) {
    std::string out;
    ASSERT_EQ(Play("rescue_money.txt", out), 0) << out;
    Saved();
    EXPECT_EQ(PlayerData::Gold(), 1300);
}

TEST_F(Scenario, AnUnwritableSaveFolderLeavesTheGamePlayable) {
    std::string notAFolder = w.tempPath("data-is-a-file");
    std::ofstream(notAFolder) << "in the way";
    std::string out;
    EXPECT_EQ(Play("unwritable.txt", out, 4000, "--data-dir " + notAFolder), 0) << out;
    size_t told = 0;
    for (size_t at = out.find("could not be saved"); at != std::string::npos; at = out.find("could not be saved", at + 1)) ++told;
    EXPECT_EQ(told, 1u) << out;  // once, however many saves failed
}

TEST_F(Scenario, QuittingWaitsForTheLastSave) {
    std::string out;
    ASSERT_EQ(Play("quit_saves.txt", out), 0) << out;
    Saved();
    EXPECT_EQ(PlayerData::Gold(), 4321);
}
