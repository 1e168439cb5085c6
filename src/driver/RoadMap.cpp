/*
 * Reads a road network, named places, checkpoint chains, yards and building boxes from a parsed
 * layout, then answers questions about them: where a named place is, what lies near a point, and
 * which way to drive between two points. Loading fills everything first, and the queries are const
 * and work on what it left. A path is found by joining both ends to the graph, through the nearest
 * link or across an open yard, running a shortest-path search over the nodes, and then laying the
 * bends of the road centrelines between the chosen nodes. Distances are taken on the ground plane,
 * so height never affects a choice.
 */
#include "driver/RoadMap.hpp"

#include <algorithm>
#include <limits>
#include <queue>

#include "engine/base/Log.hpp"
#include "engine/scene/Asset.hpp"

namespace th {

namespace {
bool readVec(const Value* v, Vector3& out) {
    if (!v || !v->isArray() || v->size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!v->items()[i].isNumber()) return false;
    // Written only after all three entries proved to be numbers, so a failed read leaves the
    // caller's vector as it was. addPlace relies on this when it tries one key after another.
    out = {static_cast<float>(v->items()[0].asNumber()), static_cast<float>(v->items()[1].asNumber()),
           static_cast<float>(v->items()[2].asNumber())};
    return true;
}

float flatDistance(Vector3 a, Vector3 b) { return Vector2::Distance({a.x, a.z}, {b.x, b.z}); }

// The share of the way along a -> b of the point nearest p, on the ground plane.
float shareAlong(Vector3 a, Vector3 b, Vector3 p) {
    Vector2 ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
    float len2 = Vector2::Dot(ab, ab);
    // For a = (0, 0), b = (10, 0) and p = (4, 3) this is 40 / 100 = 0.4. A point beyond either end
    // is clamped to that end, and a link of almost no length gives 0 instead of dividing by
    // nothing.
    return len2 < 1e-6f ? 0.0f : Mathf::Clamp01(Vector2::Dot(ap, ab) / len2);
}

// Drops a point within 1 m of the last one, so neighbouring stages of a path may each add their
// shared point without doubling it.
void appendPoint(std::vector<Vector3>& out, Vector3 p) {
    if (out.empty() || flatDistance(out.back(), p) > 1.0f) out.push_back(p);
}

// The way ends on the place itself, not on a point just short of it.
void appendEnd(std::vector<Vector3>& out, Vector3 p) {
    // The size check keeps the first point, the start, from being overwritten: a goal within 1 m
    // of the start still gives two points.
    if (out.size() > 1 && flatDistance(out.back(), p) <= 1.0f) out.back() = p;
    else out.push_back(p);
}
}  // namespace

const RoadMap& RoadMap::Shipped() {
    // Built on the first call and shared from then on. A failure is logged once and leaves an
    // empty map, on which Path goes straight to the goal and Describe returns nothing.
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
            // Load may stop halfway with some roads and nodes already stored, so the partial map
            // is thrown away.
            m = RoadMap();
        }
        return m;
    }();
    return map;
}

