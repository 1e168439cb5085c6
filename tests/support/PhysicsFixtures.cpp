/*
 * Builds the objects physics tests act on: ground that is a collider without a Rigidbody, and
 * boxes and balls that get their collider first and then a Rigidbody with the given mass.
 */
#include "support/PhysicsFixtures.hpp"

namespace th::test {

TH_DESCRIBE(FixedHook)
TH_DESCRIBE(ContactLog)

GameObject* Ground(TestWorld& w, Vector3 size, Vector3 top) {
    GameObject* g = w.Create("Ground");
    // `top` is the centre of the upper face: with the default height of 1 and top at y = 0, the
    // box centre sits at y = -0.5.
    g->transform()->setPosition(top - Vector3(0, size.y * 0.5f, 0));
    g->AddComponent<BoxCollider>()->size = size;
    return g;
}

Rigidbody* Box(TestWorld& w, const std::string& name, Vector3 at, Vector3 size, float mass) {
    GameObject* g = w.Create(name);
    g->transform()->setPosition(at);
    g->AddComponent<BoxCollider>()->size = size;
    auto* rb = g->AddComponent<Rigidbody>();
    rb->mass = mass;
    return rb;
}

Rigidbody* Ball(TestWorld& w, const std::string& name, Vector3 at, float radius, float mass) {
    GameObject* g = w.Create(name);
    g->transform()->setPosition(at);
    g->AddComponent<SphereCollider>()->radius = radius;
    auto* rb = g->AddComponent<Rigidbody>();
    rb->mass = mass;
    return rb;
}

}  // namespace th::test
