// The committed forest map: its terrain loads, the generator reproduces it,
// and what a driver meets on it holds together (roads drivable, nodes on the
// roads, trees off them, places on flat ground where they belong).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/math/Mathf.hpp"
#include "engine/scene/Asset.hpp"
#include "engine/scene/Terrain.hpp"
#include "engine/scene/Value.hpp"

using namespace th;

namespace {

Vector3 V3(const Value& v) {
    return {static_cast<float>(v[0].asNumber()), static_cast<float>(v[1].asNumber()),
            static_cast<float>(v[2].asNumber())};
}
// Drops the height. World z becomes the Vector2's y, so a `p.y` on a flat point in these tests is
// a z coordinate, not an altitude.
Vector2 XZ(Vector3 v) { return {v.x, v.z}; }
// Num and Str use the result of find directly, so the key must be present in `v`.
float Num(const Value& v, const char* key) { return static_cast<float>(v.find(key)->asNumber()); }
std::string Str(const Value& v, const char* key) { return v.find(key)->asString(); }

// `points` is the centreline and `width` the full width, so an edge lies half of it to either
// side.
struct Road {
    std::string name, kind;
    float width, maxGrade;
    std::vector<Vector3> points;

    // Distance from the centreline, and the direction of the road there.
    std::pair<float, Vector2> Nearest(Vector2 p) const {
        float best = 1e9f;
        Vector2 dir;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            Vector2 a = XZ(points[i]), ab = XZ(points[i + 1]) - a;
            // Projects p onto the segment and clamps to its ends. With a = (0,0) and ab = (10,0),
            // p = (4,3) gives t = 0.4 and distance 3, while p = (13,4) is held at t = 1 and gives
            // 5. Neighbouring points must differ in x or z, or this divides by zero.
            float t = std::clamp(Vector2::Dot(p - a, ab) / ab.sqrMagnitude(), 0.0f, 1.0f);
            float d = (p - (a + ab * t)).magnitude();
            // The direction follows the order of the points, so a caller that doesn't care which
            // way the road runs has to accept its opposite too.
            if (d < best) best = d, dir = ab.normalized();
        }
        return {best, dir};
    }
};

struct Named {
    std::string name;
    Vector3 position;
    float yaw;
};

// Loads the layout, terrain and roads once for the whole suite and shares them as statics. The
// tests only read them, so their order does not matter.
class ForestMap : public ::testing::Test {
protected:
    // The layout comes first because it names the terrain data and gives its position. A failed
    // ASSERT leaves just this function, with the statics partly filled, which is why SetUp checks
    // them again before each test.
    static void SetUpTestSuite() {
        std::string text;
        ASSERT_TRUE(Assets::ReadText("map/layout.json", text));
        std::string error;
        layout_ = Value::Parse(text, &error);
        ASSERT_TRUE(layout_.isObject()) << error;
        terrain_ = TerrainData::Load(Str(L("terrain"), "data"));
        ASSERT_TRUE(terrain_);
        origin_ = V3(*L("terrain").find("position"));
        for (const Value& r : L("roads").items()) {
            Road road{Str(r, "name"), Str(r, "kind"), Num(r, "width"), Num(r, "maxGrade"), {}};
            for (const Value& p : r.find("points")->items()) road.points.push_back(V3(p));
            roads_.push_back(road);
        }
    }
    static void TearDownTestSuite() {
        layout_ = Value();
        terrain_.reset();
        // Set-up appends to this list, so a repeated run of the suite would hold the roads twice
        // if it were not emptied.
        roads_.clear();
    }
    // A fatal failure here keeps the test body from running, where L and Ground would dereference
    // null.
    void SetUp() override { ASSERT_TRUE(terrain_ && layout_.isObject()) << "the committed map does not load"; }

