#pragma once
#include <string>
#include <vector>

#include "engine/math/Math.hpp"
#include "engine/scene/Value.hpp"

namespace th {

// The named places of the map layout and its roads as a graph, for the test
// driver: where a name is, and the way along the roads from one point to
// another. Read from assets/map/layout.json; a later road graph in the scene
// (traffic's waypoints) can stand in for the node list.
class RoadMap {
public:
    // The shipped layout, read once; empty (with the reason logged) when it cannot be read.
    static const RoadMap& Shipped();
    // False with the reason when the layout lacks what the driver needs.
    bool Load(const Value& layout, std::string& error);

    // Starts, goal zones, lose zones, checkpoints, forest landings, task givers, reset points,
    // yards and the base's stations by name.
    bool FindPlace(const std::string& name, Vector3& out) const;
    // A checkpoint chain's points in order, or null.
    const std::vector<Vector3>* FindChain(const std::string& name) const;
    // The way from `from` to `to` along the roads: from, onto the nearest road,
    // along it and the roads it joins, off at the road point nearest `to`, to.
    std::vector<Vector3> Path(Vector3 from, Vector3 to) const;
    // "near crossroads" or "35 m from crossroads": the closest named place, for messages.
    std::string Describe(Vector3 p) const;
    bool empty() const { return nodes_.empty(); }

private:
    struct Node {
        Vector3 position;
        int road = -1;
        std::vector<int> links;
    };
    struct Place {
        std::string name;
        Vector3 position;
    };
    struct OnRoad {  // a point on the link a -> b, a share t of the way along
        int a = -1, b = -1;
        float t = 0;
        Vector3 point;
    };
    struct Box {  // a footprint on the ground
        Vector2 centre, half;
        float yaw = 0;
        bool Contains(Vector2 p, float margin) const;
    };
    OnRoad Nearest(Vector3 p) const;
    // Nodes reached straight from `p` without a road: on an open yard every
    // node of the yard that no building stands in the way of.
    std::vector<int> OpenNodes(Vector3 p) const;
    bool Clear(Vector3 a, Vector3 b) const;  // no building on the straight line
    // The centreline points of `road` strictly between the ones nearest p and q, in order.
    void AppendCentreline(int road, Vector3 p, Vector3 q, std::vector<Vector3>& out) const;

    std::vector<Node> nodes_;
    std::vector<std::vector<Vector3>> roads_;  // centrelines, by road index
    std::vector<std::string> roadNames_;
    std::vector<Place> places_;
    std::vector<Box> yards_, buildings_;
    std::vector<std::pair<std::string, std::vector<Vector3>>> chains_;
};

}  // namespace th
