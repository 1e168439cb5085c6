#pragma once
// Scenes for the task tests. A driver built like the game's vehicles (a body
// tagged "Player" whose two colliders sit on untagged children) goes through
// the trigger volumes with real contacts. FreeRideKit is the game manager's
// kit in free ride, with the logging truck as the current vehicle, the
// free-ride controller and its goal zone, and the free-ride task text.
#include <string>

#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/ui/EventSystem.hpp"
#include "support/game/GameSceneKit.hpp"
#include "tasks/FreeRideTaskController.hpp"
#include "tasks/MissionTriggers.hpp"

namespace th::test {

// The course lies along z at x <= -30, away from the kit's parked vehicles.
class Driver {
public:
    explicit Driver(TestWorld& w, const std::string& tag = "Player") : w_(w) {
        GameObject* root = w.Create(tag == "Player" ? "Driver" : "Deer");
        root->setTag(tag);
        body = root->AddComponent<Rigidbody>();
        body->useGravity = false;
        for (float z : {1.5f, -1.5f}) {  // front and back, 3 m apart
            GameObject* part = w.Create(z > 0 ? "Front" : "Back");
            part->transform()->SetParent(root->transform(), false);
            part->transform()->setLocalPosition({0, 1, z});
            part->AddComponent<BoxCollider>()->size = {2, 1.5f, 2};
        }
        Park({-30, 0, -50});
    }
    // Puts the driver at `at`, standing.
    void Park(Vector3 at) {
        body->transform()->setPosition(at);
        body->setVelocity(Vector3::zero);
        w_.Step();
    }
    // From where it stands to `to` at `speed`, then it stops (unless game time stopped on the way).
    void DriveTo(Vector3 to, float speed = 20) {
        Vector3 from = body->transform()->position();
        body->setVelocity((to - from).normalized() * speed);
        w_.StepSeconds(Vector3::Distance(from, to) / speed);
        body->setVelocity(Vector3::zero);
    }
    void DriveThrough(Vector3 from, Vector3 to) {
        Park(from);
        DriveTo(to);
    }
    Vector3 position() const { return body->transform()->position(); }
    Rigidbody* body;

private:
    TestWorld& w_;
};

inline void PressKey(TestWorld& w, KeyCode k) {
    Input::SimulateKey(k, true);
    w.Step();
    Input::SimulateKey(k, false);
    w.Step();
}

class FreeRideKit {
public:
    static constexpr Vector3 kGoal{-30, 0, 300};

    explicit FreeRideKit(TestWorld& world) : w(world), kit(world) {
        PlayerData::SetGameRegime(GameRegime::Free);
        kit.pd->playerCars[0]->current = true;  // the logging truck
        kit.SaveState();
        w.Add<EventSystem>("EventSystem");
        GameObject* g = w.Create("FreeRide");
        zone = g->AddComponent<SphereCollider>();
        zone->isTrigger = true;
        freeRide = g->AddComponent<FreeRideTaskController>();
        goal = w.Create("Goal");
        goal->transform()->setPosition(kGoal);
        textPanel = InstantiatePrefab("ui/task_text");
    }

    // A logging-truck task of `quantity` logs in the cart, with a goal zone at kGoal.
    Task LogTask(int quantity = 3, int reward = 700) const {
        Task t;
        t.position = goal->transform();
        t.radius = 6;
        t.reward = reward;
        t.description = "Load the logs\\nat the quarry";
        t.carType = CarType::LoggingTruck;
        t.actionRequired = ItemType::LogInCart;
        t.quantityActionRequired = quantity;
        return t;
    }
    // A giver from the game's prefab; before Start, so that the controller finds it.
    TaskGiver* Giver(const std::string& name, Vector3 at, const Task& task) {
        GameObject* g = InstantiatePrefab("tasks/task_giver");
        g->setName(name);
        g->transform()->setPosition(at);
        auto* giver = g->GetComponent<TaskGiver>();
        giver->task = task;
        return giver;
    }
    GameManager* Start() {
        gm = kit.Start();
        gm->textManager = textPanel->GetComponent<TextManager>();
        w.Step();
        return gm;
    }
    // The task text's own button (Enter / A) lets the game run again.
    void ReadTheText() { PressKey(w, KeyCode::Return); }
    bool Marker(TaskGiver* g) const { return g->activeMarker->activeSelf(); }

    TestWorld& w;
    GameSceneKit kit;
    SphereCollider* zone = nullptr;
    FreeRideTaskController* freeRide = nullptr;
    GameObject* goal = nullptr;
    GameObject* textPanel = nullptr;
    GameManager* gm = nullptr;
};

}  // namespace th::test
