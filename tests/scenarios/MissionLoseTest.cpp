// Every way a mission can be lost, played the way a careless player loses it:
// started from the menu, then plain input and the test driver only. Each ends
// on the lose screen with the game stopped and no money paid.
#include "support/game/ScenarioKit.hpp"

using namespace th;
using th::test::MissionEntry;
using th::test::MissionFromMenu;
using th::test::MissionOf;
using th::test::Scenario;

namespace {

struct MissionLoss {
    int mission;
    const char* how;
    const char* play;  // the script after the start; none: idle until the countdown has run out
};

void PrintTo(const MissionLoss& l, std::ostream* os) { *os << "mission " << l.mission << ": " << l.how; }

const char* kIdles = "idles past the countdown";
const char* kIntoZone = "drives into the lose zone";

const MissionLoss kLosses[] = {
    {4, kIdles, nullptr},
    {8, kIdles, nullptr},
    {9, kIdles, nullptr},
    {13, kIdles, nullptr},
    {17, kIdles, nullptr},
    {19, kIdles, nullptr},
    {23, kIdles, nullptr},
    {24, kIdles, nullptr},
    {25, kIdles, nullptr},
    {26, kIdles, nullptr},
    {27, kIdles, nullptr},
    // Up the pass and over the edge of its first hairpin.
    {8, kIntoZone, "drive --low pass_road_drop_1\n"},
    {10, kIntoZone, "drive lake_bay_water\n"},
    // Off the quarry track short of the rim, round the finish and over the edge into the pit.
    {13, kIntoZone, "drive pass_foot 45,180 75,172 92,150\n"},
    {16, kIntoZone, "drive pass_road_drop_1\n"},
    {23, kIntoZone, "drive pass_road_drop_1\n"},
    {26, kIntoZone, "drive lake_water\n"},
    {27, kIntoZone, "drive --low pass_road_drop_1\n"},
};

class MissionLosses : public Scenario, public ::testing::WithParamInterface<MissionLoss> {};

}  // namespace

TEST_P(MissionLosses, EndOnTheLoseScreenWithNothingPaid) {
    const MissionLoss& l = GetParam();
    MissionEntry m = MissionOf(l.mission);
    ASSERT_GT(m.reward, 0) << "mission " << l.mission << " is not in the mission table";
    Veteran();
    std::string script = "# Mission " + std::to_string(l.mission) + ", " + m.title + ": the player " + l.how + ".\n";
    script += MissionFromMenu(l.mission);
    if (l.play) {
        script += l.play;
    } else {
        ASSERT_GT(m.countdown, 5) << "mission " << l.mission << " has no countdown to idle past";
        // Still running a little before the clock is out (its first seconds
        // went by while the mission's text was read), lost just after.
        script += "frames " + std::to_string((m.countdown - 10) * 60) + "\nexpect outcome == playing\n";
        script += "frames 900\n";
    }
    script += "frames 2\nexpect outcome == lost\nexpect active /HUD/LoseScreen\nexpect timescale == 0\n";
    script += "expect gold == 1500\nquit\n";
    std::string out;
    ASSERT_EQ(PlayText("lose" + std::to_string(l.mission) + ".txt", script, out, 60000), 0) << script << "\n" << out;
    Saved();
    EXPECT_EQ(PlayerData::Gold(), 1500) << "a lost mission pays nothing";
}

INSTANTIATE_TEST_SUITE_P(Missions, MissionLosses, ::testing::ValuesIn(kLosses),
                         [](const ::testing::TestParamInfo<MissionLoss>& i) {
                             std::string way = i.param.play ? "LoseZone" : "Countdown";
                             return "Mission" + std::to_string(i.param.mission) + way;
                         });
