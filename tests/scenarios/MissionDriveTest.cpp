// Every mission that can be won today, started from the menu and won by the
// test driver with plain input: after the start no teleport and no value
// set, only the axes and buttons a player's keys feed. Each mission is its own
// test, so they run side by side; each prints what the balance table needs.
#include <regex>

#include "support/game/ScenarioKit.hpp"

using namespace th;
using th::test::MissionEntry;
using th::test::MissionFromMenu;
using th::test::MissionOf;
using th::test::Printed;
using th::test::Scenario;

namespace {

struct MissionDrive {
    int mission;
    const char* route;  // the drive command's options and route: goal, places, chain:NAME, X,Z
};

// Names the case in test lists instead of dumping its bytes.
void PrintTo(const MissionDrive& d, std::ostream* os) { *os << "mission " << d.mission << " by " << d.route; }

// Each mission's way: `goal` is its checkpoints and goal as the mission table
// gives them, the driver finding the roads between; options where a player
// would take more care.
const MissionDrive kDrives[] = {
    {1, "goal"},
    {3, "goal"},
    {4, "goal"},
    {6, "goal"},
    {7, "goal"},
    {8, "goal"},
    {9, "goal"},
    {10, "goal"},
    {13, "goal"},
    {15, "goal"},
    {16, "goal"},
    {17, "goal"},
    {18, "goal"},
    {19, "goal"},
    {23, "goal"},
    {24, "goal"},
    {25, "goal"},
    {26, "goal"},
    {27, "goal"},
};

class MissionDrives : public Scenario, public ::testing::WithParamInterface<MissionDrive> {};

}  // namespace

TEST_P(MissionDrives, IsWonFromTheMenuWithinItsCountdown) {
    const MissionDrive& d = GetParam();
    MissionEntry m = MissionOf(d.mission);
    ASSERT_GT(m.reward, 0) << "mission " << d.mission << " is not in the mission table";
    // Mission 1 as a new player finds it, tutorial and all; the rest as a player who has them open.
    bool newPlayer = d.mission == 1;
    if (!newPlayer) Veteran();
    std::string n = std::to_string(d.mission);
    std::string script = "# Mission " + n + ", " + m.title + ": from the menu, won by the test driver.\n";
    script += MissionFromMenu(d.mission, newPlayer);
    script += std::string("drive ") + d.route + "\n";
    script += "expect outcome == won\nprint driven\nprint /Countdown Timer.residualTime\n";
    script += "print traffic\nprint trafficNear\nprint pedestrians\n";
    script += "expect gold == " + std::to_string(1500 + m.reward) + "\nquit\n";
    std::string out;
    ASSERT_EQ(PlayText("mission" + n + ".txt", script, out, 60000), 0) << script << "\n" << out;

    double driven = Printed(out, "driven"), left = Printed(out, "/Countdown Timer.residualTime");
    std::smatch length;
    std::regex re("drive: [A-Za-z]+ to [^,]+, ([0-9]+) m");
    int metres = std::regex_search(out, length, re) ? std::stoi(length[1]) : -1;
    if (m.countdown > 0) {
        // The clock ran from the level's start: what it shows used is the time to win.
        double used = m.countdown - left;
        EXPECT_GE(m.countdown, 1.3 * used) << "a person drives slower than the test driver: the countdown of "
                                           << m.countdown << " s leaves too little over its " << used << " s";
        std::printf("balance: mission %d (%s): won in %.1f s driven, %.0f s on the clock of %d s, %d m\n", d.mission,
                    m.vehicle.c_str(), driven, used, m.countdown, metres);
    } else {
        std::printf("balance: mission %d (%s): won in %.1f s driven, no countdown, %d m\n", d.mission, m.vehicle.c_str(),
                    driven, metres);
    }
    // Won on roads with traffic: the driver shares them, as a player does.
    EXPECT_GT(Printed(out, "traffic"), 0) << "no traffic on mission " << d.mission << "'s roads";
    std::printf("traffic: mission %d: %.0f cars placed, %.0f came near, %.0f walkers\n", d.mission, Printed(out, "traffic"),
                Printed(out, "trafficNear"), Printed(out, "pedestrians"));
    Saved();
    EXPECT_EQ(PlayerData::Gold(), 1500 + m.reward);
    EXPECT_GE(PlayerData::highestLevel, newPlayer ? 2 : 30);
}

INSTANTIATE_TEST_SUITE_P(Missions, MissionDrives, ::testing::ValuesIn(kDrives),
                         [](const ::testing::TestParamInfo<MissionDrive>& i) {
                             return "Mission" + std::to_string(i.param.mission);
                         });

// The level puts the tractor at the pass's foot, far from where it is parked:
// both trailers' logs come along, lying in their carts (five a trailer), and
// none is lost on the way there.
TEST_F(Scenario, TheKirovetsTrailersBringTheirLoadsToTheMissionStart) {
    Veteran();
    std::string out;
    ASSERT_EQ(PlayText("kirovets_start.txt",
                       "frames 2\nregime Missions\nmission 27\nload game\nframes 120\n"
                       "click /HUD/MissionText/Card/Ok\nframes 150\n"
                       "expect /TaskController TaskController.currentLogInCar == 10\nexpect outcome == playing\nquit\n",
                       out, 2000),
              0)
        << out;
}
