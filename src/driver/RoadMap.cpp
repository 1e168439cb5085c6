#include "driver/RoadMap.hpp"

#include <algorithm>
#include <limits>
#include <queue>

#include "platform/app/Log.hpp"
#include "platform/scene/Asset.hpp"

namespace th {

namespace {
bool readVec(const Value* v, Vector3& out) {
    if (!v || !v->isArray() || v->size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!v->items()[i].isNumber()) return false;
    out = {static_cast<float>(v->items()[0].asNumber()), static_cast<float>(v->items()[1].asNumber()),
           static_cast<float>(v->items()[2].asNumber())};
    return true;
}

float flatDistance(Vector3 a, Vector3 b) { return Vector2::Distance({a.x, a.z}, {b.x, b.z}); }

// The share of the way along a -> b of the point nearest p, on the ground plane.
float shareAlong(Vector3 a, Vector3 b, Vector3 p) {
    Vector2 ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
    float len2 = Vector2::Dot(ab, ab);
    return len2 < 1e-6f ? 0.0f : Mathf::Clamp01(Vector2::Dot(ap, ab) / len2);
}

void appendPoint(std::vector<Vector3>& out, Vector3 p) {
    if (out.empty() || flatDistance(out.back(), p) > 1.0f) out.push_back(p);
}
}  // namespace

const RoadMap& RoadMap::Shipped() {
    static const RoadMap map = [] {
        RoadMap m;
        std::string text, error;
        if (!Assets::ReadText("map/layout.json", text)) {
            Debug::LogError("RoadMap: cannot read map/layout.json");
            return m;
        }
        Value layout = Value::Parse(text, &error);
        if (!error.empty() || !m.Load(layout, error)) {
            Debug::LogError("RoadMap: map/layout.json: " + error);
            m = RoadMap();
        }
        return m;
    }();
    return map;
}

bool RoadMap::Load(const Value& layout, std::string& error) {
    *this = RoadMap();
    const Value* roads = layout.find("roads");
    const Value* nodes = layout.find("nodes");
    if (!roads || !roads->isArray() || !nodes || !nodes->isArray() || nodes->size() == 0) {
        error = "no \"roads\" or \"nodes\"";
        return false;
    }
    for (auto& r : roads->items()) {
        const Value* name = r.find("name");
        const Value* points = r.find("points");
        if (!name || !name->isString() || !points || !points->isArray()) {
            error = "a road without \"name\" or \"points\"";
            return false;
        }
        roadNames_.push_back(name->asString());
        std::vector<Vector3> line;
        for (auto& p : points->items()) {
            Vector3 v;
            if (!readVec(&p, v)) {
                error = "road " + name->asString() + ": a point is not [x, y, z]";
                return false;
            }
            line.push_back(v);
        }
        roads_.push_back(std::move(line));
    }
    for (auto& n : nodes->items()) {
        Node node;
        if (!readVec(n.find("position"), node.position)) {
            error = "a node without a position";
            return false;
        }
        if (const Value* road = n.find("road"); road && road->isString()) {
            auto it = std::find(roadNames_.begin(), roadNames_.end(), road->asString());
            if (it != roadNames_.end()) node.road = static_cast<int>(it - roadNames_.begin());
        }
        if (const Value* links = n.find("links"); links && links->isArray())
            for (auto& l : links->items())
                if (l.isNumber()) node.links.push_back(static_cast<int>(l.asNumber()));
        nodes_.push_back(std::move(node));
    }
    for (Node& n : nodes_)
        for (int l : n.links)
            if (l < 0 || l >= static_cast<int>(nodes_.size())) {
                error = "a node links to " + std::to_string(l) + ", which is not a node";
                return false;
            }

    auto addPlace = [&](const Value& p) {
        const Value* name = p.find("name");
        Vector3 v;
        if (name && name->isString() && (readVec(p.find("position"), v) || readVec(p.find("centre"), v)))
            places_.push_back({name->asString(), v});
    };
    auto addAll = [&](const Value* list) {
        if (list && list->isArray())
            for (auto& p : list->items()) addPlace(p);
    };
    if (const Value* m = layout.find("missions")) {
        addAll(m->find("goalZones"));
        addAll(m->find("starts"));
        if (const Value* chains = m->find("checkpointChains"); chains && chains->isArray())
            for (auto& c : chains->items()) {
                const Value* name = c.find("name");
                const Value* points = c.find("points");
                if (!name || !name->isString() || !points || !points->isArray()) continue;
                std::vector<Vector3> line;
                for (auto& p : points->items()) {
                    Vector3 v;
                    if (readVec(p.find("position"), v)) line.push_back(v);
                }
                chains_.emplace_back(name->asString(), std::move(line));
            }
    }
    if (const Value* forests = layout.find("forests"); forests && forests->isArray())
        for (auto& f : forests->items())
            if (const Value* l = f.find("landing")) addPlace(*l);
    addAll(layout.find("taskGivers"));
    addAll(layout.find("resetPoints"));
    addAll(layout.find("yards"));
    return true;
}

bool RoadMap::FindPlace(const std::string& name, Vector3& out) const {
    for (const Place& p : places_)
        if (p.name == name) {
            out = p.position;
            return true;
        }
    return false;
}

const std::vector<Vector3>* RoadMap::FindChain(const std::string& name) const {
    for (auto& [n, points] : chains_)
        if (n == name) return &points;
    return nullptr;
}

std::string RoadMap::Describe(Vector3 p) const {
    const Place* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const Place& place : places_) {
        float d = flatDistance(place.position, p);
        if (d < bestDistance) {
            bestDistance = d;
            best = &place;
        }
    }
    if (!best) return "";
    if (bestDistance < 15) return "near " + best->name;
    return Str(static_cast<int>(bestDistance + 0.5f), " m from ", best->name);
}

