/*
 * Lays boxes of mud and snow along the roads and tells whether a point lies in one. PlaceMudZones
 * first takes up to two stretches by the lake, then one for each marked spot, and tests a new box
 * against those already placed. PlaceSnowZones walks the height samples of a road and covers the
 * runs above the snow line. Both build their boxes with Stretch, which puts the length on local z
 * and the width on local x, the convention FootprintDepth reads back.
 */
#include "SurfaceZones.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Landform.hpp"
#include "Portable.hpp"
#include "engine/math/Mathf.hpp"
#include "engine/scene/Value.hpp"
#include "engine/base/Format.hpp"

namespace th::mapgen {

namespace {

// A box over a stretch of road, from a metre under its lower end to a few
// metres over its higher one, so that a vehicle anywhere on it is inside.
Box Stretch(const std::string& name, const Road& r, float s0, float s1, float extraWidth) {
    // The yaw is taken at the middle and the box is straight, so a long stretch round a bend would
    // leave the road.
    float mid = 0.5f * (s0 + s1);
    Vector2 c = r.PointAt(mid);
    float low = std::min(r.HeightAt(s0), r.HeightAt(s1)), high = std::max(r.HeightAt(s0), r.HeightAt(s1));
    return {name, {c.x, low - 1, c.y}, {r.width + extraWidth, high - low + 5, s1 - s0}, r.YawAt(mid)};
}

}  // namespace

std::vector<Box> PlaceMudZones(const MapDesign& d, const RoadNetwork& net, const std::vector<Vector2>& keepClear) {
    std::vector<Box> zones;
    auto add = [&](int ri, float at, float length) {
        const Road& r = net.roads[ri];
        // Clamped to the road, so a zone near an end comes out shorter: at 10 with length 34 it
        // runs from 0 to 27.
        float s0 = std::max(0.0f, at - length * 0.5f), s1 = std::min(r.length(), at + length * 0.5f);
        zones.push_back(Stretch("mud_" + std::to_string(zones.size() + 1) + "_" + r.name, r, s0, s1, 4));
    };
    // The lake shore: the two stretches of dirt road nearest the water, well apart.
    struct Shore {
        float distance;
        int road;
        float s;
    };
    std::vector<Shore> shore;
    LakeShape lake(d);
    for (size_t ri = 0; ri < net.roads.size(); ++ri) {
        const Road& r = net.roads[ri];
        if (r.kind != RoadKind::Dirt) continue;
        for (size_t i = 0; i < r.p.size(); ++i) {
            float dist = lake.ShoreDistance(r.p[i]);
            if (dist < 45) shore.push_back({dist, static_cast<int>(ri), r.s[i]});
        }
    }
    // Nearest the water first. The stable sort keeps equal distances in road order, so the choice
    // does not depend on the library.
    std::stable_sort(shore.begin(), shore.end(),
                     [](const Shore& a, const Shore& b) { return a.distance < b.distance; });
    // Sees `zones` as it stands at the call, so a box just added already limits the next
    // candidate. Distances run between centres.
    auto clear = [&](Vector2 p, float gap) {
        for (const Box& z : zones)
            if ((Vector2(z.centre.x, z.centre.z) - p).magnitude() < gap) return false;
        for (Vector2 c : keepClear)
            if ((c - p).magnitude() < 45) return false;
        return true;
    };
    int shoreZones = 0;
    for (const Shore& c : shore)
        if (shoreZones < 2 && clear(net.roads[c.road].PointAt(c.s), 110)) {
            add(c.road, c.s, 34);
            ++shoreZones;
        }
    // The valley bottoms the designer marked.
    for (Vector2 p : d.mudSpots) {
        RoadHit hit = net.Nearest(p, 40);
        std::string where = "the mud spot at " + FormatFloat(p.x) + ", " + FormatFloat(p.y);
        // A spot that cannot be used stops the build with its coordinates instead of being dropped
        // in silence.
        if (hit.road < 0 || net.roads[hit.road].kind != RoadKind::Dirt)
            throw std::runtime_error(where + " is not by a dirt road");
        if (!clear(p, 80)) throw std::runtime_error(where + " is too near other mud, a landing or a named spot");
        add(hit.road, hit.s, 30);
    }
    return zones;
}

std::vector<Box> PlaceSnowZones(const MapDesign& d, const RoadNetwork& net) {
    std::vector<Box> zones;
    const float chunk = 34;
    for (const Road& r : net.roads) {
        size_t i = 0;
        while (i < r.h.size()) {
            if (r.h[i] <= d.snowLine) {
                ++i;
                continue;
            }
            size_t k = i;
            while (k + 1 < r.h.size() && r.h[k + 1] > d.snowLine) ++k;
            // Pieces short enough to follow the bends: past its first 8 m a box turns less than 20 degrees.
            size_t a = i;
            while (a < k) {
                size_t b = a + 1;
                while (b < k && (r.s[b] - r.s[a] < 8 ||
                                 (r.s[b] - r.s[a] < chunk &&
                                  std::fabs(Mathf::DeltaAngle(r.YawAt(r.s[a]), r.YawAt(r.s[b + 1]))) < 20)))
                    ++b;
                std::string name = "snow_" + std::to_string(zones.size() + 1) + "_" + r.name;
                zones.push_back(Stretch(name, r, r.s[a], r.s[b] + 1, 6));
                // The next box starts at the sample where this one ended, so no gap opens between
                // them. As b is past a, the loop moves on.
                a = b;
            }
            i = k + 1;
        }
    }
    return zones;
}

float FootprintDepth(const Box& b, Vector2 p) {
    float sn = static_cast<float>(portable::Sin(portable::Rad(b.yaw)));
    float cs = static_cast<float>(portable::Cos(portable::Rad(b.yaw)));
    Vector2 d = p - Vector2(b.centre.x, b.centre.z);
    // Local axes: along (z) is the yaw direction, across (x) its right.
    float along = d.x * sn + d.y * cs;
    float across = d.x * cs - d.y * sn;
    // The nearest side decides. In a box 8 wide and 30 long, a point 3 across and 2 along gives
    // min(1, 13) = 1.
    return std::min(b.size.x * 0.5f - std::fabs(across), b.size.z * 0.5f - std::fabs(along));
}

bool InFootprint(const Box& b, Vector2 p, float margin) { return FootprintDepth(b, p) >= -margin; }

}  // namespace th::mapgen
