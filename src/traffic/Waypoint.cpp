#include "traffic/Waypoint.hpp"

#include "engine/physics/Physics.hpp"
#include "engine/render/Render.hpp"

namespace th {

TH_REGISTER(Waypoint)

void Waypoint::Awake() {
    // The marker is for laying nodes out; players never see it.
    if (auto* r = GetComponent<Renderer>()) r->setEnabled(false);
    if (trafficNode) InvokeRepeating("TrafficLightCheck", 1, 5);
    if (!noCollisions)
        if (auto* body = GetComponent<Rigidbody>()) body->detectCollisions = false;
}

void Waypoint::Start() {
    if (!manual) DiscoverLinks();
}

void Waypoint::DiscoverLinks() {
    Transform* t = transform();
    const Vector3 f = t->forward(), r = t->right(), u = t->up();
    std::vector<Vector3> dirs{f, -f, r, -r};
    if (VertNode) {
        dirs.push_back(u);
        dirs.push_back(-u);
    }
    // A short scene array grows to the slots discovery writes.
    if (possibleNodes.size() < dirs.size()) possibleNodes.resize(dirs.size());
    const Vector3 from = t->position();
    for (size_t slot = 0; slot < dirs.size(); ++slot) {
        // The nearest hit that is not this node's own marker.
        const RaycastHit* nearest = nullptr;
        auto hits = Physics::RaycastAll(from, dirs[slot], searchRange);
        for (const RaycastHit& h : hits) {
            if (!h.collider || h.collider->gameObject() == gameObject()) continue;
            if (!nearest || h.distance < nearest->distance) nearest = &h;
        }
        if (nearest && nearest->collider->gameObject()->CompareTag("Node"))
            possibleNodes[slot] = nearest->collider->gameObject();
    }
}

std::vector<GameObject*> Waypoint::Links() const {
    std::vector<GameObject*> out;
    for (auto& n : possibleNodes)
        if (n) out.push_back(n.get());
    return out;
}

}  // namespace th
