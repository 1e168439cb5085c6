#pragma once
// A small game scene built in code for the game manager's tests: the player
// state, the audio manager, one vehicle of each kind the missions use (with
// a parked body and its controller, headlights, "DirtParticles" and an exhaust),
// the interface sets and screens, the mission controller with thirty-one
// tasks and the pool. The manager itself is added by Start().
#include <map>
#include <string>
#include <vector>

#include "core/AudioManager.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/ui/Canvas.hpp"
#include "support/TestWorld.hpp"
#include "tasks/TaskController.hpp"
#include "vehicles/HeadLights.hpp"

namespace th::test {

// Systems of later issues, through the manager's interfaces; each notes its call in `calls`.
inline std::vector<std::string>& linkCalls() {
    static std::vector<std::string> calls;
    return calls;
}
class FakeFreeRide : public MonoBehaviour, public IFreeRideTasks {
    TH_COMPONENT(FakeFreeRide, MonoBehaviour)
    Event<> completed;
    Event<> started;
    Task task;
    bool running = false;
    void Init() override { linkCalls().push_back("free ride"); }
    Event<>& TaskCompletedEvent() override { return completed; }
    Event<>& TaskStartedEvent() override { return started; }
    const Task* RunningTask() const override { return running ? &task : nullptr; }
};
class FakeBots : public MonoBehaviour, public IBotSpawner {
    TH_COMPONENT(FakeBots, MonoBehaviour)
    void Init() override { linkCalls().push_back("bots"); }
};
class FakeFog : public MonoBehaviour, public IFogMapStart {
    TH_COMPONENT(FakeFog, MonoBehaviour)
    void Init() override { linkCalls().push_back("fog"); }
};

struct KitVehicle {
    CarView* car = nullptr;
    VehicleController* controller = nullptr;
    GameObject* dirt = nullptr;     // "DirtParticles" with three emitters
    GameObject* exhaust = nullptr;  // a particle system
};

class GameSceneKit {
public:
    // The table's vehicles first, in table order, as the save file pairs them.
    static constexpr CarType kTypes[] = {CarType::LoggingTruck, CarType::LoggingTractor, CarType::MAZLoggingTruck,
                                         CarType::Kirovets,     CarType::TimberHarvester, CarType::TowTruck,
                                         CarType::UAZ};

    explicit GameSceneKit(TestWorld& world);

    // Stores the player state as a level start finds it (the manager loads it again).
    void SaveState() { pd->SaveData(); }

    // Adds the manager with every field set: it is created now, starts on the next frame.
    GameManager* Start();

    bool Shown(const char* set) { return sets[set]->activeSelf(); }
    GameObject* Child(GameObject* parent, const std::string& name);

    TestWorld& w;
    PlayerData* pd = nullptr;
    AudioManager* audio = nullptr;
    std::map<CarType, KitVehicle> vehicles;
    std::map<std::string, GameObject*> sets;
    Text* moneyText = nullptr;
    Slider *fuelSlider = nullptr, *breakingSlider = nullptr;
    GameObject *fuelButton = nullptr, *fuelSubText = nullptr, *careerText = nullptr, *arrow = nullptr;
    WinScreen *winMenu = nullptr, *taskCompletionMenu = nullptr;
    TextManager* careerPanel = nullptr;
    Button* switchButton = nullptr;
    TaskController* tasks = nullptr;
    SphereCollider* zone = nullptr;
    ObjectPool* pool = nullptr;
    GameManager* gm = nullptr;

private:
    WinScreen* Screen(GameObject* hud, const char* name);
};

}  // namespace th::test
