// The test driver: the map's places and roads it plans by, and how it drives
// the shipped game scene: only through the input, letting go while the game
// stands still, and giving up with the place named when it gets nowhere.
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "driver/RoadMap.hpp"
#include "driver/TestDriver.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
const RoadMap& map() { return RoadMap::Shipped(); }

// An unknown name records a failure and the caller goes on with a default Vector3; the ASSERT
// macros can't be used here because they return without a value.
Vector3 place(const std::string& name) {
    Vector3 p;
    EXPECT_TRUE(map().FindPlace(name, p)) << name;
    return p;
}

// Ground distance from p to the nearest centreline of the shipped roads.
float offRoad(Vector3 p) {
    std::string text;
    Assets::ReadText("map/layout.json", text);
    // Being static, the layout is parsed on the first call only, and the references taken in the
    // loop below stay valid for the whole run.
    static const Value layout = Value::Parse(text);
    float best = 1e9f;
    for (auto& r : layout.find("roads")->items()) {
        const auto& pts = r.find("points")->items();
        for (size_t i = 1; i < pts.size(); ++i) {
            // Elements 0 and 2 of a point are x and z; height is left out so that slopes don't
            // count as distance from the road.
            Vector2 a(static_cast<float>(pts[i - 1][0].asNumber()), static_cast<float>(pts[i - 1][2].asNumber()));
            Vector2 b(static_cast<float>(pts[i][0].asNumber()), static_cast<float>(pts[i][2].asNumber()));
            Vector2 q(p.x, p.z), ab = b - a;
            // Projects q onto the segment and clamps to its ends. With a = (0, 0), b = (10, 0) and
            // q = (4, 3), t is 40 / 100 = 0.4, the nearest point is (4, 0) and the distance 3. The
            // 1e-6 floor keeps two equal points from dividing by zero: t is then 0 and the
            // distance is taken to a.
            float t = Mathf::Clamp01(Vector2::Dot(q - a, ab) / std::max(1e-6f, Vector2::Dot(ab, ab)));
            best = std::min(best, Vector2::Distance(q, a + ab * t));
        }
    }
    // Without a single segment this is still 1e9, which fails a caller's upper limit instead of
    // passing unnoticed.
    return best;
}

// Sums ground distances without height, so the result can be compared with the straight line
// between two places. A path of fewer than two points has length 0.
float length(const std::vector<Vector3>& path) {
    float l = 0;
    for (size_t i = 1; i < path.size(); ++i) l += Vector2::Distance({path[i - 1].x, path[i - 1].z}, {path[i].x, path[i].z});
    return l;
}
}  // namespace

TEST(RoadMap, NamesEveryKindOfPlaceOfTheLayout) {
    for (const char* name : {"base_gate_north", "crossroads", "sawmill_delivery", "north_forest_landing",
                             "giver_crossroads", "reset_fuel_station", "sawmill", "fuel_station", "pass_climb_3"})
        place(name);
    Vector3 p;
    EXPECT_FALSE(map().FindPlace("atlantis", p));
    ASSERT_TRUE(map().FindChain("lake_loop"));
    EXPECT_GT(map().FindChain("lake_loop")->size(), 5u);
    // Chains and places are looked up separately: the name of a place doesn't find a chain.
    EXPECT_FALSE(map().FindChain("crossroads"));
    // An offset of (3, 0, 2) is about 3.6 from the place and still counts as near; 40 away, the
    // text gives a distance instead.
    EXPECT_EQ(map().Describe(place("crossroads") + Vector3(3, 0, 2)), "near crossroads");
    EXPECT_NE(map().Describe(place("crossroads") + Vector3(40, 0, 0)).find(" m from "), std::string::npos);
}

