#pragma once
// A game scene for the log tests: the game kit's manager in a mission (or
// free ride), flat ground and real log bodies moved by their own velocity
// through real trigger volumes, away from the kit's parked vehicles.
#include <string>

#include "engine/physics/Physics.hpp"
#include "logging/LogCargo.hpp"
#include "support/game/GameSceneKit.hpp"

namespace th::test {

class LogKit {
public:
    explicit LogKit(TestWorld& world, ItemType goal = ItemType::LogInCart) : w(world), kit(world) {
        PlayerData::missionLevel = 3;
        kit.tasks->tasks[3].actionRequired = goal;
        kit.tasks->tasks[3].quantityActionRequired = 5;
        lostLog = kit.Child(kit.sets["lose_screen"], "LostLog");
        lostLog->SetActive(false);
    }
    GameManager* Start() {
        GameManager* gm = kit.Start();
        gm->lostLogMessage = lostLog;
        w.Step(60, 0.02);
        Time::setTimeScale(1);
        return gm;
    }
    // A static slab whose top is at y = 0.
    GameObject* Ground(const std::string& name, Vector3 centre = {-40, -0.5f, 0}) {
        GameObject* g = w.Create(name);
        g->transform()->setPosition(centre);
        g->AddComponent<BoxCollider>()->size = {40, 1, 40};
        return g;
    }
    // A box trigger volume carrying T.
    template <class T>
    T* Volume(const std::string& name, Vector3 centre, Vector3 size) {
        GameObject* g = w.Create(name);
        g->setLayer(LayerMask::NameToLayer("Trigger"));
        g->transform()->setPosition(centre);
        auto* box = g->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        return g->AddComponent<T>();
    }
    // A 4 m log lying along z, floating until something pushes it.
    Rigidbody* NewLog(const std::string& tag, Vector3 at, bool gravity = false) {
        GameObject* g = w.Create("Log " + std::to_string(++logs));
        g->setTag(tag);
        g->setLayer(LayerMask::NameToLayer("Cargo"));
        g->transform()->setPosition(at);
        auto* c = g->AddComponent<CapsuleCollider>();
        c->radius = 0.25f;
        c->height = 4;
        c->direction = 2;
        auto* rb = g->AddComponent<Rigidbody>();
        rb->mass = 300;
        rb->useGravity = gravity;
        return rb;
    }
    // Moves `log` to `to` at 5 m/s and stops it there.
    void Slide(Rigidbody* log, Vector3 to) {
        Vector3 from = log->transform()->position();
        log->setVelocity((to - from).normalized() * 5);
        w.StepSeconds(Vector3::Distance(from, to) / 5);
        log->setVelocity(Vector3::zero);
        w.Step(2, 0.02);
    }
    bool Lost() const { return kit.sets.at("lose_screen")->activeSelf(); }

    TestWorld& w;
    GameSceneKit kit;
    GameObject* lostLog = nullptr;
    int logs = 0;
};

}  // namespace th::test
