#pragma once
// Platform-internal: which pieces of a terrain to draw, and how finely, for
// one eye. A quadtree over the height samples picks square pieces of 8 x 8
// quads whose spacing doubles with each level; the vertex shader slides the
// odd vertices of a piece onto its coarser neighbours as the eye draws away
// ("morphing"), so that a piece meets the coarser level at its outer edge and
// seams never crack and nothing pops. No GL here: tests run it headless.
#include <functional>
#include <vector>

#include "engine/math/Math.hpp"

namespace th {
class TerrainData;
}

namespace th::gl {

class TerrainLod {
public:
    static constexpr int kPieceQuads = 8;     // quads along a piece's side
    static constexpr float kMorphShare = 0.3f;  // the outer share of a level's range where it morphs

    // A piece to draw: its first sample and its spacing (2^level samples).
    struct Piece {
        int x = 0, z = 0;
        int level = 0;
    };
    struct Morph {
        float start = 0, end = 0;  // metres from the eye: fine at start, fully coarse at end
    };

    void Build(const TerrainData& d);
    bool empty() const { return levels_ == 0; }
    int levels() const { return levels_; }
    int cells() const { return cells_; }

    // Sets the ranges for a ground at full detail out to `detailDistance` and
    // nothing beyond `viewDistance`; the first range grows where the ground is
    // too steep for the morphing to close every seam at that distance. Levels
    // below `finestLevel` are never used (a coarser ground near the eye).
    void SetRanges(float detailDistance, float viewDistance, int finestLevel = 0);
    float range(int level) const { return ranges_[static_cast<size_t>(level)]; }
    Morph morph(int level) const;

    // The pieces seen from `eye` (local to the terrain), nearest level first
    // within each branch. `visible` culls a piece's local bounds (the frustum).
    void Select(Vector3 eye, const std::function<bool(const Bounds&)>& visible, std::vector<Piece>& out) const;
    // Local bounds of a piece, heights included.
    Bounds PieceBounds(const Piece& p) const;
    // The local position of a piece's vertex (i, j in 0..kPieceQuads) as the shader places it.
    Vector3 VertexPosition(const Piece& p, int i, int j, Vector3 eye) const;

private:
    // Height range of the tile of 8 * 2^level samples at (tx, tz) in tiles.
    struct Range {
        float lo, hi;
    };
    Range TileRange(int level, int tx, int tz) const;
    bool SelectNode(int level, int nx, int nz, Vector3 eye, const std::function<bool(const Bounds&)>& visible,
                    std::vector<Piece>& out) const;
    Bounds TileBounds(int level, int tx, int tz) const;
    float HeightAt(int x, int z) const;

    int cells_ = 0;       // cells per side (samples - 1)
    int levels_ = 0;      // piece levels: 0 .. levels_ - 1; the root node covers the whole terrain
    float cellX_ = 1, cellZ_ = 1;
    float viewDistance_ = 0;
    int finest_ = 0;
    std::vector<float> heights_;  // world units, (cells_ + 1)^2
    std::vector<std::vector<Range>> tiles_;  // per level, tiles of 8 * 2^level samples
    std::vector<int> tilesPerSide_;
    std::vector<float> ranges_;
    std::vector<float> steepness_;  // per level: the largest tile diagonal, the least its range may be
};

}  // namespace th::gl
