// The explored map across a quit and a new start, played on the shipped game:
// the test driver reveals the central road, the save file keeps it, and the
// next start shows it again (the console's value and the map screen's count).
#include <fstream>
#include <regex>

#include "core/GameData.hpp"
#include "engine/scene/Asset.hpp"
#include "engine/scene/Value.hpp"
#include "support/game/ScenarioKit.hpp"

using namespace th;
using th::test::Scenario;

namespace {
// The last value a script printed for `what`.
std::string lastPrinted(const std::string& out, const std::string& what) {
    std::string found;
    std::regex re(what + " = ([^\\n]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it) found = (*it)[1];
    return found;
}

// The ground position of a named place of the map's layout.
const Value* findPlace(const Value& v, const std::string& name) {
    if (v.isObject()) {
        if (const Value* n = v.find("name"); n && n->isString() && n->asString() == name && v.find("position")) return &v;
        for (auto& [key, child] : v.members())
            if (const Value* p = findPlace(child, name)) return p;
    } else if (v.isArray()) {
        for (auto& child : v.items())
            if (const Value* p = findPlace(child, name)) return p;
    }
    return nullptr;
}
Vector3 place(const std::string& name) {
    std::string text;
    Assets::ReadText("map/layout.json", text);
    static const Value layout = Value::Parse(text);
    const Value* p = findPlace(layout, name);
    if (!p) return {};
    auto& xyz = p->find("position")->items();
    return {static_cast<float>(xyz[0].asNumber()), static_cast<float>(xyz[1].asNumber()),
            static_cast<float>(xyz[2].asNumber())};
}

// The saved grid's byte for a world point (256 cells over the 1024 m map centred on 0).
int savedCell(const GameData& d, Vector3 p) {
    int x = static_cast<int>(std::nearbyint(p.x / 4)) + 128, y = static_cast<int>(std::nearbyint(p.z / 4)) + 128;
    return (*d.fogOfWar)[static_cast<size_t>(y) * 256 + x];
}
}  // namespace

TEST_F(Scenario, TheGroundADriveRevealedSurvivesQuittingAndStartingAgain) {
    std::string out;
    ASSERT_EQ(Play("map_drive.txt", out, 8000), 0) << out;
    std::string explored = lastPrinted(out, "explored");
    std::string shown = lastPrinted(out, "/Map HUD/Screen/Bar/Explored Text.text");
    ASSERT_FALSE(explored.empty()) << out;
    EXPECT_EQ(shown.rfind("Explored: ", 0), 0u) << shown;

    SaveStore::Flush();
    std::ifstream f(w.dataDir() + "/playerDatav0_2.dat", std::ios::binary);
    GameData d = DecodeGameData({std::istreambuf_iterator<char>(f), {}});
    ASSERT_TRUE(d.fogOfWar);
    ASSERT_EQ(d.fogOfWar->size(), 256u * 256u);
    const int partial = 89;  // explored, out of view
    for (const char* seen : {"base_gate_north", "central_road_midway"}) EXPECT_LE(savedCell(d, place(seen)), partial) << seen;
    for (const char* unseen : {"far_yard", "crossroads", "sawmill_gate"}) EXPECT_EQ(savedCell(d, place(unseen)), 255) << unseen;

    std::string again;
    ASSERT_EQ(Play("map_next_start.txt", again), 0) << again;
    EXPECT_NEAR(std::stod(lastPrinted(again, "explored")), std::stod(explored), 0.002);
    EXPECT_EQ(lastPrinted(again, "/Map HUD/Screen/Bar/Explored Text.text"), shown);
}
