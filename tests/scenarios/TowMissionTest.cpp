// The towing missions, started from the menu and won with the test driver,
// its towing routine and plain input: drive to the car, back the fork onto
// it, attach, tow it to the yard, let go. No teleport, no value set.
#include <cstdlib>
#include <regex>

#include "support/game/ScenarioKit.hpp"

using namespace th;
using th::test::Scenario;

namespace {

struct TowJob {
    const char* car;
    const char* yard;  // the drive command's options and route to the yard
};
struct TowMission {
    int mission;
    int reward;
    std::vector<TowJob> jobs;
};

void PrintTo(const TowMission& m, std::ostream* os) { *os << "mission " << m.mission << ", " << m.jobs.size() << " cars"; }

const TowMission kTowMissions[] = {
    {5, 1500, {{"BrokenUAZ", "base_return"}}},
    {14, 2400, {{"BrokenSedan", "sawmill_delivery"}}},
    // The first car to the far end of the base yard, so that the second finds room beside it.
    {22, 3600, {{"BrokenKRAZ", "base_return -44,-378"}, {"BrokenFuelTruckKamaz", "base_return"}}},
    // From the foot of the pass the long way round, by the east road.
    {29, 4800, {{"BrokenTowKirovets", "east_road_west sawmill_gate base_return"}}},
};

class TowMissions : public Scenario, public ::testing::WithParamInterface<TowMission> {};

}  // namespace

TEST_P(TowMissions, AreWonFromTheMenuByTowingEveryCarToTheYard) {
    const TowMission& m = GetParam();
    Veteran();
    std::string n = std::to_string(m.mission);
    std::string script = "# Mission " + n + ": from the menu, every car towed to the yard by the test driver.\n";
    script += "frames 2\nclick /UI/Title/Play\nframes 2\nclick /UI/Mode/Missions\nframes 2\n";
    script += "click /UI/Levels/Grid/Level" + n + "\nframes 120\nexpect scene == game\nexpect missionLevel == " + n + "\n";
    script += "click /HUD/MissionText/Card/Ok\nframes 70\nexpect timescale == 1\n";
    for (size_t i = 0; i < m.jobs.size(); ++i) {
        const TowJob& j = m.jobs[i];
        script += std::string(std::getenv("TOW_TRACE") ? "tow --trace " : "tow ") + j.car + "\nprint driven\n";
        script += std::string(std::getenv("TOW_TRACE") ? "drive --trace --speed 25 " : "drive --speed 25 ") + j.yard + "\n";
        script += "key Attach down\nframes 2\nkey Attach up\nframes 20\n";
        // On, clear of the car just left, before turning back for the next one.
        if (i + 1 < m.jobs.size()) script += "expect outcome == playing\ndrive --speed 15 -56,-381\n";
    }
    script += "frames 60\nexpect outcome == won\nprint driven\n";
    script += "expect gold == " + std::to_string(1500 + m.reward) + "\nquit\n";
    std::string out;
    ASSERT_EQ(PlayText("tow" + n + ".txt", script, out, 60000), 0) << script << "\n" << out;
    // What the driver did, for the balance table.
    std::regex line("^(tow|drive|driven).*$", std::regex::multiline);
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        std::printf("mission %d: %s\n", m.mission, it->str().c_str());
    Saved();
    EXPECT_EQ(PlayerData::Gold(), 1500 + m.reward);
}

INSTANTIATE_TEST_SUITE_P(Missions, TowMissions, ::testing::ValuesIn(kTowMissions),
                         [](const ::testing::TestParamInfo<TowMission>& i) {
                             return "Mission" + std::to_string(i.param.mission);
                         });
