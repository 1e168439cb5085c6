#include "SurfaceZones.hpp"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.hpp"

namespace th::mapgen {

namespace {

Box Stretch(const std::string& name, const Road& r, float s0, float s1, float extraWidth) {
    float mid = 0.5f * (s0 + s1);
    Vector2 c = r.PointAt(mid);
    return {name, {c.x, r.HeightAt(mid), c.y}, {r.width + extraWidth, 3, s1 - s0}, r.YawAt(mid)};
}

// Arc lengths on road `ri` where other roads join it.
std::vector<float> JunctionsOn(const RoadNetwork& net, int ri) {
    std::vector<float> at{0, net.roads[ri].length()};
    for (const Road& q : net.roads) {
        if (q.startRoad == ri) at.push_back(q.startS);
        if (q.endRoad == ri) at.push_back(q.endS);
    }
    return at;
}

}  // namespace

std::vector<Box> PlaceMudZones(const MapDesign& d, const RoadNetwork& net) {
    struct Candidate {
        float score;
        int road;
        float s, length;
        bool shore;
    };
    std::vector<Candidate> cands;
    for (size_t ri = 0; ri < net.roads.size(); ++ri) {
        const Road& r = net.roads[ri];
        if (r.kind != RoadKind::Dirt) continue;
        std::vector<float> junctions = JunctionsOn(net, static_cast<int>(ri));
        int n = static_cast<int>(r.h.size());
        for (int i = 0; i < n; ++i) {
            bool nearJunction = false;
            for (float j : junctions) nearJunction |= std::fabs(r.s[i] - j) < 40;
            if (nearJunction || r.h[i] > d.snowLine) continue;
            float shore = (r.p[i] - d.lake.centre).magnitude() - d.lake.radius;
            if (shore < 45) {
                cands.push_back({4 - shore / 25, static_cast<int>(ri), r.s[i], 34, true});
                continue;
            }
            if (shore < 90) continue;  // the shore's own mud is enough there
            bool lowest = true;
            double sum = 0;
            int count = 0;
            for (int k = std::max(0, i - 40); k <= std::min(n - 1, i + 40); ++k) {
                if (std::abs(k - i) <= 25 && r.h[k] < r.h[i]) lowest = false;
                sum += r.h[k];
                ++count;
            }
            float depth = static_cast<float>(sum / count) - r.h[i];
            if (lowest && depth > 0.35f)
                cands.push_back({depth, static_cast<int>(ri), r.s[i], std::clamp(18 + depth * 5, 22.0f, 40.0f), false});
        }
    }
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<Box> zones;
    int shoreZones = 0;
    for (const Candidate& c : cands) {
        const Road& r = net.roads[c.road];
        Vector2 at = r.PointAt(c.s);
        if (c.shore && shoreZones == 2) continue;
        bool apart = true;
        for (const Box& z : zones) apart &= (Vector2(z.centre.x, z.centre.z) - at).magnitude() > 130;
        if (!apart) continue;
        shoreZones += c.shore;
        float s0 = std::max(0.0f, c.s - c.length * 0.5f), s1 = std::min(r.length(), c.s + c.length * 0.5f);
        zones.push_back(Stretch("mud_" + std::to_string(zones.size() + 1) + "_" + r.name, r, s0, s1, 4));
        if (zones.size() == 9) break;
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
            float s0 = r.s[i], s1 = r.s[k];
            int pieces = std::max(1, static_cast<int>(std::ceil((s1 - s0) / chunk)));
            for (int p = 0; p < pieces; ++p) {
                float a = s0 + (s1 - s0) * p / pieces, b = s0 + (s1 - s0) * (p + 1) / pieces;
                zones.push_back(Stretch("snow_" + std::to_string(zones.size() + 1) + "_" + r.name, r, a, b + 2, 6));
            }
            i = k + 1;
        }
    }
    return zones;
}

float FootprintDepth(const Box& b, Vector2 p) {
    float yaw = b.yaw * Mathf::Deg2Rad;
    Vector2 d = p - Vector2(b.centre.x, b.centre.z);
    // Local axes: along (z) is the yaw direction, across (x) its right.
    float along = d.x * std::sin(yaw) + d.y * std::cos(yaw);
    float across = d.x * std::cos(yaw) - d.y * std::sin(yaw);
    return std::min(b.size.x * 0.5f - std::fabs(across), b.size.z * 0.5f - std::fabs(along));
}

bool InFootprint(const Box& b, Vector2 p, float margin) { return FootprintDepth(b, p) >= -margin; }

}  // namespace th::mapgen