// Roads and nodes are required, and a malformed one fails the load. Places, chains and boxes are
// optional, and unusable entries among them are skipped. After a false return the map may be
// partly filled, so the caller must discard it.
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
        // Names and lines are pushed in step: the index found in roadNames_ becomes Node::road and
        // later picks the line in roads_.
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
    // Checked only once every node is in, since a node may link to one listed after it. The
    // searches index nodes_ by these numbers without checking again.
    for (Node& n : nodes_)
        for (int l : n.links)
            if (l < 0 || l >= static_cast<int>(nodes_.size())) {
                error = "a node links to " + std::to_string(l) + ", which is not a node";
                return false;
            }

    // A place needs a name and a position, or failing that a centre. The order of the calls below
    // matters for duplicate names, because FindPlace returns the first match.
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
        addAll(m->find("loseZones"));  // for scenarios that drive where a player must not
        if (const Value* chains = m->find("checkpointChains"); chains && chains->isArray())
            for (auto& c : chains->items()) {
                const Value* name = c.find("name");
                const Value* points = c.find("points");
                if (!name || !name->isString() || !points || !points->isArray()) continue;
                std::vector<Vector3> line;
                for (auto& p : points->items()) {
                    Vector3 v;
                    if (readVec(p.find("position"), v)) line.push_back(v);
                    addPlace(p);
                }
                chains_.emplace_back(name->asString(), std::move(line));
            }
    }
    if (const Value* forests = layout.find("forests"); forests && forests->isArray())
        for (auto& f : forests->items())
            if (const Value* l = f.find("landing")) addPlace(*l);
    auto readBoxes = [&](const char* key, std::vector<Box>& out) {
        const Value* list = layout.find(key);
        if (!list || !list->isArray()) return;
        for (auto& b : list->items()) {
            Vector3 c;
            const Value* size = b.find("size");
            if (!readVec(b.find("centre"), c) || !size || !size->isArray() || size->size() < 2) continue;
            // Yards give (x, z); buildings (x, height, z).
            float sx = static_cast<float>(size->items()[0].asNumber());
            // A size of three has its z extent at index 2, a size of two at index 1: [20, 6, 12]
            // and [20, 12] both give half extents of 10 and 6.
            float sz = static_cast<float>(size->items()[size->size() == 3 ? 2 : 1].asNumber());
            const Value* yaw = b.find("yaw");
            out.push_back({{c.x, c.z}, {sx / 2, sz / 2}, yaw && yaw->isNumber() ? static_cast<float>(yaw->asNumber()) : 0.0f});
        }
    };
    readBoxes("yards", yards_);
    readBoxes("buildings", buildings_);
    addAll(layout.find("taskGivers"));
    addAll(layout.find("resetPoints"));
    addAll(layout.find("yards"));
    if (const Value* base = layout.find("base"))
        for (const char* station : {"fuelStation", "repairStation"})
            if (const Value* box = base->find(station)) addPlace(*box);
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

// The pointer leads into the map's own storage, so it must not be kept across another Load.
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

bool RoadMap::Box::Contains(Vector2 p, float margin) const {
    // Turns the offset into the box's own axes. At yaw 0, across is x and along is z; at yaw 90,
    // along is x. With half extents (5, 10), a point 8 m off in x is outside at yaw 0 and inside
    // at yaw 90.
    float a = yaw * Mathf::Deg2Rad, sn = std::sin(a), cs = std::cos(a);
    Vector2 d = p - centre;
    float along = d.x * sn + d.y * cs, across = d.x * cs - d.y * sn;
    return std::fabs(across) <= half.x + margin && std::fabs(along) <= half.y + margin;
}

bool RoadMap::Clear(Vector3 a, Vector3 b) const {
    float d = flatDistance(a, b);
    // Samples lie less than 2 m apart and include both ends. With the 3 m margin around each
    // building, a line through one cannot slip between two samples.
    int steps = std::max(1, static_cast<int>(d));
    for (int i = 0; i <= steps; ++i) {
        Vector3 p = Vector3::LerpUnclamped(a, b, static_cast<float>(i) / static_cast<float>(steps));
        for (const Box& box : buildings_)
            if (box.Contains({p.x, p.z}, 3)) return false;
    }
    return true;
}

std::vector<int> RoadMap::OpenNodes(Vector3 p) const {
    std::vector<int> out;
    for (const Box& yard : yards_) {
        // The point itself must be inside the yard, but nodes up to 15 m outside its edges count,
        // so that the yard connects to the road passing it.
        if (!yard.Contains({p.x, p.z}, 0)) continue;
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i)
            if (yard.Contains({nodes_[i].position.x, nodes_[i].position.z}, 15) && Clear(p, nodes_[i].position))
                out.push_back(i);
    }
    return out;
}

