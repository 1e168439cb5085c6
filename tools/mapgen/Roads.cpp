/*
 * Turns road definitions into sampled centrelines with heights, then shapes the terrain grid to
 * them. LayRoads takes the roads in order: ends are snapped to roads already laid, Curve and
 * Resample give even samples, and Profile sets heights and shoulders. Once all are laid it builds
 * the bucket index that Nearest needs, and through it CarveRoads and LevelRoadsidePad; a later
 * change to the roads needs BuildIndex again. The even spacing matters beyond Resample, since
 * grades are limited per sample and positions are found by division.
 */
#include "Roads.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "Landform.hpp"
#include "Portable.hpp"
#include "SurfaceZones.hpp"
#include "engine/math/Mathf.hpp"

namespace th::mapgen {

namespace {

constexpr float kSampleSpacing = 2;
// CarveRoads searches 2 m further than this from the road's edge, which covers the widest shoulder
// plus the 1 m verge; that search has to stay within kIndexReach.
constexpr float kMaxShoulder = 26;

// Centripetal Catmull-Rom through the points, densely sampled.
std::vector<Vector2> Curve(const std::vector<Vector2>& pts) {
    std::vector<Vector2> out;
    if (pts.size() < 2) return pts;
    // Knots spaced by the square root of the distance keep the curve from looping between points.
    // Neighbouring points must differ, since the knot gaps are divisors below.
    auto knot = [](float t, Vector2 a, Vector2 b) { return t + std::sqrt((b - a).magnitude()); };
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        // At either end the missing neighbour is made by mirroring the inner point through the
        // end.
        Vector2 p0 = k > 0 ? pts[k - 1] : pts[k] * 2 - pts[k + 1];
        Vector2 p1 = pts[k], p2 = pts[k + 1];
        Vector2 p3 = k + 2 < pts.size() ? pts[k + 2] : pts[k + 1] * 2 - pts[k];
        float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
        const int steps = 40;
        // A span leaves out its end, which the next span repeats as its start: three points give 2
        // * 40 samples plus the final point.
        for (int i = 0; i < steps; ++i) {
            float t = t1 + (t2 - t1) * i / steps;
            Vector2 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
            Vector2 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
            Vector2 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
            Vector2 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
            Vector2 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
            out.push_back(b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1)));
        }
    }
    out.push_back(pts.back());
    return out;
}

// Even spacing of about kSampleSpacing along a dense polyline.
void Resample(const std::vector<Vector2>& dense, Road& r) {
    std::vector<float> acc(dense.size(), 0);
    for (size_t i = 1; i < dense.size(); ++i) acc[i] = acc[i - 1] + (dense[i] - dense[i - 1]).magnitude();
    float length = acc.back();
    // Rounding the number of steps lands the last sample on the end of the road: 7 m gives 4 steps
    // of 1.75 m, so 5 samples.
    int n = std::max(1, static_cast<int>(std::lround(length / kSampleSpacing)));
    size_t k = 0;
    for (int i = 0; i <= n; ++i) {
        float at = length * i / n;
        while (k + 2 < dense.size() && acc[k + 1] < at) ++k;
        float seg = acc[k + 1] - acc[k];
        float t = seg > 0 ? std::clamp((at - acc[k]) / seg, 0.0f, 1.0f) : 0.0f;
        r.p.push_back(dense[k] + (dense[k + 1] - dense[k]) * t);
        r.s.push_back(at);
    }
}

// Moving average over a window of 2 * half + 1 samples, ends held.
std::vector<float> Smooth(const std::vector<float>& v, int half) {
    int n = static_cast<int>(v.size());
    std::vector<float> out(v.size());
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int k = -half; k <= half; ++k) sum += v[std::clamp(i + k, 0, n - 1)];
        out[i] = static_cast<float>(sum / (2 * half + 1));
    }
    return out;
}

// The highest profile never above `v` (under) or the lowest never below it
// (over) whose slope stays within `g` per sample.
std::vector<float> Envelope(std::vector<float> v, float g, bool under) {
    // The forward pass limits a sample by the one before it, the backward pass by the one after.
    // With g = 1, {5, 0, 5} becomes {1, 0, 1} under, and {0, 5, 0} becomes {4, 5, 4} over. `v`
    // must not be empty.
    auto pick = [under](float a, float b) { return under ? std::min(a, b) : std::max(a, b); };
    float step = under ? g : -g;
    for (size_t i = 1; i < v.size(); ++i) v[i] = pick(v[i], v[i - 1] + step);
    for (size_t i = v.size() - 1; i-- > 0;) v[i] = pick(v[i], v[i + 1] + step);
    return v;
}