    // Reads a top-level section of the layout. The key must exist, since the result of find is
    // dereferenced unchecked.
    static const Value& L(const char* key) { return *layout_.find(key); }
    // World height of the terrain at p. The lookup takes fractions of the terrain's size: with the
    // origin at -512 and a size of 1024, x = 0 becomes 0.5. The origin's y is added back because
    // the stored heights are relative to it.
    static float Ground(Vector2 p) {
        return origin_.y + terrain_->GetInterpolatedHeight((p.x - origin_.x) / terrain_->size.x,
                                                           (p.y - origin_.z) / terrain_->size.z);
    }
    static float SlopeDeg(Vector2 p) {
        Vector3 n =
            terrain_->GetInterpolatedNormal((p.x - origin_.x) / terrain_->size.x, (p.y - origin_.z) / terrain_->size.z);
        // The y of a unit normal is the cosine of the tilt. Rounding can push it just past 1,
        // where acos gives NaN, hence the clamp.
        return std::acos(std::clamp(n.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Weight of one ground layer at p. The tests below take layer 1 as dirt, 2 as mud and 3 as
    // paved.
    static float Alpha(Vector2 p, int layer) {
        return terrain_->AlphaAt((p.x - origin_.x) / terrain_->size.x, (p.y - origin_.z) / terrain_->size.z, layer);
    }
    // Distance from a road's edge (negative on it) and that road.
    static std::pair<float, const Road*> NearestRoad(Vector2 p) {
        float best = 1e9f;
        const Road* road = nullptr;
        for (const Road& r : roads_) {
            // Roads compete by their edge, not their centreline, so a wide road can win over a
            // narrower one whose middle is closer. On a road 8 m wide, a point 3 m from the centre
            // gives -1. The road returned is null if there are no roads at all.
            float d = r.Nearest(p).first - r.width * 0.5f;
            if (d < best) {
                best = d;
                road = &r;
            }
        }
        return {best, road};
    }
    // Yards are boxes aligned with the x and z axes and have no yaw. `margin` widens them on all
    // four sides, and a point exactly on the border counts as inside.
    static bool InYard(Vector2 p, float margin) {
        for (const Value& y : L("yards").items()) {
            Vector3 c = V3(*y.find("centre"));
            const Value& s = *y.find("size");
            if (std::fabs(p.x - c.x) <= s[0].asNumber() * 0.5 + margin &&
                std::fabs(p.y - c.z) <= s[1].asNumber() * 0.5 + margin)
                return true;
        }
        return false;
    }
    static std::vector<Named> Places(const Value& list) {
        std::vector<Named> out;
        for (const Value& v : list.items()) out.push_back({Str(v, "name"), V3(*v.find("position")), Num(v, "yaw")});
        return out;
    }

    static Value layout_;
    static std::shared_ptr<TerrainData> terrain_;
    static Vector3 origin_;
    static std::vector<Road> roads_;
};

Value ForestMap::layout_;
std::shared_ptr<TerrainData> ForestMap::terrain_;
Vector3 ForestMap::origin_;
std::vector<Road> ForestMap::roads_;

}  // namespace

TEST(MapGenerator, RerunReproducesTheCommittedFilesByteForByte) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's output.
    fs::path out = fs::temp_directory_path() / ("th-mapgen-" + std::to_string(::getpid()));
    std::string cmd = std::string(TH_MAPGEN) + " --out " + out.string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    for (const char* file : {"terrain/forest.json", "terrain/forest.heights", "terrain/forest.splat",
                             "terrain/forest.trees", "map/layout.json", "map/preview.png"}) {
        std::string made = read(out / file), committed = read(fs::path(Assets::Root()) / file);
        // A file that can't be opened reads as empty, so one absent on both sides would otherwise
        // compare as equal.
        EXPECT_FALSE(made.empty()) << file;
        // Compared inside EXPECT_TRUE so that a mismatch prints this message and not the contents
        // of two large binary files.
        EXPECT_TRUE(made == committed) << file << " differs from the committed one: run mapgen and commit its output";
    }
    fs::remove_all(out);
}

TEST_F(ForestMap, TerrainIsAKilometreSquareCentredOnTheOrigin) {
    EXPECT_EQ(terrain_->heightmapResolution, 513);
    EXPECT_EQ(terrain_->alphamapResolution, 512);
    EXPECT_EQ(terrain_->alphamapLayers, 4);
    EXPECT_EQ(terrain_->size, Vector3(1024, 80, 1024));
    // With the size above this fixes the origin at (-512, 0, -512), so the map runs from -512 to
    // 512 on both axes.
    EXPECT_EQ(origin_ + terrain_->size * 0.5f, Vector3(0, 40, 0));  // centred in x and z
    const Value& fog = L("fog");
    EXPECT_EQ(Num(fog, "mapSize"), 1024);
    EXPECT_EQ(fog.find("mapOffset")->Dump(), "[0.0,0.0]");

    std::vector<std::string> protos;
    for (auto& p : terrain_->treePrototypes) protos.push_back(p.prefab);
    EXPECT_EQ(protos, (std::vector<std::string>{"tree:pine", "tree:spruce", "tree:birch", "tree:bush"}));
    EXPECT_GE(terrain_->treeInstanceCount(), 10000);
    EXPECT_LE(terrain_->treeInstanceCount(), 20000);

    // Splat weights make a whole at every sample.
    for (int z = 0; z < terrain_->alphamapResolution; z += 37)
        for (int x = 0; x < terrain_->alphamapResolution; x += 41) {
            float sum = 0;
            // Weights are stored row by row, four to a sample. The strides of 37 and 41 check 14
            // by 13 samples spread over the map instead of all 262144.
            for (int l = 0; l < 4; ++l) sum += terrain_->alphamaps[(z * terrain_->alphamapResolution + x) * 4 + l];
            ASSERT_NEAR(sum, 1, 0.01f) << x << "," << z;
        }
    // The paved road reads as road, the dirt roads as dirt (or mud where it is muddy).
    for (const Road& r : roads_)
        for (size_t i = 1; i + 1 < r.points.size(); ++i) {
            Vector2 p = XZ(r.points[i]);
            if (InYard(p, 2)) continue;  // a yard has its own surface
            if (r.kind == "paved") {
                EXPECT_GT(Alpha(p, 3), 0.6f) << r.name << " at " << p.x << "," << p.y;
            } else {
                // Dirt and mud are added because a muddy stretch blends them: 0.4 of one and 0.3
                // of the other still passes.
                EXPECT_GT(Alpha(p, 1) + Alpha(p, 2), 0.6f) << r.name << " at " << p.x << "," << p.y;
            }
        }
}

TEST_F(ForestMap, RoadsAreFlatAcrossAndWithinTheirGrades) {
    int steepRoads = 0;
    for (const Road& r : roads_) {
        EXPECT_TRUE(r.kind == "paved" || r.kind == "dirt") << r.name;
        // Counts the roads allowed to climb beyond 10 degrees. The total is checked after the
        // loop.
        steepRoads += r.maxGrade > 10;
        EXPECT_LE(r.maxGrade, 15) << r.name;
        float worst = 0;
        Vector2 worstAt;
        for (size_t i = 0; i + 1 < r.points.size(); ++i) {
            Vector2 a = XZ(r.points[i]), b = XZ(r.points[i + 1]);
            // `right` is `dir` turned by a quarter: heading along +z, (0,1), it gives (1,0), which
            // is +x.
            Vector2 dir = (b - a).normalized(), right(dir.y, -dir.x);
            for (float t = 0; t < 1; t += 0.25f) {
                Vector2 p = a + (b - a) * t;
                // Grade over 6 m of the ground under the centreline.
                float rise = Ground(p + dir * 3) - Ground(p - dir * 3);
                // A rise of 1 m over the 6 m is about 9.5 degrees. fabs makes descents count like
                // climbs.
                float grade = std::atan(std::fabs(rise) / 6) * Mathf::Rad2Deg;
                if (grade > worst) worst = grade, worstAt = p;
                // Level from edge to edge.
                float across = std::fabs(Ground(p + right * (r.width * 0.4f)) - Ground(p - right * (r.width * 0.4f)));
                ASSERT_LT(across, 0.35f) << r.name << " tilts at " << p.x << "," << p.y;
            }
        }
        // One degree of slack over the road's own limit. Only the steepest spot is reported, so a
        // bad road gives one failure and not one for every probe.
        EXPECT_LE(worst, r.maxGrade + 1) << r.name << " at " << worstAt.x << "," << worstAt.y;
        // No bend too tight for a truck with a trailer: the circle through three points 8 m apart.
        for (size_t i = 1; i + 1 < r.points.size(); ++i) {
            Vector2 a = XZ(r.points[i - 1]), b = XZ(r.points[i]), c = XZ(r.points[i + 1]);
            float cross = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
            // Three points in line have no circle through them, and the division below would be by
            // zero.
            if (cross < 1e-3f) continue;
            // The circumradius is the product of the sides over four times the area, and `cross`
            // is twice the area. The points (0,0), (8,0), (8,8) give 8 * 8 * 11.3 / 128, about 5.7
            // m, which would be too tight.
            float radius = (b - a).magnitude() * (c - b).magnitude() * (c - a).magnitude() / (2 * cross);
            EXPECT_GE(radius, 15) << r.name << " bends too tightly at " << b.x << "," << b.y;
        }
    }
    EXPECT_EQ(steepRoads, 1);  // only the pass climbs steeper than 10 degrees
    int paved = 0;
    for (const Road& r : roads_) paved += r.kind == "paved";
    EXPECT_GE(paved, 1);
}

// First gathers the links while checking that each node lies on a road at ground height, then
// checks the links in pairs, and last floods the graph from node 0.
TEST_F(ForestMap, NodesFormOneTwoWayGraphAlongTheRoads) {
    const auto& nodes = L("nodes").items();
    ASSERT_GT(nodes.size(), 150u);
    std::vector<std::vector<int>> links(nodes.size());
    int junctions = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        Vector3 p = V3(*nodes[i].find("position"));
        auto [edge, road] = NearestRoad(XZ(p));
        // At least a metre inside the edge, not merely on the road.
        EXPECT_LE(edge, -1.0f) << "node " << i << " is off the road";
        EXPECT_NEAR(p.y, Ground(XZ(p)), 0.3f) << "node " << i;
        for (const Value& k : nodes[i].find("links")->items()) links[i].push_back(static_cast<int>(k.asNumber()));
        junctions += links[i].size() >= 3;
    }
    EXPECT_GE(junctions, 6);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int k : links[i]) {
            // This has to come before links[k] is read, and it ends the test on failure because
            // both checks below index with k.
            ASSERT_TRUE(k >= 0 && k < static_cast<int>(nodes.size())) << "node " << i;
            EXPECT_NE(std::find(links[k].begin(), links[k].end(), static_cast<int>(i)), links[k].end())
                << "link " << i << " -> " << k << " is one-way";
            float gap = (XZ(V3(*nodes[i].find("position"))) - XZ(V3(*nodes[k].find("position")))).magnitude();
            // Spacing is measured flat, without the height difference, and it is checked from both
            // ends of a link.
            EXPECT_TRUE(gap >= 9.5f && gap <= 20.1f) << "nodes " << i << " and " << k << " are " << gap << " m apart";
        }
    // Flood fill from node 0, which exists because the size was asserted above. Since links are
    // two-way, reaching every node from one means that any node can reach any other.
    std::vector<bool> seen(nodes.size(), false);
    std::vector<int> open{0};
    seen[0] = true;
    while (!open.empty()) {
        int u = open.back();
        open.pop_back();
        for (int v : links[u])
            if (!seen[v]) seen[v] = true, open.push_back(v);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(nodes.size())) << "the graph falls apart";
    for (const Value& s : L("trafficSpawnNodes").items()) EXPECT_LT(s.asNumber(), nodes.size());
}

