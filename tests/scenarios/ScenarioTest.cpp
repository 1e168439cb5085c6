// A new player's ways through the shipped game, run on the real binary with
// console scripts: the menu, a mission won, a free-ride task paid, a station,
// a rescue, the pause menu, and what the next start finds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "core/PlayerData.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
class Scenario : public ::testing::Test {
protected:
    TestWorld w;
    // Runs a script from tests/scenarios/scripts on the headless binary, starting in the menu.
    int Play(const std::string& script, std::string& out) {
        std::string cmd = std::string(TH_BINARY) + " --headless --scene menu --frames 4000 --script " +
                          TH_SOURCE_DIR + "/tests/scenarios/scripts/" + script + " --data-dir " + w.dataDir() +
                          " --config-dir " + w.configDir() + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int st = pclose(p);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // The player state a new start reads from the folders.
    PlayerData* Saved() {
        PlayerData::ResetClassState();
        PlayerPrefs::Reload();
        return w.Add<PlayerData>("PlayerData");
    }
};
}  // namespace

TEST_F(Scenario, TheFirstMissionIsWonFromTheMenuAndTheNextStartKeepsTheProgress) {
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
    ASSERT_EQ(Play("freeride_task.txt", out), 0) << out;
    Saved();
    EXPECT_EQ(PlayerData::Gold(), 2400);
}

TEST_F(Scenario, RefuellingABreakdownTheRescueAndThePauseMenu) {
    std::string out;
    ASSERT_EQ(Play("stations.txt", out), 0) << out;
    PlayerData* pd = Saved();
    EXPECT_EQ(PlayerData::Gold(), 1200);  // 100 for the fuel, 200 for the rescue
    ASSERT_TRUE(pd->GetCurrentCar());
    EXPECT_EQ(pd->GetCurrentCar()->type, CarType::LoggingTruck);
}