// Fills r.h and r.shoulder. The order matters: the smooth profile first, then the lake's floor,
// and last the fixed heights, which therefore win over both.
void Profile(const MapDesign& d, const Grid& ground, const std::vector<float>& yardLevels, const RoadNetwork& net,
             Road& r) {
    size_t n = r.p.size();
    float ds = r.s.size() > 1 ? r.s[1] - r.s[0] : kSampleSpacing;
    // The most the road may climb between samples: 8.5 degrees over 2 m is about 0.3 m.
    float g = static_cast<float>(portable::Tan(portable::Rad(r.maxGradeDeg))) * ds;
    std::vector<float> raw(n);
    for (size_t i = 0; i < n; ++i) raw[i] = ground.Sample(r.p[i].x, r.p[i].y);

    // Halfway between cutting through every crest and filling every hollow, then
    // rounded off; averages of profiles within the grade stay within it.
    std::vector<float> target = Smooth(raw, 7);
    std::vector<float> cut = Envelope(target, g, true), fill = Envelope(target, g, false);
    std::vector<float> prof(n);
    for (size_t i = 0; i < n; ++i) prof[i] = 0.5f * (cut[i] + fill[i]);
    prof = Smooth(prof, 5);

    const float inf = std::numeric_limits<float>::infinity();
    // NaN marks a sample whose height is free.
    std::vector<float> pin(n, std::numeric_limits<float>::quiet_NaN());
    LakeShape lake(d);
    for (size_t i = 0; i < n; ++i) {
        // Near the lake the road keeps its wheels dry; the floor fades gently so the grade holds.
        float fromShore = lake.ShoreDistance(r.p[i]);
        // Up to 60 m from the shore the floor is 1.5 m above the water; at 100 m it has sunk to
        // 0.5 m below it.
        prof[i] = std::max(prof[i], d.lake.waterLevel + 1.5f - std::max(0.0f, fromShore - 60) * 0.05f);
        // Yards and the roads this one joins fix its height where it meets them.
        for (size_t y = 0; y < d.yards.size(); ++y)
            if (YardDistance(d.yards[y], r.p[i]) <= 0) pin[i] = yardLevels[y];
        // These come after the yards, so a road's height wins where both apply. A 6 m wide road
        // pins samples within 6 m of its centreline.
        for (int other : {r.startRoad, r.endRoad}) {
            if (other < 0) continue;
            const Road& o = net.roads[other];
            auto [at, dist] = o.Project(r.p[i]);
            if (dist <= FlatHalfWidth(o) + 2) pin[i] = o.HeightAt(at);
        }
    }
    // The bounds any profile through those heights must keep, and the profile held within them.
    std::vector<float> lo(n), hi(n);
    for (size_t i = 0; i < n; ++i) {
        lo[i] = std::isnan(pin[i]) ? -inf : pin[i];
        hi[i] = std::isnan(pin[i]) ? inf : pin[i];
    }
    // A pin now limits its neighbours: with g = 0.3, a pin at 10 leaves a sample 20 steps away
    // between 4 and 16. Were that sample pinned at 17, the lower bound at the first pin would be
    // 11, above its upper bound of 10, and the road is refused.
    lo = Envelope(lo, g, false);
    hi = Envelope(hi, g, true);
    for (size_t i = 0; i < n; ++i) {
        if (lo[i] > hi[i] + 1e-3f)
            throw std::runtime_error("road " + r.name + ": its ends are too far apart in height for its grade");
        prof[i] = std::clamp(prof[i], lo[i], hi[i]);
    }
    r.h = prof;
    r.shoulder.resize(n);
    // A 4 m cut or fill gets 11 m of shoulder, and from 14 m the cap holds. The averaging
    // afterwards cannot leave the range of 6 to 26.
    for (size_t i = 0; i < n; ++i)
        r.shoulder[i] = std::clamp(5 + 1.5f * std::fabs(prof[i] - raw[i]), 6.0f, kMaxShoulder);
    r.shoulder = Smooth(r.shoulder, 4);
}

// Index of the sample at or before `at`, capped so that the next one exists for interpolation.
// With samples 2 m apart, 7 m falls in segment 3.
size_t SampleIndex(const Road& r, float at) {
    if (r.s.size() < 2) return 0;
    float ds = r.s[1] - r.s[0];
    return std::min(static_cast<size_t>(std::max(0.0f, at / ds)), r.s.size() - 2);
}

}  // namespace