RoadMap::OnRoad RoadMap::Nearest(Vector3 p) const {
    OnRoad best;
    float bestDistance = std::numeric_limits<float>::max();
    for (int a = 0; a < static_cast<int>(nodes_.size()); ++a)
        for (int b : nodes_[a].links) {
            // This relies on links being listed at both of their nodes: one listed only by the
            // higher-numbered node is not considered here.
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
    // The line points nearest p and q are left out, as they may lie behind p or beyond q; the
    // caller adds the exact ends. From 2 to 5 this gives points 3 and 4, from 5 to 2 points 4 and
    // 3.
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
        appendEnd(out, to);
        return out;
    }
    OnRoad s = Nearest(from), e = Nearest(to);
    auto roadOf = [&](const OnRoad& r) { return nodes_[r.a].road == nodes_[r.b].road ? nodes_[r.a].road : -1; };
    constexpr float kNone = std::numeric_limits<float>::max();

    // The ways on: onto the nearest link and along it to either of its nodes,
    // or on a yard straight to any of the yard's nodes. The ways off likewise.
    size_t n = nodes_.size();
    std::vector<float> cost(n, kNone), exitCost(n, kNone);
    std::vector<int> previous(n, -1);
    std::vector<bool> enteredStraight(n, false), leftStraight(n, false);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    // Seeds the search with a start cost. The flag must follow the cheaper entry, because it later
    // decides whether the path first goes to the road or straight to the node.
    auto enter = [&](int node, float c, bool straight) {
        if (c < cost[node]) {
            cost[node] = c;
            enteredStraight[node] = straight;
            open.push({c, node});
        }
    };
    float onto = flatDistance(from, s.point);
    enter(s.a, onto + flatDistance(s.point, nodes_[s.a].position), false);
    enter(s.b, onto + flatDistance(s.point, nodes_[s.b].position), false);
    for (int node : OpenNodes(from)) enter(node, flatDistance(from, nodes_[node].position), true);
    float off = flatDistance(e.point, to);
    for (int node : {e.a, e.b}) exitCost[node] = flatDistance(nodes_[node].position, e.point) + off;
    for (int node : OpenNodes(to)) {
        float c = flatDistance(nodes_[node].position, to);
        if (c < exitCost[node]) {
            exitCost[node] = c;
            leftStraight[node] = true;
        }
    }
    while (!open.empty()) {
        auto [c, u] = open.top();
        open.pop();
        // A node is pushed again whenever its cost drops, so older, dearer entries are skipped
        // here.
        if (c > cost[u]) continue;
        for (int v : nodes_[u].links) {
            // Links cost their straight length, not that of the bending centreline.
            float next = c + flatDistance(nodes_[u].position, nodes_[v].position);
            if (next < cost[v]) {
                cost[v] = next;
                previous[v] = u;
                // The node is now reached over a link, so any earlier straight entry no longer
                // applies.
                enteredStraight[v] = false;
                open.push({next, v});
            }
        }
    }
    int last = -1;
    float best = kNone;
    for (size_t i = 0; i < n; ++i)
        if (cost[i] < kNone && exitCost[i] < kNone && cost[i] + exitCost[i] < best) {
            best = cost[i] + exitCost[i];
            last = static_cast<int>(i);
        }
    // Along the one link both ends lie on, or straight across one yard, when that is shorter.
    bool sameLink = (s.a == e.a && s.b == e.b) || (s.a == e.b && s.b == e.a);
    // Going through a node would be a detour here: on a 100 m link, from 30 m to 70 m is 40 m
    // directly, but 100 m by way of the first node.
    float alongLink = sameLink ? onto + flatDistance(s.point, e.point) + off : kNone;
    float across = !OpenNodes(from).empty() && !OpenNodes(to).empty() && Clear(from, to) ? flatDistance(from, to) : kNone;
    if (last < 0 || std::min(alongLink, across) <= best) {
        if (alongLink < across) {
            appendPoint(out, s.point);
            if (roadOf(s) >= 0) AppendCentreline(roadOf(s), s.point, e.point, out);
            appendPoint(out, e.point);
        }
        appendEnd(out, to);  // straight there, also when no road joins them
        return out;
    }

    std::vector<int> chain;
    // Entry nodes keep -1 as their predecessor, which ends the walk back from the exit.
    for (int v = last; v >= 0; v = previous[v]) chain.push_back(v);
    std::reverse(chain.begin(), chain.end());
    Vector3 at = from;
    int road = -1;
    if (!enteredStraight[chain.front()]) {
        appendPoint(out, s.point);
        at = s.point;
        // Both nodes of the link must share a road, else this is -1 and the first piece stays
        // straight.
        road = roadOf(s);
    }
    for (int v : chain) {
        // Bends are added only while consecutive stages stay on one road; where the road changes,
        // the nodes are joined by a straight piece.
        if (road >= 0 && nodes_[v].road == road) AppendCentreline(road, at, nodes_[v].position, out);
        appendPoint(out, nodes_[v].position);
        road = nodes_[v].road;
        at = nodes_[v].position;
    }
    if (!leftStraight[last]) {
        if (roadOf(e) >= 0 && nodes_[last].road == roadOf(e)) AppendCentreline(roadOf(e), at, e.point, out);
        appendPoint(out, e.point);
    }
    appendEnd(out, to);
    return out;
}

}  // namespace th
