#pragma once
// A free-ride player, and fixed viewpoints of the game scene for the
// rendered benchmark and the test that holds its triangle and draw-call
// budgets: the logging truck stands at a place of the map and the camera
// looks over it as the chase camera would.
#include <cmath>
#include <filesystem>
#include <string>

#include "core/PlayerData.hpp"
#include "engine/loop/Console.hpp"
#include "engine/loop/World.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/render/Render.hpp"
#include "traffic/BotController.hpp"
#include "traffic/CarAI.hpp"
#include "traffic/Roadside.hpp"
#include "traffic/TrafficManager.hpp"
#include "traffic/WalkCycle.hpp"

namespace th::test {

// A player who owns the logging truck and picked it for free ride; saves and
// settings go to `folder` under the temporary folder, or where they go now.
inline void FreeRidePlayer(const std::string& folder = "") {
    if (!folder.empty()) {
        auto dir = std::filesystem::temp_directory_path() / folder;
        std::filesystem::create_directories(dir);
        Application::SetPersistentDataPath(dir.string());
        Application::SetConfigPath(dir.string());
        PlayerPrefs::Reload();
    }
    PlayerData::ResetClassState();
    GameObject* g = GameObject::Create("PlayerData", World::current()->persistentScene());
    auto* pd = g->AddComponent<PlayerData>();
    PlayerPrefs::SetInt("GoldCurrent", 5000);
    pd->playerCars[0]->current = true;
    pd->SaveData();
    PlayerData::SetGameRegime(GameRegime::Free);
}

struct Viewpoint {
    const char* name;
    Vector3 truck;  // on the ground
    float yaw;      // degrees: where the truck and the camera look
};

// The base gate looking north over the whole map, the north forest's landing,
// the sawmill's gate, the lake's north shore, and the top of the pass looking
// back over the valley.
inline constexpr Viewpoint kViewpoints[] = {
    {"base", {-23.6f, 21.65f, -352.21f}, 352.4f},
    {"forest", {-205.54f, 28.64f, 223.17f}, 276.6f},
    {"sawmill", {304.59f, 19.15f, -121.03f}, 21.8f},
    {"lake_shore", {-210.12f, 17.78f, 81.28f}, 278.7f},
    {"pass", {40.47f, 54.98f, 349.03f}, 200.0f},
};

// Puts the player's vehicle at the viewpoint; the camera follows with MoveCamera
// once the vehicle has settled.
inline void PlaceTruck(const Viewpoint& v) {
    Console::Execute("teleport " + std::to_string(v.truck.x) + " " + std::to_string(v.truck.y + 0.5f) + " " +
                     std::to_string(v.truck.z) + " " + std::to_string(v.yaw));
}

// The main camera held 14 m behind and 7 m above the vehicle, pitched down 14 degrees.
inline void MoveCamera(const Viewpoint& v) {
    for (const char* c : {"ChaseCamera", "CameraManager", "OrbitCamera"})
        Console::Execute(std::string("set \"/Main Camera\" ") + c + ".enabled false");
    GameObject* cam = GameObject::Find("Main Camera");
    if (!cam) return;
    float yaw = v.yaw * Mathf::Deg2Rad;
    Vector3 back(-std::sin(yaw) * 14, 7, -std::cos(yaw) * 14);
    cam->transform()->setPosition(v.truck + back);
    cam->transform()->setEulerAngles({14, v.yaw, 0});
}

// Traffic and pedestrians held where they stand (or let go again), so that
// renders of one viewpoint a few frames apart draw the same moment.
inline void HoldAgents(bool hold) {
    for (CarAI* a : FindObjectsOfType<CarAI>()) a->setEnabled(!hold);
    for (WalkCycle* a : FindObjectsOfType<WalkCycle>()) a->setEnabled(!hold);
    for (CarOptimizer* o : FindObjectsOfType<CarOptimizer>()) o->setEnabled(!hold);
    if (TrafficManager* m = TrafficManager::instance.get()) {
        m->setEnabled(!hold);
        // A car still hidden after its spawn shows now, not halfway through.
        if (hold)
            for (auto& car : m->carPool)
                if (car && car->activeSelf())
                    for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>()) r->setEnabled(true);
    }
    if (BotController* b = BotController::Instance.get()) b->setEnabled(!hold);
}

}  // namespace th::test