// Walks every segment, so it works before the network's index exists, as when LayRoads snaps ends.
// Of equally near points the first is kept.
std::pair<float, float> Road::Project(Vector2 q) const {
    float best = std::numeric_limits<float>::max(), bestS = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        Vector2 a = p[i], ab = p[i + 1] - a;
        float t = std::clamp(Vector2::Dot(q - a, ab) / ab.sqrMagnitude(), 0.0f, 1.0f);
        float dist = (q - (a + ab * t)).magnitude();
        if (dist < best) {
            best = dist;
            bestS = s[i] + (s[i + 1] - s[i]) * t;
        }
    }
    return {bestS, best};
}

// Clamping t holds positions before the start or past the end at the road's end points.
Vector2 Road::PointAt(float at) const {
    size_t i = SampleIndex(*this, at);
    float t = std::clamp((at - s[i]) / (s[i + 1] - s[i]), 0.0f, 1.0f);
    return p[i] + (p[i + 1] - p[i]) * t;
}

float Road::HeightAt(float at) const {
    size_t i = SampleIndex(*this, at);
    float t = std::clamp((at - s[i]) / (s[i + 1] - s[i]), 0.0f, 1.0f);
    return h[i] + (h[i + 1] - h[i]) * t;
}

// At an end the span is one-sided: at 0 it runs from 0 to 4 m.
Vector2 Road::DirectionAt(float at) const {
    // Over a few metres either side, so the heading does not jitter between samples.
    Vector2 a = PointAt(std::max(0.0f, at - 4)), b = PointAt(std::min(length(), at + 4));
    return (b - a).normalized();
}

float Road::YawAt(float at) const {
    Vector2 dir = DirectionAt(at);
    return portable::Yaw(dir.x, dir.y);
}

int RoadNetwork::Find(const std::string& name) const {
    for (size_t i = 0; i < roads.size(); ++i)
        if (roads[i].name == name) return static_cast<int>(i);
    return -1;
}

// Covers -600 to 616 m on both axes with 38 by 38 buckets. A segment goes into each bucket that
// its box, grown by the reach, touches, so Nearest can make do with one bucket.
void RoadNetwork::BuildIndex() {
    origin_ = -600;
    buckets_ = static_cast<int>(1200 / kBucket) + 1;
    index_.assign(static_cast<size_t>(buckets_) * buckets_, {});
    const float reach = kIndexReach + 8;  // the reach is counted from the edge, up to half the widest road out
    for (size_t ri = 0; ri < roads.size(); ++ri) {
        const Road& r = roads[ri];
        for (size_t i = 0; i + 1 < r.p.size(); ++i) {
            Vector2 lo = Vector2::Min(r.p[i], r.p[i + 1]), hi = Vector2::Max(r.p[i], r.p[i + 1]);
            // A segment from x = 0 to 2 lands in columns 17 to 20.
            int x0 = static_cast<int>((lo.x - reach - origin_) / kBucket),
                x1 = static_cast<int>((hi.x + reach - origin_) / kBucket);
            int z0 = static_cast<int>((lo.y - reach - origin_) / kBucket),
                z1 = static_cast<int>((hi.y + reach - origin_) / kBucket);
            for (int z = std::max(0, z0); z <= std::min(buckets_ - 1, z1); ++z)
                for (int x = std::max(0, x0); x <= std::min(buckets_ - 1, x1); ++x)
                    index_[static_cast<size_t>(z) * buckets_ + x].push_back(
                        {static_cast<int>(ri), static_cast<int>(i)});
        }
    }
}

