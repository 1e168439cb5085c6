#pragma once
// Nodes and agents built in code for the traffic tests.
#include <string>

#include "engine/physics/Physics.hpp"
#include "engine/render/Render.hpp"
#include "support/TestWorld.hpp"
#include "traffic/CarAI.hpp"
#include "traffic/Waypoint.hpp"

namespace th::test {

// A node marker: tagged "Node", a small collider the discovery rays hit.
inline Waypoint* MakeNode(TestWorld& w, const std::string& name, Vector3 at, float yaw = 0) {
    GameObject* g = w.Create(name);
    g->setTag("Node");
    g->transform()->setPosition(at);
    g->transform()->setRotation(Quaternion::Euler(0, yaw, 0));
    auto* c = g->AddComponent<SphereCollider>();
    c->radius = 0.5f;
    c->isTrigger = true;
    return g->AddComponent<Waypoint>();
}

// Hand-set links, no discovery.
inline void Link(Waypoint* from, std::initializer_list<Waypoint*> to) {
    from->manual = true;
    from->possibleNodes.clear();
    for (Waypoint* t : to) from->possibleNodes.push_back(t ? t->gameObject() : nullptr);
}

// A traffic car: a kinematic body with a solid box tagged "TrafficCar" and a
// trigger volume round it that notices the player's vehicle.
inline CarAI* MakeCar(TestWorld& w, const std::string& name, Vector3 at, float yaw = 0, float cruise = 8) {
    GameObject* g = w.Create(name);
    g->setTag("TrafficCar");
    g->setLayer(LayerMask::NameToLayer("TrafficCar"));
    g->transform()->setPosition(at);
    g->transform()->setRotation(Quaternion::Euler(0, yaw, 0));
    auto* body = g->AddComponent<Rigidbody>();
    body->isKinematic = true;
    // The sensor sits on the trigger layer, which meets vehicles.
    GameObject* sensor = w.Create(name + " Sensor");
    sensor->setLayer(LayerMask::NameToLayer("Trigger"));
    sensor->transform()->SetParent(g->transform(), false);
    auto* volume = sensor->AddComponent<SphereCollider>();
    volume->isTrigger = true;
    volume->radius = 3.5f;
    volume->center = {0, 1, 2};
    GameObject* shell = w.Create(name + " Body");
    shell->setTag("TrafficCar");
    shell->setLayer(g->layer());
    shell->transform()->SetParent(g->transform(), false);
    auto* box = shell->AddComponent<BoxCollider>();
    box->size = {1.8f, 1.4f, 4.2f};
    box->center = {0, 0.9f, 0};
    CarAI* ai = g->AddComponent<CarAI>();
    ai->citySpeed = ai->highWaySpeed = cruise;
    ai->speed = ai->defSpeed = cruise;
    ai->dontBackTrack = true;
    return ai;
}

}  // namespace th::test