RoadMap::OnRoad RoadMap::Nearest(Vector3 p) const {
    OnRoad best;
    float bestDistance = std::numeric_limits<float>::max();
    for (int a = 0; a < static_cast<int>(nodes_.size()); ++a)
        for (int b : nodes_[a].links) {
            if (b < a) continue;  // each link once
            Vector3 pa = nodes_[a].position, pb = nodes_[b].position;
            float t = shareAlong(pa, pb, p);
            Vector3 q = Vector3::LerpUnclamped(pa, pb, t);
            float d = flatDistance(q, p);
            if (d < bestDistance) {
                bestDistance = d;
                best = {a, b, t, q};
            }
        }
    return best;
}

void RoadMap::AppendCentreline(int road, Vector3 p, Vector3 q, std::vector<Vector3>& out) const {
    if (road < 0 || road >= static_cast<int>(roads_.size())) return;
    const std::vector<Vector3>& line = roads_[road];
    auto nearest = [&](Vector3 x) {
        size_t best = 0;
        for (size_t i = 1; i < line.size(); ++i)
            if (flatDistance(line[i], x) < flatDistance(line[best], x)) best = i;
        return best;
    };
    if (line.empty()) return;
    size_t i = nearest(p), j = nearest(q);
    if (i < j)
        for (size_t k = i + 1; k < j; ++k) appendPoint(out, line[k]);
    else
        for (size_t k = i; k > j + 1; --k) appendPoint(out, line[k - 1]);
}

std::vector<Vector3> RoadMap::Path(Vector3 from, Vector3 to) const {
    std::vector<Vector3> out;
    appendPoint(out, from);
    if (nodes_.empty()) {
        appendPoint(out, to);
        return out;
    }
    OnRoad s = Nearest(from), e = Nearest(to);
    auto roadOf = [&](const OnRoad& r) { return nodes_[r.a].road == nodes_[r.b].road ? nodes_[r.a].road : -1; };
    appendPoint(out, s.point);
    bool sameLink = (s.a == e.a && s.b == e.b);
    if (!sameLink) {
        // Shortest way over the nodes; the two ends join their links' nodes part of the way along.
        size_t n = nodes_.size();
        std::vector<float> cost(n, std::numeric_limits<float>::max());
        std::vector<int> previous(n, -1);
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        auto start = [&](int node, float c) {
            if (c < cost[node]) {
                cost[node] = c;
                previous[node] = -1;
                open.push({c, node});
            }
        };
        start(s.a, flatDistance(s.point, nodes_[s.a].position));
        start(s.b, flatDistance(s.point, nodes_[s.b].position));
        while (!open.empty()) {
            auto [c, u] = open.top();
            open.pop();
            if (c > cost[u]) continue;
            for (int v : nodes_[u].links) {
                float next = c + flatDistance(nodes_[u].position, nodes_[v].position);
                if (next < cost[v]) {
                    cost[v] = next;
                    previous[v] = u;
                    open.push({next, v});
                }
            }
        }
        float viaA = cost[e.a] + flatDistance(nodes_[e.a].position, e.point);
        float viaB = cost[e.b] + flatDistance(nodes_[e.b].position, e.point);
        int last = viaA <= viaB ? e.a : e.b;
        if (cost[last] == std::numeric_limits<float>::max()) {
            appendPoint(out, to);  // not joined by roads: straight there
            return out;
        }
        std::vector<int> chain;
        for (int v = last; v >= 0; v = previous[v]) chain.push_back(v);
        std::reverse(chain.begin(), chain.end());
        Vector3 at = s.point;
        int road = roadOf(s);
        for (int v : chain) {
            if (road >= 0 && nodes_[v].road == road) AppendCentreline(road, at, nodes_[v].position, out);
            appendPoint(out, nodes_[v].position);
            road = nodes_[v].road;
            at = nodes_[v].position;
        }
        if (roadOf(e) >= 0) AppendCentreline(roadOf(e), at, e.point, out);
    } else if (roadOf(s) >= 0) {
        AppendCentreline(roadOf(s), s.point, e.point, out);
    }
    appendPoint(out, e.point);
    appendPoint(out, to);
    return out;
}

}  // namespace th
