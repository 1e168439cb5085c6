#pragma once
// A game scene for driving tests: the player state in free ride, flat ground,
// one vehicle prefab that the game manager puts the player in, and the
// interface the manager drives (bars, message panel, station buttons, cab
// control icons) on a canvas with an event system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/app/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "support/TestWorld.hpp"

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
    GameObject* StationButton(GameObject* hud, const std::string& name, Vector2 at) {
        GameObject* b = Child(hud, name);
        auto* rt = b->AddComponent<RectTransform>();
        rt->anchoredPosition = at;
        rt->sizeDelta = {300, 100};
        b->AddComponent<Image>();
        b->AddComponent<Button>();
        Child(b, "Label")->AddComponent<Text>();
        b->SetActive(false);
        return b;
    }
};

inline DrivingKit::DrivingKit(const DriveSetup& o) {
    PlayerData::ResetClassState();
    Time::setTimeScale(1);
    Input::ResetInputAxes();
    Screen::SetSize(1920, 1080);
    w->ResetActiveScene("game");
    pd = w.Add<PlayerData>("PlayerData");
    // A mesh, because rays against a box this big come back centimetres off.
    GameObject* ground = w.Create("Ground");
    ground->setLayer(LayerMask::NameToLayer(o.groundLayer));
    ground->transform()->setLocalScale({200, 1, 200});
    ground->AddComponent<MeshCollider>()->sharedMesh = Primitives::Plane(20);
    vehicle = InstantiatePrefab("vehicles/" + o.prefab);
    EXPECT_NE(vehicle, nullptr) << o.prefab;
    vehicle->transform()->SetPositionAndRotation(o.position, o.rotation);
    car = vehicle->GetComponent<VehicleController>();
    auto* view = vehicle->GetComponent<CarView>();
    // Free ride in this vehicle: the current record names its type.
    PlayerData::SetGameRegime(GameRegime::Free);
    pd->playerCars[0]->type = view->type;
    pd->playerCars[0]->current = true;

    w.Add<EventSystem>("EventSystem");
    GameObject* hud = w.Create("HUD");
    hud->AddComponent<Canvas>();
    fuelBar = InstantiatePrefab("ui/bar", hud->transform())->GetComponent<Slider>();
    durabilityBar = InstantiatePrefab("ui/bar", hud->transform())->GetComponent<Slider>();
    messages = InstantiatePrefab("ui/message_panel")->GetComponent<PopupInfo>();
    fuelButton = StationButton(hud, "FuelButton", {-300, 0});
    repairButton = StationButton(hud, "RepairButton", {300, 0});
    fuelSubText = Child(hud, "FuelSubText");
    repairSubText = Child(hud, "RepairSubText");
    for (GameObject** icon : {&lightOff, &lightNear, &lightFar, &lowOn, &lowOff, &diffOn, &diffOff})
        *icon = Child(hud, "Icon");

    GameObject* g = w.Create("GameManager");
    g->SetActive(false);
    gm = g->AddComponent<GameManager>();
    gm->cars.push_back(view);
    gm->fuelSlider = fuelBar;
    gm->breakingSlider = durabilityBar;
    gm->popupInfo = messages;
    gm->interactionButtonGO = fuelButton;
    gm->interactionSubTextGO = fuelSubText;
    gm->interactionRepairButtonGO = repairButton;
    gm->interactionRepairSubTextGO = repairSubText;
    gm->lightOff = lightOff;
    gm->lightNear = lightNear;
    gm->lightFar = lightFar;
    gm->lowOnButton = lowOn;
    gm->lowOffButton = lowOff;
    gm->diffLockOnButton = diffOn;
    gm->diffLockOffButton = diffOff;
    g->SetActive(true);
}

}  // namespace th::test