TEST_F(ForestMap, SceneryTreesStandInForestsAndOffRoadsYardsAndWater) {
    float water = Num(L("lake"), "waterLevel");
    std::map<int, std::pair<double, int>> altitude;  // prototype -> sum of heights, count
    int inForest = 0;
    for (const TreeInstance& t : terrain_->treeInstances()) {
        // Tree positions are stored as fractions of the terrain's size, so x = 0.25 lies at -512 +
        // 256 = -256.
        Vector2 p(origin_.x + t.position.x * terrain_->size.x, origin_.z + t.position.z * terrain_->size.z);
        float y = origin_.y + t.position.y * terrain_->size.y;
        // The checks in this loop are fatal, so one bad tree ends the test instead of flooding the
        // log with thousands of failures.
        ASSERT_NEAR(y, Ground(p), 0.05f) << "a tree floats or sinks at " << p.x << "," << p.y;
        ASSERT_GT(NearestRoad(p).first, 3.0f) << "a tree on or by a road at " << p.x << "," << p.y;
        ASSERT_FALSE(InYard(p, 2)) << "a tree in a yard at " << p.x << "," << p.y;
        ASSERT_GT(Ground(p), water + 0.5f) << "a tree in the lake at " << p.x << "," << p.y;
        auto& a = altitude[t.prototypeIndex];
        a.first += y;
        a.second += 1;
        for (const Value& f : L("forests").items()) {
            Vector2 c(static_cast<float>((*f.find("centre"))[0].asNumber()),
                      static_cast<float>((*f.find("centre"))[1].asNumber()));
            // Half the radius is the forest's core. The break counts a tree once even where two
            // cores overlap.
            if ((p - c).magnitude() < Num(f, "radius") * 0.5f) {
                ++inForest;
                break;
            }
        }
    }
    // Forest cores (a quarter of each forest's area) hold at least twice their share, roads and landings and all.
    float coreArea = 0;
    for (const Value& f : L("forests").items()) coreArea += Mathf::PI * std::pow(Num(f, "radius") * 0.5f, 2);
    float share = coreArea / (terrain_->size.x * terrain_->size.z);
    // Four forests of radius 100 would have cores of 7854 square metres each, 3 percent of the map
    // together, so more than 6 percent of the trees would have to stand there. Overlapping cores
    // add their area twice, which only makes the demand stricter.
    EXPECT_GT(static_cast<float>(inForest) / terrain_->treeInstanceCount(), 2 * share);
    // Birches down low, spruces up high.
    auto mean = [&](int k) { return altitude[k].first / std::max(1, altitude[k].second); };
    // Indexes follow the prototype list checked in the terrain test: 1 is spruce and 2 is birch.
    // The spruces' mean height must be more than 5 m above the birches'.
    EXPECT_LT(mean(2) + 5, mean(1));
}

