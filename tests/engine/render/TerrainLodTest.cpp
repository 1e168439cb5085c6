// The terrain's levels of detail, headless: the pieces chosen for an eye
// tile the ground without gaps or overlaps, and wherever two pieces meet
// their edges lie at the same heights however far the morphing has gone, so
// no seam can open; fewer triangles are drawn the farther the ground is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/base/Log.hpp"
#include "engine/render/internal/TerrainLod.hpp"
#include "engine/scene/Terrain.hpp"

using namespace th;
using gl::TerrainLod;

namespace {

constexpr int kQuads = TerrainLod::kPieceQuads;

// Ridges and gullies steeper than the shipped map.
std::shared_ptr<TerrainData> steepTerrain() {
    auto d = std::make_shared<TerrainData>();
    d->Allocate(257, {512, 90, 512});
    for (int z = 0; z < 257; ++z)
        for (int x = 0; x < 257; ++x)
            d->heights[static_cast<size_t>(z) * 257 + x] =
                0.5f + 0.25f * std::sin(x * 0.11f) * std::cos(z * 0.07f) + 0.2f * std::sin((x + z) * 0.31f);
    return d;
}

struct Checked {
    int pieces = 0, seamSamples = 0, worstLevelStep = 0, cellsNotOnce = 0;
    float worstGap = 0;
};

// Every piece's edges, sampled at each height sample along them: pieces that
// share an edge must agree on the height there.
Checked checkSeams(const TerrainLod& lod, Vector3 eye, float cellX, float cellZ) {
    std::vector<TerrainLod::Piece> pieces;
    lod.Select(eye, [](const Bounds&) { return true; }, pieces);
    Checked out;
    out.pieces = static_cast<int>(pieces.size());
    // (edge runs along x: 0, along z: 1; the fixed sample; the sample along it) -> height and level
    std::map<std::tuple<int, int, int>, std::pair<float, int>> seen;
    std::vector<int> covered(static_cast<size_t>(lod.cells()) * lod.cells(), 0);
    for (const auto& p : pieces) {
        int spacing = 1 << p.level, span = kQuads * spacing;
        for (int z = p.z; z < std::min(lod.cells(), p.z + span); ++z)
            for (int x = p.x; x < std::min(lod.cells(), p.x + span); ++x) ++covered[static_cast<size_t>(z) * lod.cells() + x];
        for (int side = 0; side < 4; ++side) {
            bool alongX = side < 2;
            int fixedIndex = side % 2 == 0 ? 0 : kQuads;
            // The edge's vertices as the shader places them.
            std::vector<Vector3> v;
            for (int k = 0; k <= kQuads; ++k)
                v.push_back(alongX ? lod.VertexPosition(p, k, fixedIndex, eye) : lod.VertexPosition(p, fixedIndex, k, eye));
            int fixedSample = (alongX ? p.z : p.x) + fixedIndex * spacing;
            int first = alongX ? p.x : p.z;
            for (int s = first; s <= std::min(lod.cells(), first + span); ++s) {
                float at = static_cast<float>(s) * (alongX ? cellX : cellZ);
                // The polyline's height at `at`.
                float h = v.front().y;
                for (size_t k = 0; k + 1 < v.size(); ++k) {
                    float a = alongX ? v[k].x : v[k].z, b = alongX ? v[k + 1].x : v[k + 1].z;
                    if (at >= a - 1e-4f && at <= b + 1e-4f) {
                        h = b - a > 1e-4f ? Mathf::LerpUnclamped(v[k].y, v[k + 1].y, (at - a) / (b - a)) : v[k + 1].y;
                        break;
                    }
                }
                auto key = std::make_tuple(alongX ? 0 : 1, fixedSample, s);
                auto [it, fresh] = seen.emplace(key, std::make_pair(h, p.level));
                if (!fresh) {
                    ++out.seamSamples;
                    out.worstGap = std::max(out.worstGap, std::fabs(it->second.first - h));
                    out.worstLevelStep = std::max(out.worstLevelStep, std::abs(it->second.second - p.level));
                }
            }
        }
    }
    out.cellsNotOnce = static_cast<int>(std::count_if(covered.begin(), covered.end(), [](int c) { return c != 1; }));
    return out;
}

}  // namespace

