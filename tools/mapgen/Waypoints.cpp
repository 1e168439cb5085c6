/*
 * Turns the road network into a graph of nodes and searches it. BuildWaypoints cuts a road at its
 * ends and where others join, spaces nodes between the cuts, reuses the node of a road it meets,
 * and links the sequences last. A node is known by its index in the vector: links, spawn lists and
 * paths hold indexes, so the vector must not be reordered afterwards.
 */
#include "Waypoints.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <stdexcept>

#include "Portable.hpp"

namespace th::mapgen {

namespace {

constexpr float kSpacing = 15, kMinSpacing = 10, kMaxSpacing = 20;

// Links one way; the caller adds the other direction. Order matters, since a node's first link
// decides its yaw.
void Link(std::vector<WaypointNode>& nodes, int a, int b) {
    auto& l = nodes[a].links;
    if (a != b && std::find(l.begin(), l.end(), b) == l.end()) l.push_back(b);
}

Vector2 Flat(Vector3 v) { return {v.x, v.z}; }

}  // namespace

std::vector<WaypointNode> BuildWaypoints(const RoadNetwork& net, const Grid& heights) {
    std::vector<WaypointNode> nodes;
    // Per road, the arc length and node of every station (ends and junctions).
    std::vector<std::vector<std::pair<float, int>>> stations(net.roads.size());
    // Finds stations of roads already walked, so in net.roads a road has to come after those it
    // starts or ends on; otherwise this throws.
    auto stationNode = [&](int road, float at) {
        for (auto& [s, id] : stations[road])
            if (std::fabs(s - at) < 0.5f) return id;
        throw std::runtime_error("road " + net.roads[road].name + " has no node where another road joins it");
    };
    auto makeNode = [&](int road, float at) {
        const Road& r = net.roads[road];
        Vector2 p = r.PointAt(at);
        nodes.push_back({{p.x, heights.Sample(p.x, p.y), p.y}, 0, road, {}});
        return static_cast<int>(nodes.size()) - 1;
    };

    std::vector<std::vector<int>> sequences(net.roads.size());
    for (size_t ri = 0; ri < net.roads.size(); ++ri) {
        const Road& r = net.roads[ri];
        std::vector<float> cuts{0, r.length()};
        for (const Road& q : net.roads) {
            if (q.startRoad == static_cast<int>(ri)) cuts.push_back(q.startS);
            if (q.endRoad == static_cast<int>(ri)) cuts.push_back(q.endS);
        }
        std::sort(cuts.begin(), cuts.end());
        // Cuts closer than 0.5 m become one: 0, 0.3 and 60 leave 0 and 60. stationNode accepts the
        // same 0.5 m, so a road joining at 0.3 still finds its node.
        cuts.erase(std::unique(cuts.begin(), cuts.end(), [](float a, float b) { return b - a < 0.5f; }), cuts.end());

        std::vector<int>& seq = sequences[ri];
        auto stationAt = [&](float at, bool isStart, bool isEnd) {
            int id = isStart && r.startRoad >= 0 ? stationNode(r.startRoad, r.startS)
                     : isEnd && r.endRoad >= 0   ? stationNode(r.endRoad, r.endS)
                                                 : makeNode(static_cast<int>(ri), at);
            stations[ri].push_back({at, id});
            seq.push_back(id);
        };
        stationAt(0, true, false);
        for (size_t c = 1; c < cuts.size(); ++c) {
            float a = cuts[c - 1], b = cuts[c];
            // A stretch of 50 m gives 3 steps of 16.7 m; one of 8 m gives a single step of 8 m and
            // is refused.
            int n = std::max(1, static_cast<int>(std::lround((b - a) / kSpacing)));
            float step = (b - a) / n;
            if (step < kMinSpacing || step > kMaxSpacing)
                throw std::runtime_error("road " + r.name + ": junctions too close together for its nodes");
            for (int k = 1; k < n; ++k) seq.push_back(makeNode(static_cast<int>(ri), a + step * k));
            stationAt(b, false, c + 1 == cuts.size());
        }
    }
    // Forward, then backward along the node's own road; a junction's branches after.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t ri = 0; ri < sequences.size(); ++ri) {
            const std::vector<int>& seq = sequences[ri];
            for (size_t k = 0; k < seq.size(); ++k) {
                // A shared node belongs to the road that made it. That road's links go in on the
                // first pass, so links.front() points forward along it, or back at its last node.
                bool own = nodes[seq[k]].road == static_cast<int>(ri);
                if (own != (pass == 0)) continue;
                if (k + 1 < seq.size()) Link(nodes, seq[k], seq[k + 1]);
                if (k > 0) Link(nodes, seq[k], seq[k - 1]);
            }
        }
    for (WaypointNode& n : nodes) {
        Vector2 d = Flat(nodes[n.links.front()].position) - Flat(n.position);
        n.yaw = portable::Yaw(d.x, d.y);
    }
    return nodes;
}

std::vector<int> TrafficSpawnNodes(const std::vector<WaypointNode>& nodes) {
    std::vector<int> out;
    for (size_t i = 4; i < nodes.size(); i += 9) {
        size_t k = i;
        while (k < nodes.size() && nodes[k].links.size() != 2) ++k;
        // The search may run past the next start, and then both find the same node. Comparing with
        // the last one is enough, since k does not go down.
        if (k < nodes.size() && (out.empty() || out.back() != static_cast<int>(k))) out.push_back(static_cast<int>(k));
    }
    return out;
}

// Gives -1 for an empty list; on a tie the lower index stays.
int NearestNode(const std::vector<WaypointNode>& nodes, Vector2 p) {
    int best = -1;
    float bestD = std::numeric_limits<float>::max();
    for (size_t i = 0; i < nodes.size(); ++i) {
        float d = (Flat(nodes[i].position) - p).sqrMagnitude();
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::vector<int> FindPath(const std::vector<WaypointNode>& nodes, int from, int to) {
    std::vector<float> dist(nodes.size(), std::numeric_limits<float>::infinity());
    std::vector<int> prev(nodes.size(), -1);
    using Item = std::pair<float, int>;
    // std::greater puts the smallest distance on top. Outdated entries stay in the queue and are
    // skipped when popped with more than dist[u].
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    dist[from] = 0;
    open.push({0, from});
    while (!open.empty()) {
        auto [d, u] = open.top();
        open.pop();
        if (d > dist[u]) continue;
        if (u == to) break;
        for (int v : nodes[u].links) {
            float nd = d + (nodes[v].position - nodes[u].position).magnitude();
            if (nd < dist[v]) {
                dist[v] = nd;
                prev[v] = u;
                open.push({nd, v});
            }
        }
    }
    // `from` keeps -1 in `prev`, which ends the walk below. When both ends are the same the path
    // is that one node.
    if (from != to && prev[to] < 0) return {};
    std::vector<int> path;
    for (int v = to; v >= 0; v = prev[v]) path.push_back(v);
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace th::mapgen
