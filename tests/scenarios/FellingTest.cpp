// The harvester's missions, started from the menu and won with plain input:
// the test driver drives beside each tree, the crane routine works the crane
// through its levers and sticks, and the saw key cuts. No teleport, no value set.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/Asset.hpp"
#include "support/game/ScenarioKit.hpp"

using namespace th;
using th::test::MissionFromMenu;
using th::test::Scenario;

namespace {

struct Felling {
    int mission;
    const char* forest;
    int trees;  // the mission's goal
};

void PrintTo(const Felling& f, std::ostream* os) { *os << "mission " << f.mission << " in " << f.forest; }

const Felling kFellings[] = {
    {2, "birch_grove", 3}, {12, "ridge_forest", 6}, {21, "west_forest", 10}, {30, "north_forest", 11}};

struct Tree {
    int number;
    float x, z;
    float stopX = 0, stopZ = 0;  // where the harvester stops for it: on the road, a little to its side
};

struct Stand {
    float x, z, dirX, dirZ;  // the landing, where the harvester starts, and the way it faces there
    std::vector<Tree> trees;
};

// The forest's landing and standing trees (numbered as the scene names them),
// each with the stop beside it on the nearest road, 2.5 m off the middle towards it.
Stand StandOf(const std::string& forest) {
    std::string text;
    EXPECT_TRUE(Assets::ReadText("map/layout.json", text));
    Value layout = Value::Parse(text);
    Stand out{};
    for (auto& f : layout.find("forests")->items()) {
        if (f.find("name")->asString() != forest) continue;
        const Value& landing = *f.find("landing");
        float yaw = static_cast<float>(landing.find("yaw")->asNumber()) * Mathf::Deg2Rad;
        out.x = static_cast<float>(landing.find("position")->items()[0].asNumber());
        out.z = static_cast<float>(landing.find("position")->items()[2].asNumber());
        out.dirX = std::sin(yaw), out.dirZ = std::cos(yaw);
        int n = 0;
        for (auto& t : f.find("trees")->items()) {
            const auto& p = t.find("position")->items();
            Tree tree{++n, static_cast<float>(p[0].asNumber()), static_cast<float>(p[2].asNumber())};
            float best = 1e9f, qx = 0, qz = 0;
            for (auto& road : layout.find("roads")->items()) {
                const auto& pts = road.find("points")->items();
                for (size_t i = 0; i + 1 < pts.size(); ++i) {
                    float ax = pts[i].items()[0].asNumber(), az = pts[i].items()[2].asNumber();
                    float bx = pts[i + 1].items()[0].asNumber(), bz = pts[i + 1].items()[2].asNumber();
                    float dx = bx - ax, dz = bz - az, l = std::hypot(dx, dz);
                    float u = l > 0 ? std::clamp(((tree.x - ax) * dx + (tree.z - az) * dz) / (l * l), 0.0f, 1.0f) : 0;
                    float cx = ax + u * dx, cz = az + u * dz, d = std::hypot(tree.x - cx, tree.z - cz);
                    if (d < best) best = d, qx = cx, qz = cz;
                }
            }
            tree.stopX = qx + (tree.x - qx) / best * 2.5f;
            tree.stopZ = qz + (tree.z - qz) / best * 2.5f;
            out.trees.push_back(tree);
        }
    }
    return out;
}

std::string Press(const std::string& button) { return "key " + button + " down\nframes 2\nkey " + button + " up\nframes 5\n"; }

class HarvesterMissions : public Scenario, public ::testing::WithParamInterface<Felling> {};

}  // namespace