// Collects the kinds of places into groups that share the same checks and differ only in the slope
// they allow. Parking is held to 3 degrees, the others to 15.
TEST_F(ForestMap, PlacesLieInsideTheMapOnFlatDrivableGround) {
    const Value& missions = L("missions");
    const Value& base = L("base");
    struct Group {
        const char* what;
        std::vector<Named> places;
        float maxSlope;
    };
    std::vector<Named> chainPoints, goals, landings;
    for (const Value& c : missions.find("checkpointChains")->items()) {
        std::vector<Named> pts = Places(*c.find("points"));
        EXPECT_GE(pts.size(), 3u) << Str(c, "name");
        chainPoints.insert(chainPoints.end(), pts.begin(), pts.end());
    }
    for (const Value& g : missions.find("goalZones")->items())
        goals.push_back({Str(g, "name"), V3(*g.find("position")), 0});
    // Places reads a list, so the single landing is wrapped in an array of one and taken out
    // again.
    for (const Value& f : L("forests").items()) landings.push_back(Places(Value::array({*f.find("landing")}))[0]);
    const Group groups[] = {
        {"parking slot", Places(*base.find("parking")), 3},
        {"reset point", Places(L("resetPoints")), 15},
        {"task giver", Places(L("taskGivers")), 15},
        {"mission start", Places(*missions.find("starts")), 15},
        {"goal zone", goals, 15},
        {"checkpoint", chainPoints, 15},
        {"landing", landings, 15},
    };
    for (const Group& g : groups) {
        std::set<std::string> names;
        for (const Named& p : g.places) {
            Vector2 q = XZ(p.position);
            // The terrain ends at 512, so this keeps places at least 12 m away from its border.
            EXPECT_TRUE(std::fabs(q.x) < 500 && std::fabs(q.y) < 500) << g.what << " " << p.name << " is off the map";
            EXPECT_NEAR(p.position.y, Ground(q), 0.3f) << g.what << " " << p.name;
            EXPECT_LE(SlopeDeg(q), g.maxSlope) << g.what << " " << p.name;
            EXPECT_TRUE(InYard(q, 0) || NearestRoad(q).first < -1)
                << g.what << " " << p.name << " is neither in a yard nor on a road";
            // insert reports false for a name already in the set. The set is new for each group,
            // so two groups may share a name.
            EXPECT_TRUE(names.insert(p.name).second) << g.what << " " << p.name << " twice";
        }
    }
    // Out on a road, a reset point faces along it.
    for (const Named& p : Places(L("resetPoints"))) {
        if (InYard(XZ(p.position), 0)) continue;
        // The road can be used without a null check because the loop above has found the point on
        // one, or else in a yard, which is skipped here.
        Vector2 dir = NearestRoad(XZ(p.position)).second->Nearest(XZ(p.position)).second;
        // Yaw 0 faces +z and yaw 90 faces +x, hence sine for x and cosine for z.
        Vector2 facing(std::sin(p.yaw * Mathf::Deg2Rad), std::cos(p.yaw * Mathf::Deg2Rad));
        // fabs accepts either way along the road. 0.95 allows about 18 degrees off its line.
        EXPECT_GT(std::fabs(Vector2::Dot(dir, facing)), 0.95f) << p.name;
    }
    EXPECT_GE(Places(L("taskGivers")).size(), 8u);
    EXPECT_GE(Places(*missions.find("starts")).size(), 20u);
    EXPECT_GE(goals.size(), 15u);
    EXPECT_EQ(Places(*base.find("parking")).size(), 9u);
}

