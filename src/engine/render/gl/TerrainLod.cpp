/*
 * Splits a heightmap into square pieces whose sample spacing doubles with each level, and picks
 * the pieces to draw around an eye point. Build copies the heights, makes a pyramid of height
 * ranges and sets default distances; SetRanges turns distances into one reach per level. Select
 * walks the quadtree down from its root and fills a list of pieces, and VertexPosition tells where
 * a vertex of such a piece lands once morphed towards the next coarser level. Build has to come
 * first, and as a successful one puts the default distances back, custom ones must be set after
 * it.
 */
#include "engine/render/internal/TerrainLod.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/Terrain.hpp"

namespace th::gl {

void TerrainLod::Build(const TerrainData& d) {
    cells_ = d.heightmapResolution - 1;
    levels_ = 0;
    tiles_.clear();
    tilesPerSide_.clear();
    heights_.clear();
    // Rejected input leaves levels_ at 0, which makes Select return an empty list.
    if (cells_ < 1 || d.heights.size() < static_cast<size_t>(cells_ + 1) * (cells_ + 1)) return;
    cellX_ = d.size.x / cells_;
    cellZ_ = d.size.z / cells_;
    heights_.resize(static_cast<size_t>(cells_ + 1) * (cells_ + 1));
    for (int z = 0; z <= cells_; ++z)
        for (int x = 0; x <= cells_; ++x) heights_[static_cast<size_t>(z) * (cells_ + 1) + x] = d.HeightAt(x, z);

    // Enough levels that the root node (two pieces of the top level a side) covers the terrain.
    levels_ = 1;
    while (2 * kPieceQuads * (1 << (levels_ - 1)) < cells_) ++levels_;

    // Height ranges of tiles, level 0 from the samples, each level above from the four below.
    for (int level = 0; level <= levels_; ++level) {
        // The loop runs one past the last drawable level, because a node of level L is the tile of
        // level L + 1 that holds its four pieces.
        int span = kPieceQuads << level;
        // Rounds up so that a partly filled tile at the far edge counts: 100 cells in spans of 32
        // give 4 tiles.
        int n = (cells_ + span - 1) / span;
        tilesPerSide_.push_back(n);
        // An inverted range means empty; the first height merged in replaces both ends.
        std::vector<Range> t(static_cast<size_t>(n) * n, Range{1e30f, -1e30f});
        for (int tz = 0; tz < n; ++tz)
            for (int tx = 0; tx < n; ++tx) {
                Range& r = t[static_cast<size_t>(tz) * n + tx];
                if (level == 0) {
                    // The end is inclusive because neighbouring tiles share their border samples.
                    for (int z = tz * span; z <= std::min(cells_, (tz + 1) * span); ++z)
                        for (int x = tx * span; x <= std::min(cells_, (tx + 1) * span); ++x) {
                            float h = HeightAt(x, z);
                            r.lo = std::min(r.lo, h);
                            r.hi = std::max(r.hi, h);
                        }
                } else {
                    for (int c = 0; c < 4; ++c) {
                        int cx = tx * 2 + (c & 1), cz = tz * 2 + (c >> 1);
                        // With an odd tile count below, the last tile of a row or column has no
                        // second child.
                        if (cx >= tilesPerSide_[level - 1] || cz >= tilesPerSide_[level - 1]) continue;
                        Range b = tiles_[level - 1][static_cast<size_t>(cz) * tilesPerSide_[level - 1] + cx];
                        r.lo = std::min(r.lo, b.lo);
                        r.hi = std::max(r.hi, b.hi);
                    }
                }
            }
        tiles_.push_back(std::move(t));
    }

    // A node of level L must lie within the morph-free part of level L + 1's
    // range: the largest diagonal of its tiles bounds how short the ranges can be.
    steepness_.assign(static_cast<size_t>(levels_), 0.0f);
    for (int level = 0; level + 1 < levels_; ++level) {
        int n = tilesPerSide_[level + 1];
        float side = static_cast<float>(kPieceQuads << (level + 1));
        float worst = 0;
        for (const Range& r : tiles_[level + 1])
            if (r.hi >= r.lo) worst = std::max(worst, r.hi - r.lo);
        float diag = std::sqrt(side * cellX_ * side * cellX_ + side * cellZ_ * side * cellZ_ + worst * worst);
        // A node accepted at the very end of level L's range r can reach r + diag. Level L + 1
        // starts morphing at r + r * (1 - kMorphShare), so r must be at least diag / (1 -
        // kMorphShare). Dividing by 2^L turns that into a bound on the level 0 range, with 2% to
        // spare.
        steepness_[level] = diag / ((1 - kMorphShare) * static_cast<float>(1 << level)) * 1.02f;
        (void)n;
    }
    SetRanges(64, 1000);
}

void TerrainLod::SetRanges(float detailDistance, float viewDistance, int finestLevel) {
    viewDistance_ = viewDistance;
    finest_ = std::clamp(finestLevel, 0, std::max(0, levels_ - 1));
    float first = std::max(detailDistance, 1.0f);
    // Steep or coarse terrain can push the ranges beyond the requested detail distance. Levels
    // below finest_ are never drawn, so they don't count.
    for (int level = finest_; level < levels_; ++level) first = std::max(first, steepness_[level]);
    ranges_.resize(static_cast<size_t>(levels_));
    for (int level = 0; level < levels_; ++level) ranges_[level] = first * static_cast<float>(1 << level);
    // Ranges double per level, so 64 with three levels gives 64, 128, 256; a view distance of 1000
    // then stretches the last to 1000. Without this the root would be refused while still in view.
    if (levels_ > 0) ranges_.back() = std::max(ranges_.back(), viewDistance);
}

TerrainLod::Morph TerrainLod::morph(int level) const {
    if (level + 1 >= levels_) return {1e8f, 1e8f + 1};  // nothing coarser to become
    float prev = level > 0 ? ranges_[level - 1] : 0.0f, r = ranges_[level];
    // Morphing fills the last kMorphShare of the band between the finer range and this one: for a
    // band of 64 to 128 and a share of 0.25 it would run from 112 to 128.
    return {prev + (r - prev) * (1 - kMorphShare), r};
}

float TerrainLod::HeightAt(int x, int z) const {
    x = std::clamp(x, 0, cells_);
    z = std::clamp(z, 0, cells_);
    return heights_[static_cast<size_t>(z) * (cells_ + 1) + x];
}

TerrainLod::Range TerrainLod::TileRange(int level, int tx, int tz) const {
    int n = tilesPerSide_[level];
    // Outside the grid the answer is the empty range; the level itself is not checked.
    if (tx < 0 || tz < 0 || tx >= n || tz >= n) return {1e30f, -1e30f};
    return tiles_[level][static_cast<size_t>(tz) * n + tx];
}

Bounds TerrainLod::TileBounds(int level, int tx, int tz) const {
    int span = kPieceQuads << level;
    Range r = TileRange(level, tx, tz);
    float x0 = static_cast<float>(tx * span) * cellX_, z0 = static_cast<float>(tz * span) * cellZ_;
    // Edge tiles are cut off at the terrain's border, so their boxes don't stick out past it.
    float x1 = static_cast<float>(std::min(cells_, (tx + 1) * span)) * cellX_;
    float z1 = static_cast<float>(std::min(cells_, (tz + 1) * span)) * cellZ_;
    Bounds b;
    b.SetMinMax({x0, r.lo, z0}, {x1, r.hi, z1});
    return b;
}

Bounds TerrainLod::PieceBounds(const Piece& p) const { return TileBounds(p.level, p.x / (kPieceQuads << p.level), p.z / (kPieceQuads << p.level)); }

void TerrainLod::Select(Vector3 eye, const std::function<bool(const Bounds&)>& visible, std::vector<Piece>& out) const {
    out.clear();
    if (levels_ == 0) return;
    SelectNode(levels_ - 1, 0, 0, eye, visible, out);
}

// Strugar's selection: false when the node is out of its level's range (its
// parent then draws that quarter itself).
bool TerrainLod::SelectNode(int level, int nx, int nz, Vector3 eye, const std::function<bool(const Bounds&)>& visible,
                            std::vector<Piece>& out) const {
    if (nx >= tilesPerSide_[level + 1] || nz >= tilesPerSide_[level + 1]) return true;  // past the terrain's edge
    Bounds b = TileBounds(level + 1, nx, nz);
    float d = std::sqrt(b.SqrDistance(eye));
    // Tested against this level's reach, not the view distance: false asks the parent for a
    // coarser piece, while true below means the area is settled, even if nothing was drawn.
    if (d > ranges_[level]) return false;
    if (d > viewDistance_ || !visible(b)) return true;
    int span = kPieceQuads << level;
    auto add = [&](int tx, int tz) {
        if (tx >= tilesPerSide_[level] || tz >= tilesPerSide_[level]) return;
        Bounds pb = TileBounds(level, tx, tz);
        // A quarter's box is smaller than its node's, so it can be out of view when the node is
        // not.
        if (std::sqrt(pb.SqrDistance(eye)) > viewDistance_ || !visible(pb)) return;
        out.push_back({tx * span, tz * span, level});
    };
    // The finest_ test comes first and ends the recursion there, which also keeps level - 1 from
    // going below 0.
    bool whole = level == finest_ || d > ranges_[level - 1];
    for (int c = 0; c < 4; ++c) {
        int cx = nx * 2 + (c & 1), cz = nz * 2 + (c >> 1);
        // Each quarter is either settled by the finer level or added here, so the two never
        // overlap.
        if (whole || !SelectNode(level - 1, cx, cz, eye, visible, out)) add(cx, cz);
    }
    return true;
}

Vector3 TerrainLod::VertexPosition(const Piece& p, int i, int j, Vector3 eye) const {
    int spacing = 1 << p.level;
    int sx = p.x + i * spacing, sz = p.z + j * spacing;
    Vector3 at(static_cast<float>(std::min(sx, cells_)) * cellX_, HeightAt(sx, sz), static_cast<float>(std::min(sz, cells_)) * cellZ_);
    Morph m = morph(p.level);
    // The distance is taken from the unmorphed position, so the morph does not feed back into
    // itself.
    float k = Mathf::Clamp01((Vector3::Distance(at, eye) - m.start) / (m.end - m.start));
    // Odd vertices slide onto the even one before them, the height following in a straight line.
    int tx = sx - (i & 1) * spacing, tz = sz - (j & 1) * spacing;
    // At level 1, i = 3 in a piece at x = 0 gives sx = 6 and tx = 4. With k = 0.5 the vertex sits
    // at 5, at the mean of the heights at 6 and 4; with k = 1 it coincides with the vertex at 4.
    float fx = static_cast<float>(sx) - static_cast<float>((i & 1) * spacing) * k;
    float fz = static_cast<float>(sz) - static_cast<float>((j & 1) * spacing) * k;
    float h = Mathf::LerpUnclamped(at.y, HeightAt(tx, tz), k);
    // Vertices past the last sample collapse onto the terrain's edge.
    return {std::min(fx, static_cast<float>(cells_)) * cellX_, h, std::min(fz, static_cast<float>(cells_)) * cellZ_};
}

}  // namespace th::gl
