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

enum class Way { Countdown, LoseZone, Damage, LostLog };
const char* const kWayNames[] = {"Countdown", "LoseZone", "Damage", "LostLog"};
const char* const kWayWords[] = {"idles past the countdown", "drives into the lose zone",
                                 "knocks the car to tow about", "loses a log"};

struct MissionLoss {
    int mission;
    Way way;
    const char* play = nullptr;  // the script after the start; none: idle until the countdown has run out
};

void PrintTo(const MissionLoss& l, std::ostream* os) {
    *os << "mission " << l.mission << ": " << kWayWords[static_cast<int>(l.way)];
}

#define SWERVE                                                                            \
    "axis Vertical 1\nframes 600\naxis Horizontal 1\nframes 200\naxis Horizontal -1\nframes 200\n" \
    "axis Horizontal 0\nframes 300\n"

// One for each mission that can be lost, the cheapest way a careless player
// finds: a mission with a lose zone is lost in it rather than by idling.
const MissionLoss kLosses[] = {
    {4, Way::Countdown},
    {9, Way::Countdown},
    {17, Way::Countdown},
    {19, Way::Countdown},
    {24, Way::Countdown},
    {25, Way::Countdown},
    // Up the pass and over the edge of its first hairpin.
    {8, Way::LoseZone, "drive --low pass_road_drop_1\n"},
    {10, Way::LoseZone, "drive lake_bay_water\n"},
    // Off the quarry track short of the rim, round the finish and over the edge into the pit.
    {13, Way::LoseZone, "drive pass_foot 45,180 75,172 92,150\n"},
    {16, Way::LoseZone, "drive pass_road_drop_1\n"},
    {23, Way::LoseZone, "drive pass_road_drop_1\n"},
    {26, Way::LoseZone, "drive lake_water\n"},
    {27, Way::LoseZone, "drive --low pass_road_drop_1\n"},
    // Up the road past the broken car, then back and forth scraping its side at speed.
    {14, Way::Damage,
     "drive 362,75 366,110\ndrive 368.5,90 368.5,62 364,40\ndrive 372.5,62 372.5,90 366,110\n"
     "drive 368.5,90 368.5,62 364,40\nexpect /HUD/Driving/TowCar/Damage/Count Text.text == \"0/3\"\n"},
    // The loaded MAZ swerved hard at speed rolls and spills its load: down the lane to the
    // highway, then flat out for ten seconds and full lock one way and the other.
    {7, Way::LostLog, "drive highway_midway\n" SWERVE},
    // The logging truck the same way, only ten seconds faster into the swerve: at the MAZ's
    // speed it leans hard and stays up.
    {3, Way::LostLog, "drive highway_midway\naxis Vertical 1\nframes 600\n" SWERVE},
};

class MissionLosses : public Scenario, public ::testing::WithParamInterface<MissionLoss> {};

}  // namespace

TEST_P(MissionLosses, EndOnTheLoseScreenWithNothingPaid) {
    const MissionLoss& l = GetParam();
    MissionEntry m = MissionOf(l.mission);
    ASSERT_GT(m.reward, 0) << "mission " << l.mission << " is not in the mission table";
    Veteran();
    std::string script = "# Mission " + std::to_string(l.mission) + ", " + m.title + ": the player " +
                         kWayWords[static_cast<int>(l.way)] + ".\n";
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
    // The lose screen says when a log was lost; no other way shows that.
    script += std::string("expect active /HUD/LoseScreen/Card/LostLog == ") + (l.way == Way::LostLog ? "true" : "false") + "\n";
    script += "expect gold == 1500\nquit\n";
    std::string out;
    ASSERT_EQ(PlayText("lose" + std::to_string(l.mission) + ".txt", script, out, 60000), 0) << script << "\n" << out;
    Saved();
    EXPECT_EQ(PlayerData::Gold(), 1500) << "a lost mission pays nothing";
}

INSTANTIATE_TEST_SUITE_P(Missions, MissionLosses, ::testing::ValuesIn(kLosses),
                         [](const ::testing::TestParamInfo<MissionLoss>& i) {
                             return "Mission" + std::to_string(i.param.mission) + kWayNames[static_cast<int>(i.param.way)];
                         });
