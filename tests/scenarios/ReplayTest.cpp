// Recording a run and playing it back on the binary: a mission won from the
// menu by keys and the test driver replays headless to the same end, bodies
// and money; a damaged recording or one of another build is refused.
#include <fstream>
#include <sstream>

#include "engine/replay/Recording.hpp"
#include "support/game/ScenarioKit.hpp"

using namespace th;
using th::test::Scenario;

namespace {
// The first mission as a new player: the menu by keys, the tutorial and the
// text by clicks, the drive by the driver and the keys.
const char* kMission1 = R"(frames 2
key Return down
frames 1
key Return up
frames 2
click /UI/Steering/Buttons
frames 2
click /UI/Mode/Missions
frames 2
click /UI/Levels/Grid/Level1
frames 120
click /HUD/TutorialCommon/Card/GotIt
frames 2
click /HUD/MissionText/Card/Ok
frames 30
key L down
frames 2
key L up
frames 40
drive crossroads
expect outcome == won
frames 30
quit
)";

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Replay : public Scenario {
protected:
    // Records the first mission into the test's folder once.
    std::string Recorded() {
        std::string file = w.tempPath("mission1.rec"), out;
        EXPECT_EQ(PlayText("record.txt", kMission1, out, 20000, "--record " + file), 0) << out;
        EXPECT_NE(out.find("recorded "), std::string::npos) << out;
        return file;
    }
    int Replayed(const std::string& file, std::string& out) { return Run("--replay " + file, out); }
};
}  // namespace

TEST_F(Replay, ARecordedMissionReplaysHeadlessToTheSameEnd) {
    std::string file = Recorded();
    std::string text = readFile(file);
    EXPECT_NE(text.find(" k Return 1"), std::string::npos) << "the keys are in it";
    EXPECT_NE(text.find(" sa Vertical "), std::string::npos) << "and the driver's throttle";
    EXPECT_NE(text.find("outcome won gold 2300"), std::string::npos) << "the end it reached";
    // Meanwhile this player has gone on: the replay plays from the save the
    // recording began with, in a folder of its own, and leaves this one be.
    Veteran();
    std::string out;
    ASSERT_EQ(Replayed(file, out), 0) << out;
    EXPECT_NE(out.find("the same end as the recording"), std::string::npos) << out;
    Saved();
    EXPECT_EQ(PlayerData::highestLevel, 30);
    // A run that did not end as recorded says so, with both ends.
    Recording other;
    std::string error;
    ASSERT_TRUE(Recording::Read(text, other, error)) << error;
    other.end = "bodies 0123456789abcdef scene game outcome lost";
    std::ofstream(w.tempPath("other.rec"), std::ios::binary) << other.Write();
    std::string differs;
    EXPECT_EQ(Replayed(w.tempPath("other.rec"), differs), 3) << differs;
    EXPECT_NE(differs.find("the replay ended differently from the recording"), std::string::npos) << differs;
    EXPECT_NE(differs.find("recorded: bodies 0123456789abcdef scene game outcome lost"), std::string::npos) << differs;
}

TEST_F(Replay, ADamagedCutOrForeignRecordingIsRefusedWithTheReason) {
    std::string good = readFile(Recorded());
    Recording foreign;
    std::string error;
    ASSERT_TRUE(Recording::Read(good, foreign, error)) << error;
    foreign.version = "0.0.9 (an older build)";
    std::string changed = good;
    changed[changed.size() / 2] = changed[changed.size() / 2] == '1' ? '2' : '1';
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"changed", changed, "damaged: its checksum does not match"},
        {"cut", good.substr(0, good.size() / 3), "damaged or cut off"},
        {"foreign", foreign.Write(), "made by version 0.0.9 (an older build)"},
        {"script", "frames 2\nquit\n", "not a Taiga Haul input recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = w.tempPath(std::string(c.name) + ".rec");
        std::ofstream(file, std::ios::binary) << c.text;
        std::string out;
        EXPECT_EQ(Replayed(file, out), 2) << out;
        EXPECT_NE(out.find("cannot replay"), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}