// Also gives road -1 for points beyond the buckets, and before BuildIndex has run.
RoadHit RoadNetwork::Nearest(Vector2 q, float reach) const {
    RoadHit best;
    reach = std::min(reach, kIndexReach);
    int bx = static_cast<int>((q.x - origin_) / kBucket), bz = static_cast<int>((q.y - origin_) / kBucket);
    if (bx < 0 || bz < 0 || bx >= buckets_ || bz >= buckets_) return best;
    float bestEdge = reach;
    for (const Segment& sg : index_[static_cast<size_t>(bz) * buckets_ + bx]) {
        const Road& r = roads[sg.road];
        Vector2 a = r.p[sg.index], ab = r.p[sg.index + 1] - a;
        float t = std::clamp(Vector2::Dot(q - a, ab) / ab.sqrMagnitude(), 0.0f, 1.0f);
        float dist = (q - (a + ab * t)).magnitude();
        // Measured from the edge, a wide road can beat a nearer narrow one: 7 m from the middle of
        // an 8 m road is 3 m off, while 6 m from the middle of a 4 m road is 4 m off.
        float edge = dist - r.width * 0.5f;
        if (edge < bestEdge) {
            bestEdge = edge;
            best.road = sg.road;
            best.distance = dist;
            best.s = r.s[sg.index] + (r.s[sg.index + 1] - r.s[sg.index]) * t;
            best.height = r.h[sg.index] + (r.h[sg.index + 1] - r.h[sg.index]) * t;
            best.shoulder = r.shoulder[sg.index] + (r.shoulder[sg.index + 1] - r.shoulder[sg.index]) * t;
        }
    }
    return best;
}

RoadNetwork LayRoads(const MapDesign& d, const Grid& ground, const std::vector<float>& yardLevels) {
    RoadNetwork net;
    for (const RoadDef& def : d.roads) {
        Road r;
        r.name = def.name;
        r.kind = def.kind;
        r.width = def.width;
        r.maxGradeDeg = def.maxGradeDeg;
        std::vector<Vector2> pts = def.points;
        // Moves an end onto the other road's centreline and notes where; an empty name leaves it
        // free. This has to precede Curve so that the curve meets the junction.
        auto snap = [&](const std::string& on, Vector2& end, int& road, float& at) {
            if (on.empty()) return;
            road = net.Find(on);
            if (road < 0)
                throw std::runtime_error("road " + def.name + " joins " + on + ", which is not laid before it");
            at = net.roads[road].Project(end).first;
            end = net.roads[road].PointAt(at);
        };
        snap(def.startOn, pts.front(), r.startRoad, r.startS);
        snap(def.endOn, pts.back(), r.endRoad, r.endS);
        Resample(Curve(pts), r);
        Profile(d, ground, yardLevels, net, r);
        net.roads.push_back(std::move(r));
    }
    net.BuildIndex();
    return net;
}

// Sets full road height over the flat width, then eases back to the ground over the shoulder. With
// a 10 m shoulder, a cell 5 m beyond the flat takes half of each: ground 20 and road 24 give 22.
// The blend starts from the current ground, so a second run would pull the shoulders closer to the
// road.
void CarveRoads(const RoadNetwork& net, Grid& ground) {
    for (int j = 0; j < ground.res; ++j)
        for (int i = 0; i < ground.res; ++i) {
            Vector2 q = ground.world(i, j);
            RoadHit hit = net.Nearest(q, kMaxShoulder + 2);
            if (hit.road < 0) continue;
            float beyond = hit.distance - FlatHalfWidth(net.roads[hit.road]);
            float w = beyond <= 0 ? 1.0f : 1.0f - Mathf::SmoothStep(0, 1, beyond / hit.shoulder);
            if (w <= 0) continue;
            ground.at(i, j) = Mathf::LerpUnclamped(ground.at(i, j), hit.height, w);
        }
}

// A cell takes the height of its own nearest road point, so the pad slopes with the road. Cells
// with no road within reach keep their height.
void LevelRoadsidePad(const RoadNetwork& net, Grid& g, const Box& pad, float margin, float blend) {
    float reach = std::max(pad.size.x, pad.size.z) * 0.5f + margin + blend;
    int i0 = std::max(0, static_cast<int>((pad.centre.x - reach - g.origin) / g.step()));
    int j0 = std::max(0, static_cast<int>((pad.centre.z - reach - g.origin) / g.step()));
    int i1 = std::min(g.res - 1, static_cast<int>((pad.centre.x + reach - g.origin) / g.step()) + 1);
    int j1 = std::min(g.res - 1, static_cast<int>((pad.centre.z + reach - g.origin) / g.step()) + 1);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            Vector2 q = g.world(i, j);
            // 0 up to `margin` outside the box and 1 at margin + blend: with 2 and 6, a cell 5 m
            // out is halfway.
            float t = Mathf::SmoothStep(0, 1, (-FootprintDepth(pad, q) - margin) / blend);
            RoadHit hit = net.Nearest(q, reach);
            if (t < 1 && hit.road >= 0) g.at(i, j) = Mathf::LerpUnclamped(hit.height, g.at(i, j), t);
        }
}

}  // namespace th::mapgen
