/*
 * Builds a drivable scene in one constructor. Static state is reset first, then come the ground,
 * the vehicle, the player record and the interface, and the game manager last, because its fields
 * point at the objects made before it. The kit keeps the same pointers, so a test can look at the
 * bars, icons and buttons the manager was given. The constructor steps no frames itself; Start,
 * Steps and Seconds do that.
 */
#include "support/game/DrivingKit.hpp"

namespace th::test {

DrivingKit::DrivingKit(const DriveSetup& o) {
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
    vehicle = InstantiatePrefab("game/vehicles/" + o.prefab);
    EXPECT_NE(vehicle, nullptr) << o.prefab;
    vehicle->transform()->SetPositionAndRotation(o.position, o.rotation);
    car = vehicle->GetComponent<VehicleController>();
    auto* view = vehicle->GetComponent<CarView>();
    // Free ride in this vehicle: the current record names its type.
    PlayerData::SetGameRegime(GameRegime::Free);
    // The type is read from the prefab's own view, so the record matches whichever prefab the
    // setup names.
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
    // The seven icons share one name, so tell them apart by field and not by a search.
    for (GameObject** icon : {&lightOff, &lightNear, &lightFar, &lowOn, &lowOff, &diffOn, &diffOff})
        *icon = Child(hud, "Icon");

    GameObject* g = w.Create("GameManager");
    // Held inactive while the manager is added and wired, so it is switched on with its fields
    // already filled.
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

// Starts hidden. At 300 wide and centred 600 apart, the two buttons leave 300 between them, so a
// click cannot land on both.
GameObject* DrivingKit::StationButton(GameObject* hud, const std::string& name, Vector2 at) {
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

}  // namespace th::test
