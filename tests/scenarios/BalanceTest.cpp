// The balance table in docs/balance.md against the game's own mission table:
// the figures the scenarios measured, the countdowns and rewards they allow,
// and what one campaign pays for in the garage.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "core/CarType.hpp"
#include "core/GameData.hpp"
#include "core/PlayerCar.hpp"
#include "support/game/ScenarioKit.hpp"

using namespace th;

namespace {

struct Row {
    std::vector<std::string> cells;
    std::string line;
};

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The rows of the table under `heading` (up to the next heading), header and rule left out.
std::vector<Row> TableRows(const std::string& heading) {
    std::ifstream in(std::string(TH_SOURCE_DIR) + "/docs/balance.md");
    EXPECT_TRUE(in) << "docs/balance.md is missing";
    std::vector<Row> rows;
    std::string line;
    bool inSection = false;
    int seen = 0;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) inSection = line == heading;
        if (!inSection || line.rfind("|", 0) != 0) continue;
        if (seen++ < 2) continue;  // the header and the rule under it
        Row r{{}, line};
        std::stringstream cells(line.substr(1));
        std::string cell;
        while (std::getline(cells, cell, '|')) r.cells.push_back(Trim(cell));
        rows.push_back(r);
    }
    return rows;
}

// A figure such as "25.5 s", "406 m", "2000"; -1 for an empty cell or "none".
double Figure(const std::string& cell) {
    if (cell.empty() || cell == "none") return -1;
    return std::stod(cell);
}

struct Mission : th::test::MissionEntry {
    double time = -1, clock = -1;  // the driver's time and what the countdown used, as the table has them
};

// The campaign's missions by number: the game's data with the table's measured figures.
std::map<int, Mission> Missions() {
    std::map<int, Mission> out;
    for (int n = 1; n <= PlayerData::LASTMISSION; ++n) static_cast<th::test::MissionEntry&>(out[n]) = th::test::MissionOf(n);
    for (const Row& r : TableRows("# The campaign's balance")) {
        int n = std::stoi(r.cells[0]);
        if (out.count(n)) out[n].time = Figure(r.cells[3]), out[n].clock = Figure(r.cells[4]);
    }
    return out;
}

}  // namespace

TEST(Balance, TheTableInTheDocsIsTheGamesMissionTable) {
    std::map<int, Mission> game = Missions();
    std::vector<Row> rows = TableRows("# The campaign's balance");
    ASSERT_EQ(rows.size(), game.size()) << "one row a mission";
    int expected = 1;
    for (const Row& r : rows) {
        ASSERT_EQ(r.cells.size(), 9u) << r.line;
        int n = std::stoi(r.cells[0]);
        EXPECT_EQ(n, expected++) << "in campaign order: " << r.line;
        const Mission& m = game[n];
        EXPECT_EQ(r.cells[0], std::to_string(n) + " " + m.title) << r.line;
        EXPECT_EQ(r.cells[1], m.vehicle) << r.line;
        EXPECT_EQ(Figure(r.cells[5]), m.countdown > 0 ? m.countdown : -1) << r.line;
        EXPECT_EQ(Figure(r.cells[8]), m.reward) << r.line;
        EXPECT_EQ(m.countdown > 0 && m.time > 0, Figure(r.cells[4]) > 0)
            << "a measured mission with a countdown says what it used on the clock: " << r.line;
    }
}

TEST(Balance, EveryCountdownLeavesAPersonAThirdMoreThanTheTestDriverUsed) {
    for (auto& [n, m] : Missions()) {
        if (m.countdown <= 0 || m.clock <= 0) continue;
        EXPECT_GE(m.countdown, 1.3 * m.clock) << "mission " << n << " " << m.title << ": " << m.countdown
                                              << " s on the clock for a drive that used " << m.clock << " s";
    }
}

TEST(Balance, ALaterMissionThatTakesLongerNeverPaysLess) {
    std::map<int, Mission> all = Missions();
    for (auto& [i, a] : all)
        for (auto& [j, b] : all)
            if (j > i && a.time > 0 && b.time >= a.time)
                EXPECT_GE(b.reward, a.reward) << "mission " << j << " (" << b.time << " s) pays " << b.reward
                                              << ", less than the shorter mission " << i << " (" << a.time
                                              << " s) before it at " << a.reward;
}

TEST(Balance, OneCampaignPaysForEveryVehicleOfTheGarageAfterTheMissionsTheDocsSay) {
    std::vector<PlayerCarRef> garage = DefaultVehicleTable();
    std::sort(garage.begin(), garage.end(), [](auto& a, auto& b) { return a->price < b->price; });
    std::vector<Row> rows = TableRows("## The garage");
    std::map<int, Mission> missions = Missions();
    int money = 1500, spent = 0;  // a new player's
    auto mission = missions.begin();
    size_t row = 0;
    for (auto& car : garage) {
        if (car->price == 0) continue;  // owned from the start
        spent += car->price;
        while (money < spent && mission != missions.end()) money += (mission++)->second.reward;
        ASSERT_GE(money, spent) << "the campaign does not pay for the " << EnumNames<CarType>::names[static_cast<int>(car->type)];
        ASSERT_LT(row, rows.size()) << "docs/balance.md's garage table lacks a row";
        const Row& r = rows[row++];
        EXPECT_EQ(r.cells[0], EnumNames<CarType>::names[static_cast<int>(car->type)]) << r.line;
        EXPECT_EQ(Figure(r.cells[1]), car->price) << r.line;
        EXPECT_EQ(Figure(r.cells[2]), std::prev(mission)->first) << r.line;
    }
    EXPECT_EQ(row, rows.size()) << "a row for a vehicle the garage does not sell";
}
