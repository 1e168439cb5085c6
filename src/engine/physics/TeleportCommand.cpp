// `teleport X Y Z [YAW]`: puts the player (or the first root with a body)
// somewhere else and stops it, for scripts and for getting unstuck.
#include <cstdlib>

#include "engine/base/Log.hpp"

#include "engine/loop/Console.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/GameObject.hpp"

namespace th {

namespace {
bool parseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // The whole text must be consumed: "1.5" passes, while "1.5x" and an empty string fail.
    return end && end != s.c_str() && *end == '\0';
}

GameObject* teleportTarget() {
    // The tag wins even if that object has no body.
    if (GameObject* p = GameObject::FindWithTag("Player")) return p;
    World* w = World::current();
    if (!w) return nullptr;
    // The active scene is searched before the persistent one, and the body must be on the root
    // itself.
    for (Scene* s : {&w->activeScene(), &w->persistentScene()})
        for (Transform* r : s->roots())
            if (r->gameObject()->activeInHierarchy() && r->gameObject()->GetComponent<Rigidbody>()) return r->gameObject();
    return nullptr;
}

ConsoleResult teleport(const std::vector<std::string>& a) {
    // The first element is the command's own name, hence 4 or 5.
    if (a.size() != 4 && a.size() != 5) return ConsoleResult::Fail("usage: teleport X Y Z [YAW]");
    float v[4] = {0, 0, 0, 0};
    // All numbers are read before anything moves, so a bad one leaves the scene as it was.
    for (size_t i = 1; i < a.size(); ++i)
        if (!parseFloat(a[i], v[i - 1])) return ConsoleResult::Fail("teleport: \"" + a[i] + "\" is not a number");
    GameObject* g = teleportTarget();
    if (!g) return ConsoleResult::Fail("teleport: no object tagged \"Player\" and no root with a Rigidbody");
    Vector3 p(v[0], v[1], v[2]);
    // A yaw replaces the whole rotation; without one the object keeps its own.
    if (a.size() == 5) g->transform()->SetPositionAndRotation(p, Quaternion::Euler(0, v[3], 0));
    else g->transform()->setPosition(p);
    // Bodies on child objects are stopped too, so none carries its old speed along.
    for (Rigidbody* rb : g->GetComponentsInChildren<Rigidbody>()) {
        rb->setVelocity(Vector3::zero);
        rb->setAngularVelocity(Vector3::zero);
    }
    ConsoleResult r;
    r.output = Str("teleported ", g->name(), " to ", p.x, " ", p.y, " ", p.z);
    return r;
}

// Exists for its initialiser, which registers the command during static initialisation.
const bool registered = [] {
    Console::Register("teleport", "teleport X Y Z [YAW]  (the player, or the first root with a Rigidbody; stops it)",
                      teleport);
    return true;
}();
}  // namespace

}  // namespace th
