/*
 * Works out how much grass, dirt, mud and road shows at every splat sample. A sample starts as
 * pure grass, and worn patches, wet shore, the nearest road, yards and mud zones are laid over it
 * in that order, so the later ones end on top. Quantise then packs the weights into bytes.
 */
#include "Splat.hpp"

#include <cmath>

#include "Landform.hpp"
#include "Noise.hpp"
#include "SurfaceZones.hpp"
#include "engine/math/Mathf.hpp"

namespace th::mapgen {

namespace {

struct Weights {
    float l[kLayers] = {1, 0, 0, 0};
    // Lays `layer` over what is there with coverage `a`.
    void Over(int layer, float a) {
        // The clamp keeps weights from going negative, and their sum stays 1: 0.4 of dirt over
        // grass gives 0.6 and 0.4, then 0.5 of mud leaves 0.3, 0.2 and 0.5.
        a = Mathf::Clamp01(a);
        for (float& v : l) v *= 1 - a;
        l[layer] += a;
    }
};

// Rounding can miss 255, so the largest weight takes up the difference: two halves round to 128
// each and become 127 and 128.
void Quantise(const Weights& w, uint8_t* out) {
    int q[kLayers], sum = 0, top = 0;
    for (int k = 0; k < kLayers; ++k) {
        q[k] = static_cast<int>(std::floor(w.l[k] * 255 + 0.5f));
        sum += q[k];
        if (q[k] > q[top]) top = k;
    }
    q[top] += 255 - sum;
    for (int k = 0; k < kLayers; ++k) out[k] = static_cast<uint8_t>(std::clamp(q[k], 0, 255));
}

}  // namespace

Splat PaintSplat(const MapDesign& d, const Grid& heights, const RoadNetwork& net, const MapLayout& layout, int res) {
    Splat sp;
    sp.res = res;
    sp.origin = -d.mapSize * 0.5f;
    sp.size = d.mapSize;
    sp.w.resize(static_cast<size_t>(res) * res * kLayers);
    Noise noise(d.seed + 7);
    LakeShape lake(d);
    for (int j = 0; j < res; ++j)
        for (int i = 0; i < res; ++i) {
            Vector2 p = sp.world(i, j);
            float h = heights.Sample(p.x, p.y);
            Weights w;
            // Meadows: worn, dirty patches, more of them up high where the soil is thin.
            float patches = noise.Fbm(p.x, p.y, 45, 3);
            float high = Mathf::SmoothStep(0, 1, (h - 45) / 20);
            w.Over(kDirt, Mathf::SmoothStep(0, 1, (patches - 0.15f) / 0.35f) * (0.45f + 0.35f * high));
            // Wet ground down by the water.
            float shore = h - d.lake.waterLevel;
            // All mud up to 0.3 m above the water, none from 1.9 m.
            if (lake.ShoreDistance(p) < 50) w.Over(kMud, 1 - Mathf::SmoothStep(0, 1, (shore - 0.3f) / 1.6f));

            RoadHit hit = net.Nearest(p, 30);
            if (hit.road >= 0) {
                const Road& r = net.roads[hit.road];
                float beyond = hit.distance - r.width * 0.5f;
                // Fresh earth on the cuts and fills, then the running surface.
                w.Over(kDirt, 0.55f * (1 - Mathf::SmoothStep(0, 1, (beyond - 1) / (hit.shoulder * 0.6f))));
                w.Over(r.kind == RoadKind::Paved ? kRoad : kDirt, 1 - Mathf::SmoothStep(0, 1, (beyond + 0.5f) / 2.0f));
            }
            for (const YardDef& y : d.yards) {
                float sd = YardDistance(y, p);
                // Full from 1 m inside the yard's edge, gone 3 m outside.
                if (sd < 3) w.Over(y.paved ? kRoad : kDirt, 1 - Mathf::SmoothStep(0, 1, (sd + 1) / 4));
            }
            for (const Box& m : layout.mudZones) {
                // A ragged edge, as puddles and ruts spread.
                float depth = FootprintDepth(m, p) + 2.5f * noise.Fbm(p.x, p.y, 12, 2);
                // Starts 3 m outside the ragged edge and is full 1 m inside.
                if (depth > -3) w.Over(kMud, Mathf::SmoothStep(0, 1, (depth + 3) / 4));
            }
            Quantise(w, &sp.w[(static_cast<size_t>(j) * res + i) * kLayers]);
        }
    return sp;
}

}  // namespace th::mapgen
