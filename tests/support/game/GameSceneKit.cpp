/*
 * Builds the scene in two stages, so that a test can change it in between. The constructor clears
 * static state and creates the player state, audio, vehicles, interface, tasks and pool, keeping
 * pointers to them in the kit's fields and in the maps `vehicles` and `sets`. Start then creates
 * the manager and hands it those pointers. FreeRideKit and LogKit rely on this gap to adjust tasks
 * or save the player state before the manager exists.
 */
#include "support/game/GameSceneKit.hpp"

#include "engine/audio/AudioClip.hpp"
#include "core/CarView.hpp"
#include "core/ObjectPool.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/vehicle/VehicleController.hpp"

namespace th::test {

TH_DESCRIBE(FakeFreeRide)
TH_DESCRIBE(FakeBots)
TH_DESCRIBE(FakeFog)

GameSceneKit::GameSceneKit(TestWorld& world) : w(world) {
    // Static state outlives a test. Without these resets the call list, for one, would still hold
    // the entries the fakes noted for an earlier kit.
    PlayerData::ResetClassState();
    AudioManager::ResetClassState();
    linkCalls().clear();
    Time::setTimeScale(1);
    w->ResetActiveScene("game");
    pd = w.Add<PlayerData>("PlayerData");

    GameObject* audioGO = w.Create("Audio");
    audio = audioGO->AddComponent<AudioManager>();
    audio->source = audioGO->AddComponent<AudioSource>();
    for (const char* n : {"win", "fail"})
        audio->clips.push_back(AudioClip::Create(n, 1, 8000, std::vector<int16_t>(8000, 1000)));

    float x = 0;
    for (CarType t : kTypes) {
        GameObject* root = w.Create(std::string("Player") + EnumNames<CarType>::names[static_cast<int>(t)]);
        root->setTag("Player");
        // x grows before it is used, so the seven vehicles stand at x = 10, 20 and so on to 70.
        // Their boxes are 2 wide, which leaves 8 between neighbours.
        root->transform()->setPosition({x += 10, 0, 0});
        KitVehicle v;
        v.car = root->AddComponent<CarView>();
        v.car->type = t;
        v.car->view = root;
        auto* body = root->AddComponent<Rigidbody>();
        // Kinematic and without gravity, the body stays where it was put, though the kit has no
        // ground under it.
        body->isKinematic = true;
        body->useGravity = false;
        root->AddComponent<BoxCollider>()->size = {2, 2, 4};
        v.controller = root->AddComponent<VehicleController>();
        // The UAZ is the one vehicle built without headlights.
        if (t != CarType::UAZ) root->AddComponent<HeadLights>();
        v.dirt = Child(root, "DirtParticles");
        for (int i = 0; i < 3; ++i) {
            GameObject* e = Child(v.dirt, "Mud" + std::to_string(i));
            e->AddComponent<ParticleSystem>();
            e->SetActive(false);
        }
        v.exhaust = Child(root, "Exhaust");
        v.exhaust->AddComponent<ParticleSystem>();
        // The map stores a copy, so this comes after the last field is filled; anything set on `v`
        // later would not reach the map.
        vehicles[t] = v;
    }

    GameObject* hud = w.Create("HUD");
    hud->AddComponent<Canvas>();
    auto panel = [&](const char* name, bool active = true) {
        GameObject* g = Child(hud, name);
        g->SetActive(active);
        return g;
    };
    // The names double as keys: Start and Shown look the sets up by the same strings. These nine
    // begin visible, the four in the next loop hidden.
    for (const char* n : {"commonGUI", "commonCarGUI", "timberTruckCarGUI", "towCarGUI", "loggingTruckCarGUI",
                          "timberTruckCraneGUI", "towGUI", "loggingTruckGUI", "gameGUI"})
        sets[n] = panel(n);
    for (const char* n : {"tutorialCommon", "tutorialHarvester", "tutorialTow", "lose_screen"}) sets[n] = panel(n, false);
    moneyText = panel("Money")->AddComponent<Text>();
    fuelSlider = panel("Fuel")->AddComponent<Slider>();
    breakingSlider = panel("Durability")->AddComponent<Slider>();
    fuelButton = panel("FuelButton");
    fuelButton->AddComponent<Image>();
    fuelButton->AddComponent<Button>();
    Child(fuelButton, "Label")->AddComponent<Text>()->text = "Refill";
    fuelSubText = panel("FuelSubText");
    winMenu = Screen(hud, "WinScreen");
    taskCompletionMenu = Screen(hud, "TaskCompletionScreen");
    careerText = panel("CareerText", false);
    Child(careerText, "Message")->AddComponent<Text>();
    careerPanel = w.Add<TextManager>("CareerPanel");
    // The panel component sits on an object of its own, outside the HUD, and refers to the text
    // object, which begins hidden.
    careerPanel->textObject = careerText;
    switchButton = panel("SwitchButton")->AddComponent<Button>();

    GameObject* tcGO = w.Create("TaskController");
    zone = tcGO->AddComponent<SphereCollider>();
    zone->isTrigger = true;
    tasks = tcGO->AddComponent<TaskController>();
    arrow = w.Create("Arrow");
    tasks->arrow = arrow->transform();
    tasks->gameGUI = sets["gameGUI"];
    tasks->win_screen = winMenu;
    tasks->textManagerCareerRegime = careerPanel;
    // The bound is inclusive, so the indexes run from 0 to 30 and match the mission number in the
    // description. Task 3, for example, is odd: it goes to the logging truck, pays 300 and asks
    // for two logs in the cart. Task 0 goes to the logging tractor and pays nothing.
    for (int i = 0; i <= 30; ++i) {
        Task t;
        t.carType = i % 2 ? CarType::LoggingTruck : CarType::LoggingTractor;
        t.reward = 100 * i;
        t.actionRequired = ItemType::LogInCart;
        t.quantityActionRequired = 2;
        // The doubled backslash puts a backslash and an n into the text, two characters and not a
        // line break.
        t.description = "Mission " + std::to_string(i) + "\\nLoad the logs";
        tasks->tasks.push_back(t);
    }

    GameObject* poolGO = w.Create("Pool");
    pool = poolGO->AddComponent<ObjectPool>();
    GameObject* group = Child(poolGO, "Popup");
    Child(group, "Template")->SetActive(false);
}

GameManager* GameSceneKit::Start() {
    GameObject* g = w.Create("GameManager");
    // Inactive until each field below is set, so the manager is not switched on half wired.
    g->SetActive(false);
    gm = g->AddComponent<GameManager>();
    gm->pool = pool;
    gm->winMenu = winMenu;
    gm->taskCompletionMenu = taskCompletionMenu;
    gm->taskController = tasks->gameObject();
    gm->moneyText = moneyText;
    // Indexing a map with an unknown key adds a null entry without complaint, so a name here must
    // match the constructor's spelling exactly.
    gm->lose_screen = sets["lose_screen"];
    gm->textManagerCareerRegime = careerPanel;
    gm->tutorialCommon = sets["tutorialCommon"];
    gm->tutorialHarvester = sets["tutorialHarvester"];
    gm->tutorialTow = sets["tutorialTow"];
    gm->commonGUI = sets["commonGUI"];
    gm->commonCarGUI = sets["commonCarGUI"];
    gm->timberTruckCarGUI = sets["timberTruckCarGUI"];
    gm->towCarGUI = sets["towCarGUI"];
    gm->loggingTruckCarGUI = sets["loggingTruckCarGUI"];
    gm->timberTruckCraneGUI = sets["timberTruckCraneGUI"];
    gm->towGUI = sets["towGUI"];
    gm->loggingTruckGUI = sets["loggingTruckGUI"];
    gm->loggingTruckSwitchButton = switchButton;
    gm->interactionButtonGO = fuelButton;
    gm->interactionSubTextGO = fuelSubText;
    gm->fuelSlider = fuelSlider;
    gm->breakingSlider = breakingSlider;
    gm->playerMark = w.Create("PlayerMark");
    // Goes through kTypes and not the map, which would sort the cars by enum value and lose the
    // table order.
    for (CarType t : kTypes) gm->cars.push_back(vehicles[t].car);
    g->SetActive(true);
    return gm;
}

GameObject* GameSceneKit::Child(GameObject* parent, const std::string& name) {
    GameObject* g = w.Create(name);
    g->transform()->SetParent(parent->transform(), false);
    return g;
}

// The money text is attached before the screen is hidden, and the caller gets the component, from
// which the object can be reached.
WinScreen* GameSceneKit::Screen(GameObject* hud, const char* name) {
    GameObject* g = Child(hud, name);
    auto* s = g->AddComponent<WinScreen>();
    s->money = Child(g, "Money")->AddComponent<Text>();
    g->SetActive(false);
    return s;
}

}  // namespace th::test
