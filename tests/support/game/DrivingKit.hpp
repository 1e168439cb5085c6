#pragma once
// A game scene for driving tests: the player state in free ride, flat ground,
// one vehicle prefab that the game manager puts the player in, and the
// interface the manager drives (bars, message panel, station buttons, cab
// control icons) on a canvas with an event system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CarView.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/app/Screen.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "support/TestWorld.hpp"
#include "ui/PopupInfo.hpp"

namespace th::test {

constexpr double kStep = 0.02;  // one physics step a frame

struct DriveSetup {
    std::string prefab = "logging_truck";
    Vector3 position;
    Quaternion rotation = Quaternion::identity;
    std::string groundLayer = "Default";
};

class DrivingKit {
public:
    explicit DrivingKit(const DriveSetup& o = {});
    ~DrivingKit() { Screen::SetSize(1280, 720); }
    DrivingKit(const DrivingKit&) = delete;
    DrivingKit& operator=(const DrivingKit&) = delete;

    // The manager is created now; Start() runs its first frame and the
    // second in which it lets the level run.
    void Start() { Seconds(1.1); }

    void Steps(int n) { w.Step(n, kStep); }
    void Seconds(double s) { Steps(static_cast<int>(s / kStep + 0.5)); }

    // A point the rescue and the righting can take, in resPoints order.
    Transform* ResetPoint(Vector3 at) {
        GameObject* g = w.Create("ResetPoint" + std::to_string(gm->resPoints.size()));
        g->transform()->setPosition(at);
        gm->resPoints.push_back(g->transform());
        return g->transform();
    }
    // A trigger volume at `centre` carrying component T (a station, a mud patch...).
    template <class T>
    T* Volume(const std::string& name, Vector3 centre, Vector3 size) {
        GameObject* g = w.Create(name);
        g->transform()->setPosition(centre);
        auto* box = g->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        return g->AddComponent<T>();
    }
    GameObject* Child(GameObject* parent, const std::string& name) {
        GameObject* g = w.Create(name);
        g->transform()->SetParent(parent->transform(), false);
        return g;
    }
    bool Click(GameObject* g) { return EventSystem::current()->Click(g); }
    Vector3 position() const { return vehicle->transform()->position(); }
    float upright() const { return Vector3::Dot(vehicle->transform()->up(), Vector3::up); }

    TestWorld w;
    PlayerData* pd = nullptr;
    GameObject* vehicle = nullptr;
    VehicleController* car = nullptr;
    GameManager* gm = nullptr;
    Slider *fuelBar = nullptr, *durabilityBar = nullptr;
    PopupInfo* messages = nullptr;
    GameObject *fuelButton = nullptr, *fuelSubText = nullptr, *repairButton = nullptr, *repairSubText = nullptr;
    GameObject *lightOff = nullptr, *lightNear = nullptr, *lightFar = nullptr;
    GameObject *lowOn = nullptr, *lowOff = nullptr, *diffOn = nullptr, *diffOff = nullptr;

private:
    GameObject* StationButton(GameObject* hud, const std::string& name, Vector2 at);
};

}  // namespace th::test