TEST(TerrainLod, SeamsCloseAndTheGroundIsCoveredOnceFromEveryEye) {
    struct Case {
        const char* name;
        std::shared_ptr<TerrainData> data;
        float detail;
        int finest;
    };
    auto map = TerrainData::Load("terrain/forest.json");
    ASSERT_TRUE(map);
    for (const Case& c : {Case{"the map", map, 48, 0}, Case{"the map", map, 96, 0}, Case{"the map, coarse", map, 48, 1},
                          Case{"steep ridges", steepTerrain(), 30, 0}}) {
        TerrainLod lod;
        lod.Build(*c.data);
        ASSERT_FALSE(lod.empty());
        // Beyond the view distance nothing is drawn, so the whole ground must be in view for full coverage.
        lod.SetRanges(c.detail, 1e6f, c.finest);
        float cellX = c.data->size.x / lod.cells(), cellZ = c.data->size.z / lod.cells();
        int samples = 0;
        for (float fx : {0.03f, 0.31f, 0.5f, 0.77f, 0.98f})
            for (float fz : {0.05f, 0.42f, 0.66f, 0.93f})
                for (float above : {1.5f, 12.0f, 60.0f}) {
                    Vector3 eye(fx * c.data->size.x, c.data->GetInterpolatedHeight(fx, fz) + above, fz * c.data->size.z);
                    Checked r = checkSeams(lod, eye, cellX, cellZ);
                    SCOPED_TRACE(Str(c.name, " at ", eye.x, " ", eye.y, " ", eye.z));
                    EXPECT_LT(r.worstGap, 1e-3f) << "a seam opens";
                    EXPECT_LE(r.worstLevelStep, 1) << "neighbours differ by one level at most";
                    EXPECT_EQ(r.cellsNotOnce, 0) << "every cell drawn exactly once";
                    samples += r.seamSamples;
                }
        EXPECT_GT(samples, 10000) << "the check saw shared edges";
    }
}

TEST(TerrainLod, DetailFallsWithDistanceAndNothingIsChosenPastTheViewDistance) {
    auto map = TerrainData::Load("terrain/forest.json");
    ASSERT_TRUE(map);
    TerrainLod lod;
    lod.Build(*map);
    Vector3 eye(512, map->GetInterpolatedHeight(0.5f, 0.5f) + 8, 512);
    auto all = [](const Bounds&) { return true; };
    std::vector<TerrainLod::Piece> pieces;

    lod.SetRanges(64, 300);
    lod.Select(eye, all, pieces);
    std::map<int, float> nearest;  // per level, the nearest piece
    for (auto& p : pieces) {
        float d = std::sqrt(lod.PieceBounds(p).SqrDistance(eye));
        EXPECT_LE(d, 300.0f) << "past the view distance";
        auto [it, fresh] = nearest.emplace(p.level, d);
        if (!fresh) it->second = std::min(it->second, d);
    }
    EXPECT_EQ(nearest.begin()->first, 0) << "full detail under the eye";
    EXPECT_LE(nearest.begin()->second, 8.0f);
    float last = -1;
    for (auto [level, d] : nearest) {
        EXPECT_GT(d, last) << "coarser levels lie farther out";
        last = d;
    }
    size_t near300 = pieces.size();

    lod.SetRanges(64, 1e6f);
    lod.Select(eye, all, pieces);
    EXPECT_GT(pieces.size(), near300);
    EXPECT_LT(pieces.size() * kQuads * kQuads * 2, 60000u) << "the whole map in few triangles";

    // A frustum that sees nothing culls everything.
    lod.Select(eye, [](const Bounds&) { return false; }, pieces);
    EXPECT_TRUE(pieces.empty());
}