// The order of the reset points matters: the first must be the nearest to the repair station and
// the second the nearest to the fuel station, so inserting or sorting entries can break this.
TEST_F(ForestMap, RescueEntriesServeTheStations) {
    std::vector<Named> resets = Places(L("resetPoints"));
    ASSERT_GE(resets.size(), 12u);
    ASSERT_LE(resets.size(), 20u);
    auto nearest = [&](const char* station) {
        Vector2 c = XZ(V3(*L("base").find(station)->find("centre")));
        size_t best = 0;
        for (size_t i = 1; i < resets.size(); ++i)
            if ((XZ(resets[i].position) - c).magnitude() < (XZ(resets[best].position) - c).magnitude()) best = i;
        return best;
    };
    EXPECT_EQ(nearest("repairStation"), 0u);
    EXPECT_EQ(nearest("fuelStation"), 1u);
    // The rest are spread out along the roads, not bunched.
    for (size_t i = 0; i < resets.size(); ++i)
        for (size_t k = i + 1; k < resets.size(); ++k)
            if (i > 1 || k > 1) {
                EXPECT_GT((XZ(resets[i].position) - XZ(resets[k].position)).magnitude(), 80)
                    << resets[i].name << " " << resets[k].name;
            }
}

TEST_F(ForestMap, ForestsMudSnowAndLoseZonesAreWhereTheyBelong) {
    const auto& forests = L("forests").items();
    EXPECT_GE(forests.size(), 4u);
    for (const Value& f : forests) {
        const auto& trees = f.find("trees")->items();
        EXPECT_TRUE(trees.size() >= 6 && trees.size() <= 20) << Str(f, "name");
        for (const Value& t : trees) {
            Vector3 p = V3(*t.find("position"));
            float edge = NearestRoad(XZ(p)).first;
            // Off the road, within a harvester crane's reach of it.
            EXPECT_TRUE(edge > 2 && edge < 10)
                << Str(f, "name") << " tree at " << p.x << "," << p.z << " is " << edge << " m from the road";
            EXPECT_NEAR(p.y, Ground(XZ(p)), 0.1f);
            std::string proto = Str(t, "prototype");
            EXPECT_TRUE(proto == "tree:pine" || proto == "tree:spruce" || proto == "tree:birch") << proto;
        }
        // The log pile: level ground a crane truck on the road can reach.
        Vector3 pile = V3(*f.find("logPile")->find("centre"));
        float edge = NearestRoad(XZ(pile)).first;
        EXPECT_TRUE(edge > 1 && edge < 8) << Str(f, "name") << " log pile is " << edge << " m from the road";
        EXPECT_LE(SlopeDeg(XZ(pile)), 10) << Str(f, "name") << " log pile";
        EXPECT_NEAR(pile.y, Ground(XZ(pile)), 0.1f) << Str(f, "name") << " log pile";
    }
    // A zone's box holds the road under it end to end, with room above for a vehicle.
    auto holdsTheRoad = [&](const Value& z) {
        Vector3 c = V3(*z.find("centre")), s = V3(*z.find("size"));
        float yaw = Num(z, "yaw") * Mathf::Deg2Rad;
        Vector2 along(std::sin(yaw), std::cos(yaw));
        for (float t = -0.5f; t <= 0.5f; t += 0.125f) {
            float y = Ground(XZ(c) + along * (t * s.z));
            EXPECT_TRUE(c.y <= y && y + 2 <= c.y + s.y) << Str(z, "name") << " misses the road at " << t * s.z << " m";
        }
    };
    // Start values beyond any height on the map, so the first zone of each kind replaces them. The
    // counts checked below make sure there was one.
    float lowestSnow = 1e9f, highestMud = -1e9f;
    for (const Value& z : L("mudZones").items()) {
        Vector2 c = XZ(V3(*z.find("centre")));
        auto [edge, road] = NearestRoad(c);
        EXPECT_LT(edge, -1) << Str(z, "name") << " is off the road";
        // Structured binding gives the nearest road as a pointer, so the kind tested is that of
        // the road whose edge is closest to the zone's centre.
        EXPECT_EQ(road->kind, "dirt") << Str(z, "name");
        EXPECT_GT(Alpha(c, 2), 0.6f) << Str(z, "name") << " is not painted mud";
        holdsTheRoad(z);
        highestMud = std::max(highestMud, Ground(c));
    }
    for (const Value& z : L("snowZones").items()) {
        Vector2 c = XZ(V3(*z.find("centre")));
        EXPECT_LT(NearestRoad(c).first, -1) << Str(z, "name") << " is off the road";
        holdsTheRoad(z);
        lowestSnow = std::min(lowestSnow, Ground(c));
    }
    EXPECT_GE(L("mudZones").size(), 5u);
    EXPECT_GE(L("snowZones").size(), 3u);
    EXPECT_GT(lowestSnow, highestMud + 10);  // snow up on the pass, mud down in the valleys

    // Whatever falls in reaches a lose zone; whoever keeps to the road never does.
    float water = Num(L("lake"), "waterLevel");
    int lake = 0;
    for (const Value& z : L("missions").find("loseZones")->items()) {
        Vector3 c = V3(*z.find("centre")), s = V3(*z.find("size"));
        // As with the other zones, the box stands on its centre's y, so its top is the full height
        // above that.
        float top = c.y + s.y, yaw = Num(z, "yaw") * Mathf::Deg2Rad;
        EXPECT_GT(top, Ground(XZ(c)) + 1) << Str(z, "name") << " lies buried";
        for (const Road& r : roads_)
            for (size_t i = 0; i + 1 < r.points.size(); ++i)
                for (float t = 0; t < 1; t += 0.25f) {
                    // Heights come from the road's own points, not from the terrain, so a road may
                    // cross above a zone as long as it clears the top by more than a metre.
                    Vector3 p = Vector3::Lerp(r.points[i], r.points[i + 1], t);
                    Vector2 d = XZ(p) - XZ(c);
                    // Turns the offset into the box's own axes. At yaw 90, `along` is d.x and
                    // `across` is -d.y, so the length s.z then lies along world x.
                    float along = d.x * std::sin(yaw) + d.y * std::cos(yaw),
                          across = d.x * std::cos(yaw) - d.y * std::sin(yaw);
                    // The box is widened by 4 m on every side, so a vehicle near the road's edge
                    // is covered and not just its centreline.
                    if (std::fabs(across) < s.x * 0.5f + 4 && std::fabs(along) < s.z * 0.5f + 4) {
                        EXPECT_GT(p.y, top + 1) << Str(z, "name") << " reaches " << r.name;
                    }
                }
        // rfind from position 0 is a prefix test, so a name counts as a lake zone only if it
        // begins with "lake".
        if (Str(z, "name").rfind("lake", 0) == 0) {  // the water's zones end at its surface
            ++lake;
            EXPECT_NEAR(top, water, 0.5f) << Str(z, "name");
        }
    }
    EXPECT_GE(lake, 1);
    EXPECT_GE(L("missions").find("loseZones")->size(), 3u);
}