TEST(RoadMap, AWayKeepsToTheRoadsAndCrossesTheYardsStraight) {
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {{"base_gate_north", "crossroads"}, {"crossroads", "pass_top"}, {"lake_west_shore", "east_road_bend"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        Vector3 a = place(c.from), b = place(c.to);
        std::vector<Vector3> path = map().Path(a, b);
        ASSERT_GE(path.size(), 3u);
        EXPECT_EQ(path.front(), a);
        EXPECT_EQ(path.back(), b);
        // The first and last points are left out because they are the places themselves, which may
        // stand beside a road.
        for (size_t i = 1; i + 1 < path.size(); ++i) EXPECT_LT(offRoad(path[i]), 3.0f) << "point " << i;
        float straight = Vector2::Distance({a.x, a.z}, {b.x, b.z});
        // The limit scales with the trip: places 100 apart must be joined by less than 220 of
        // driving.
        EXPECT_LT(length(path), 2.2f * straight) << "no detours";
    }
    // From the fuel station into the base's north gate: across the paved yard, not round by its lane.
    std::vector<Vector3> out = map().Path(place("fuel_station"), place("base_gate_north"));
    EXPECT_LT(length(out), 75.0f);
}

// Load reports a bad layout by returning false and filling the error text. The cases are a missing
// "roads" list, a road point with two numbers instead of three, and a link to node 3 where only
// node 0 exists. Each case gets a new RoadMap, so nothing carries over from the one before.
TEST(RoadMap, ALayoutWithoutWhatTheDriverNeedsIsRefusedWithTheReason) {
    struct Case {
        const char* layout;
        const char* says;
    } cases[] = {
        {R"({"nodes": []})", "no \"roads\" or \"nodes\""},
        {R"({"roads": [{"name": "r", "points": [[0, 0]]}], "nodes": [{"position": [0, 0, 0]}]})", "not [x, y, z]"},
        {R"({"roads": [], "nodes": [{"position": [0, 0, 0], "links": [3]}]})", "links to 3, which is not a node"},
    };
    for (const Case& c : cases) {
        RoadMap m;
        std::string error;
        EXPECT_FALSE(m.Load(Value::Parse(c.layout), error)) << c.layout;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

namespace {
// The shipped game scene in a mission, running, with no one at the controls.
class DrivingTheGame : public ::testing::Test {
protected:
    // The regime and level are static, so they are reset first to drop what an earlier test left,
    // then set before the scene loads. The assertions at the end guarantee a vehicle and running
    // time, which the helpers and tests below rely on.
    void SetUp() override {
        PlayerData::ResetClassState();
        PlayerData::SetGameRegime(GameRegime::Missions);
        PlayerData::missionLevel = 3;
        w.LoadScene(std::string("game"));
        w.Step(120);
        ASSERT_TRUE(GameManager::instance && GameManager::instance->playerTransform);
        ASSERT_EQ(Time::timeScale(), 1.0f);
    }
    // Runs even when an assertion in SetUp or in the test has failed, hence the null check. The
    // time scale is global, and a test that ends early while it is 0 would otherwise leave the
    // next one standing still.
    void TearDown() override {
        if (TestDriver* d = TestDriver::Of(&w.world())) d->Stop();
        Time::setTimeScale(1);
    }
    TestDriver& driver() { return *TestDriver::Of(&w.world()); }
    // Looked up on each call, so that after a scene reload it follows the new vehicle rather than
    // a stale pointer.
    Vector3 vehicle() { return GameManager::instance->playerTransform->position(); }
    TestWorld w;
};
}  // namespace

// A refused command must come back with ok false and a reason, and must not start a drive. In
// "--speed crossroads" the place name is taken as the option's value, which is why the complaint
// is about a number.
TEST_F(DrivingTheGame, TheCommandRefusesWhatItCannotDo) {
    struct Case {
        const char* line;
        const char* says;
    } cases[] = {
        {"drive atlantis", "the map has no place \"atlantis\""},
        {"drive chain:nowhere", "no checkpoint chain \"nowhere\""},
        {"drive --fast crossroads", "unknown option --fast"},
        {"drive --speed crossroads", "--speed needs a number"},
        {"drive", "usage: drive"},
    };
    for (const Case& c : cases) {
        ConsoleResult r = Console::Execute(c.line);
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
    // The running mission's way, only while one runs that the mission table knows.
    PlayerData::missionLevel = 99;
    EXPECT_NE(Console::Execute("drive goal").error.find("mission 99 is not in the mission table"), std::string::npos);
    PlayerData::SetGameRegime(GameRegime::Free);
    // The level is still 99 here, so this answer also shows that the regime is checked before the
    // mission table.
    EXPECT_NE(Console::Execute("drive goal").error.find("no mission is running"), std::string::npos);
    EXPECT_EQ(driver().state(), TestDriver::State::Idle);
}

TEST_F(DrivingTheGame, ItDrivesThroughTheInputAndLetsGoWhileTheGameStandsStill) {
    Vector3 start = vehicle();
    ASSERT_TRUE(Console::Execute("drive sawmill_delivery").ok);
    w.StepSeconds(4);
    EXPECT_GT(Input::GetAxis("Vertical"), 0.1f) << "the throttle is the player's axis";
    EXPECT_GT(Vector3::Distance(vehicle(), start), 10.0f);
    Time::setTimeScale(0);  // a text to read, a pause
    w.Step(3);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    // Standing still suspends the drive without ending it; that is why it can go on below without
    // a second command.
    EXPECT_EQ(driver().state(), TestDriver::State::Driving);
    Time::setTimeScale(1);
    w.StepSeconds(2);
    EXPECT_GT(Input::GetAxis("Vertical"), 0.1f) << "and drives on when it runs again";
    ASSERT_TRUE(Console::Execute("drive stop").ok);
    w.Step(2);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(driver().state(), TestDriver::State::Idle);
}

TEST_F(DrivingTheGame, ItGivesUpNamingWhereItStuckWhenTheWayIsWalled) {
    // Straight at a point behind the garage: the wall is in the way.
    ASSERT_TRUE(Console::Execute("drive -26,-445").ok);
    // Steps a simulated second at a time and stops as soon as the state changes. The cap of 240
    // keeps a driver that never gives up from hanging the test; the assertion after the loop then
    // fails.
    for (int s = 0; s < 240 && driver().state() == TestDriver::State::Driving; ++s) w.StepSeconds(1);
    ASSERT_EQ(driver().state(), TestDriver::State::Failed);
    const std::string& why = driver().message();
    EXPECT_NE(why.find("drive: gave up at ("), std::string::npos) << why;
    EXPECT_NE(why.find("on the way to -26,-445"), std::string::npos) << why;
    EXPECT_NE(why.find("no headway"), std::string::npos) << why;
    Vector3 p = vehicle();
    // Measured on the ground from the target, so a vehicle that got through or around the wall
    // would fail here even if the message were right.
    EXPECT_GT(Vector2::Distance({p.x, p.z}, {-26, -445}), 15.0f) << "it stopped at the wall, not past it: " << why;
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f) << "and let go";
}

TEST_F(DrivingTheGame, TheNextLevelEndsTheDriveWithItsControlsLetGo) {
    ASSERT_TRUE(Console::Execute("drive sawmill_delivery").ok);
    w.StepSeconds(3);
    // The throttle has to be open before the reload, or the zero at the end would prove nothing
    // about letting go.
    ASSERT_GT(Input::GetAxis("Vertical"), 0.1f);
    w.LoadScene(std::string("game"));  // the same level again: another vehicle
    w.Step(2);
    EXPECT_EQ(driver().state(), TestDriver::State::Failed);
    EXPECT_NE(driver().message().find("the vehicle is gone"), std::string::npos) << driver().message();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}