TEST_P(HarvesterMissions, AreWonFromTheMenuByCraneAndSaw) {
    const Felling& m = GetParam();
    Stand stand = StandOf(m.forest);
    std::vector<Tree>& trees = stand.trees;
    ASSERT_GT(static_cast<int>(trees.size()), m.trees) << "a mission never needs every tree of its forest";
    // The trees nearest their road, taken from the one farthest ahead of the
    // landing back along the road: the harvester drives forwards onto the first
    // stop and backs from stop to stop after it, so that it always stands along
    // the road with its tree square to its side, well inside the slew's reach.
    std::sort(trees.begin(), trees.end(), [](const Tree& a, const Tree& b) {
        return std::hypot(a.x - a.stopX, a.z - a.stopZ) < std::hypot(b.x - b.stopX, b.z - b.stopZ);
    });
    trees.resize(m.trees);
    auto ahead = [&](float x, float z) { return (x - stand.x) * stand.dirX + (z - stand.z) * stand.dirZ; };
    std::sort(trees.begin(), trees.end(),
              [&](const Tree& a, const Tree& b) { return ahead(a.stopX, a.stopZ) > ahead(b.stopX, b.stopZ); });

    Veteran();
    std::string n = std::to_string(m.mission);
    std::string script = "# Mission " + n + ": from the menu, the harvester fells its trees by crane and saw.\n";
    script += MissionFromMenu(m.mission) + "print time\n";
    // Once a tree is felled the crane eases back to its raised pose, so that
    // every tree is reached from the same pose.
    const std::string mode = "/HUD/Driving/CraneSwitch CraneControls.inCraneMode";
    char point[96];
    float x = stand.x, z = stand.z;
    for (size_t i = 0; i < trees.size(); ++i) {
        const Tree& t = trees[i];
        script += "drive";
        float gain = ahead(t.stopX, t.stopZ) - ahead(x, z);
        if (i == 0 && gain > 12) {
            std::snprintf(point, sizeof point, " %.1f,%.1f", t.stopX - stand.dirX * 8, t.stopZ - stand.dirZ * 8);
            script += point;
        } else {
            // Backwards in steps short enough to be backed straight.
            int steps = static_cast<int>(std::ceil(std::hypot(t.stopX - x, t.stopZ - z) / 10));
            for (int k = 1; k < steps; ++k) {
                float u = static_cast<float>(k) / steps;
                std::snprintf(point, sizeof point, " %.1f,%.1f", x + (t.stopX - x) * u, z + (t.stopZ - z) * u);
                script += point;
            }
        }
        std::snprintf(point, sizeof point, " %.1f,%.1f\n", t.stopX, t.stopZ);
        script += point + Press("Crane") + "expect " + mode + " == true\n";
        // Taken 2.5 m up the trunk, lifted on the boom's lever once sawn, let go.
        std::string tree = "\"/Forests/" + std::string(m.forest) + "/Tree " + std::to_string(t.number) + "\"";
        script += "crane open\ncrane reach " + tree + " 2.5\ncrane grab\n" + Press("Saw");
        script += "axis Lever1 -1\nframes 60\naxis Lever1 0\nframes 5\ncrane open\n";
        if (i + 1 < trees.size())  // the last one wins the mission
            script += Press("CraneEase") + "frames 70\n" + Press("Crane") + "expect " + mode + " == false\n";
        x = t.stopX, z = t.stopZ;
    }
    script += "frames 30\nexpect outcome == won\nprint time\n";
    std::string out;
    ASSERT_EQ(PlayText("felling" + n + ".txt", script, out, 200000), 0) << script << "\n" << out;
    // From the controls in hand to the win (less the 30 frames after it), for the balance table.
    size_t first = out.find("time = "), last = out.rfind("time = ");
    ASSERT_NE(first, last) << out;
    std::printf("balance: mission %d (TimberHarvester): won in %.1f s of crane and saw work, %d trees\n", m.mission,
                std::stod(out.substr(last + 7)) - std::stod(out.substr(first + 7)) - 0.5, m.trees);
    EXPECT_GE(PlayerData::highestLevel, 30);
}

INSTANTIATE_TEST_SUITE_P(Missions, HarvesterMissions, ::testing::ValuesIn(kFellings),
                         [](const ::testing::TestParamInfo<Felling>& i) {
                             return "Mission" + std::to_string(i.param.mission);
                         });
