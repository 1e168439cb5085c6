// The harvester's missions, started from the menu and won with plain input:
// the test driver drives beside each tree, the crane routine works the crane
// through its levers and sticks, and the saw key cuts. No teleport, no value set.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/Asset.hpp"
#include "support/game/ScenarioKit.hpp"

using namespace th;
using th::test::Scenario;

namespace {

struct Felling {
    int mission;
    const char* forest;
    int trees;  // the mission's goal
};

void PrintTo(const Felling& f, std::ostream* os) { *os << "mission " << f.mission << " in " << f.forest; }

const Felling kFellings[] = {{2, "birch_grove", 3}, {12, "ridge_forest", 6}};

struct Tree {
    int number;
    float x, z;
    float along = 0;        // how far along its road the nearest road point lies
    float stopX, stopZ;     // where the harvester stops for it: on the road, a little to its side
    float dirX, dirZ;       // the road's way there
    bool left = false;      // on the left of the road, looking along it
};

// The forest's standing trees (numbered as the scene names them), each with
// the stop beside it on the nearest road, 2.5 m off the middle towards it.
std::vector<Tree> Stand(const std::string& forest) {
    std::string text;
    EXPECT_TRUE(Assets::ReadText("map/layout.json", text));
    Value layout = Value::Parse(text);
    std::vector<Tree> out;
    for (auto& f : layout.find("forests")->items()) {
        if (f.find("name")->asString() != forest) continue;
        int n = 0;
        for (auto& t : f.find("trees")->items()) {
            const auto& p = t.find("position")->items();
            Tree tree{++n, static_cast<float>(p[0].asNumber()), static_cast<float>(p[2].asNumber())};
            float best = 1e9f, qx = 0, qz = 0;
            for (auto& road : layout.find("roads")->items()) {
                const auto& pts = road.find("points")->items();
                float walked = 0;
                for (size_t i = 0; i + 1 < pts.size(); ++i) {
                    float ax = pts[i].items()[0].asNumber(), az = pts[i].items()[2].asNumber();
                    float bx = pts[i + 1].items()[0].asNumber(), bz = pts[i + 1].items()[2].asNumber();
                    float dx = bx - ax, dz = bz - az, l = std::hypot(dx, dz);
                    float u = l > 0 ? std::clamp(((tree.x - ax) * dx + (tree.z - az) * dz) / (l * l), 0.0f, 1.0f) : 0;
                    float cx = ax + u * dx, cz = az + u * dz, d = std::hypot(tree.x - cx, tree.z - cz);
                    if (d < best) {
                        best = d, qx = cx, qz = cz, tree.along = walked + u * l;
                        tree.dirX = l > 0 ? dx / l : 0, tree.dirZ = l > 0 ? dz / l : 1;
                    }
                    walked += l;
                }
            }
            tree.left = tree.dirZ * (tree.x - qx) - tree.dirX * (tree.z - qz) < 0;
            tree.stopX = qx + (tree.x - qx) / best * 2.5f;
            tree.stopZ = qz + (tree.z - qz) / best * 2.5f;
            out.push_back(tree);
        }
    }
    return out;
}

std::string Press(const std::string& button) { return "key " + button + " down\nframes 2\nkey " + button + " up\nframes 5\n"; }

class HarvesterMissions : public Scenario, public ::testing::WithParamInterface<Felling> {};

}  // namespace

TEST_P(HarvesterMissions, AreWonFromTheMenuByCraneAndSaw) {
    const Felling& m = GetParam();
    std::vector<Tree> stand = Stand(m.forest);
    ASSERT_GT(static_cast<int>(stand.size()), m.trees) << "a mission never needs every tree of its forest";
    // The trees nearest their road: those on one side taken in turn along it,
    // then those on the other on the way back, so that the harvester always
    // stands along the road with its tree to one side, never nose to a trunk.
    std::sort(stand.begin(), stand.end(), [](const Tree& a, const Tree& b) {
        return std::hypot(a.x - a.stopX, a.z - a.stopZ) < std::hypot(b.x - b.stopX, b.z - b.stopZ);
    });
    stand.resize(m.trees);
    std::sort(stand.begin(), stand.end(), [](const Tree& a, const Tree& b) {
        if (a.left != b.left) return a.left;
        return a.left ? a.along < b.along : a.along > b.along;
    });

    Veteran();
    std::string n = std::to_string(m.mission);
    std::string script = "# Mission " + n + ": from the menu, the harvester fells its trees by crane and saw.\n";
    script += "frames 2\nclick /UI/Title/Play\nframes 2\n";
    script += "click /UI/Mode/Missions\nframes 2\nclick /UI/Levels/Grid/Level" + n + "\nframes 120\n";
    script += "expect scene == game\nexpect missionLevel == " + n + "\n";
    script += "click /HUD/MissionText/Card/Ok\nframes 70\nexpect timescale == 1\n";
    char point[96];
    for (const Tree& t : stand) {
        std::snprintf(point, sizeof point, "%.1f,%.1f", t.stopX, t.stopZ);
        std::string tree = "\"/Forests/" + std::string(m.forest) + "/Tree " + std::to_string(t.number) + "\"";
        script += std::string("drive ") + point + "\n" + Press("Crane");
        // Taken 2.5 m up the trunk, lifted on the boom's lever once sawn, let go.
        script += "crane open\ncrane reach " + tree + " 2.5\ncrane grab\n" + Press("Saw");
        script += "axis Lever1 -1\nframes 60\naxis Lever1 0\nframes 5\ncrane open\n" + Press("Crane");
    }
    script += "frames 30\nexpect outcome == won\n";
    std::string out;
    ASSERT_EQ(PlayText("felling" + n + ".txt", script, out, 200000), 0) << script << "\n" << out;
    EXPECT_GE(PlayerData::highestLevel, 30);
}

INSTANTIATE_TEST_SUITE_P(Missions, HarvesterMissions, ::testing::ValuesIn(kFellings),
                         [](const ::testing::TestParamInfo<Felling>& i) {
                             return "Mission" + std::to_string(i.param.mission);
                         });
