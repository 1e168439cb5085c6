// The game's behaviours of the vehicle package, on vehicle prefabs with real contacts.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.hpp"
#include "engine/render/Camera.hpp"
#include "engine/vehicle/Vehicle.hpp"
#include "support/game/DrivingKit.hpp"
#include "vehicles/VehicleGameHooks.hpp"
#include "engine/audio/AudioSource.hpp"

using namespace th;
using namespace th::test;

namespace {
// Stands in for the winch until it exists: counts its releases.
class CountingWinch : public MonoBehaviour, public IWinch {
    TH_COMPONENT(CountingWinch, MonoBehaviour)
    int released = 0;
    void InvokeStopButton() override { ++released; }
    bool Attached() const override { return false; }
    bool Armed() const override { return false; }
    bool AnchorInSight() const override { return false; }
};
TH_DESCRIBE(CountingWinch)

std::shared_ptr<AudioClip> clip(const char* name) {
    // 4000 mono samples at 8000 Hz make half a second of sound.
    return AudioClip::Create(name, 1, 8000, std::vector<int16_t>(4000, 1000));
}
}  // namespace

// The settings come from three places, and the table pins their order. A known name wins even over
// a VehicleCameraConfig: PlayerLoggingTrucktor carries 9, 5, 1 and still gets 10, 7, 2. PlayerKRAZ
// has no entry of its own, so it takes the config's 9, 5, 1 or, without one, leaves the camera at
// 12, 6, 2. PlayerLoggingTrucktor begins with the whole of PlayerLoggingTruck, so a match by
// prefix could hand it 14, 8.87, 3.16.
TEST(VehicleHooks, TheChaseCameraFollowsThePlayerAtItsVehiclesSettings) {
    struct Case {
        const char* name;
        bool config;  // carries a VehicleCameraConfig of 9, 5, 1
        ChaseSettings expected;
    } cases[] = {
        {"Kirovets", false, {15, 10.44f, 3.53f}},
        {"PlayerUAZ", false, {8.89f, 2.5f, 0.67f}},
        {"PlayerFuelTruck", false, {15, 11.34f, 3.38f}},
        {"PlayerLoggingTrucktor", true, {10, 7, 2}},  // not the logging truck's
        {"PlayerLoggingTruck", false, {14, 8.87f, 3.16f}},
        {"PlayerMAZLoggingTruck", false, {15, 10, 3.3f}},
        {"PlayerTowTruck", false, {16, 8, 4.2f}},
        {"PlayerKRAZ", true, {9, 5, 1}},
        {"PlayerKRAZ", false, {12, 6, 2}},  // the camera's own
    };
    DrivingKit k;
    k.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* target = k.w.Create(c.name);
        if (c.config) {
            auto* config = target->AddComponent<VehicleCameraConfig>();
            config->distance = 9;
            config->height = 5;
            config->heightOffset = 1;
        }
        // The player is set before the camera is made, because the single step below is all that
        // ChaseCamera and CameraManager get to find their target and pick the settings.
        k.gm->playerTransform = target->transform();
        GameObject* g = k.w.Create("Vehicle camera");
        auto* chase = g->AddComponent<ChaseCamera>();
        auto* manager = g->AddComponent<CameraManager>();
        k.Steps(1);
        EXPECT_TRUE(chase->target == target->transform());
        EXPECT_TRUE(manager->target == target->transform());
        EXPECT_FLOAT_EQ(chase->distance, c.expected.distance);
        EXPECT_FLOAT_EQ(chase->height, c.expected.height);
        EXPECT_FLOAT_EQ(chase->heightOffset, c.expected.heightOffset);
        DestroyImmediate(g);
    }
}

TEST(VehicleHooks, TheCameraButtonStepsThroughTheViewsTheSceneSwitchedOnThatShowSomething) {
    DrivingKit k;
    Transform* cab = k.vehicle->transform()->Find("CameraMounts/Cab");
    GameObject* g = k.w.Create("Vehicle camera");
    auto* camera = g->AddComponent<Camera>();
    // Set away from 60, so that the 60 expected in the cab has to come from the switch of view.
    camera->fieldOfView = 45;
    auto* chase = g->AddComponent<ChaseCamera>();
    auto* manager = g->AddComponent<CameraManager>();
    manager->cabMounts = {cab};
    k.Start();

    struct Case {
        std::vector<int> enabled;
        std::vector<int> presses;  // the views the button takes in turn
    } cases[] = {{{0, 7}, {7, 0, 7, 0}}, {{0, 5, 7}, {7, 0, 7}}};  // 5 shows nothing of its own: passed over
    // The cases share one manager, and the view is not reset between them. The first ends on view
    // 0, so the second starts there: its first press skips 5 and lands on 7, the next wraps round
    // to 0.
    for (const Case& c : cases) {
        manager->enabledCams.assign(CameraManager::kModes, false);
        for (int m : c.enabled) manager->enabledCams[static_cast<size_t>(m)] = true;
        for (int view : c.presses) {
            SCOPED_TRACE(view);
            manager->NextCamera();
            k.Steps(1);
            // Despite its name the counter holds the index of the current view, so it goes back to
            // 0 and does not grow with the presses.
            EXPECT_EQ(manager->cameraChangeCount, view);
            if (view == 7) {
                EXPECT_EQ(g->transform()->parent(), cab);
                EXPECT_EQ(g->transform()->localPosition(), Vector3::zero);
                EXPECT_EQ(camera->fieldOfView, 60);
                EXPECT_FALSE(chase->enabled());
            } else if (view == 0) {
                EXPECT_EQ(g->transform()->parent(), nullptr);
                EXPECT_TRUE(chase->enabled());
            }
        }
    }
}

// Mud outranks rain: with both at 10 km/h the wheels get 0.2 and not rain's 0.5, and at 20 km/h
// the same 0.33 as in mud alone. The change in mud lies somewhere between those two speeds. A
// value from the table replaces the wheel's own stiffness in both directions and is not multiplied
// into it.
TEST(VehicleHooks, WheelsGripLessInRainAndLessStillInMudAtLowSpeed) {
    struct Case {
        bool rain, mud;
        float kmh;
        float stiffness;  // 0: the tyre's own on this ground
    } cases[] = {
        {false, false, 10, 0}, {true, false, 10, 0.5f}, {false, true, 10, 0.2f},
        {false, true, 20, 0.33f}, {true, true, 20, 0.33f}, {true, true, 10, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rain " << c.rain << ", mud " << c.mud << ", " << c.kmh << " km/h");
        DrivingKit k;
        k.Start();
        k.gm->rain = c.rain;
        k.gm->inDirt = c.mud;
        // The speed is given again before the second step, since the grip depends on it and the
        // first step may have changed it. The body takes m/s: 10 km/h is about 2.78.
        for (int i = 0; i < 2; ++i) {
            k.car->body()->setVelocity(k.vehicle->transform()->forward() * (c.kmh / 3.6f));
            k.Steps(1);
        }
        for (VehicleWheel* w : k.car->wheels()) {
            float own = w->forwardStiffness * w->groundGrip;
            EXPECT_FLOAT_EQ(w->collider()->forwardFriction.stiffness, c.stiffness ? c.stiffness : own);
            EXPECT_FLOAT_EQ(w->collider()->sidewaysFriction.stiffness,
                            c.stiffness ? c.stiffness : w->sidewaysStiffness * w->groundGrip);
        }
    }
}

TEST(VehicleHooks, WheelsSinkIntoDirtGroundByTheirWholeTravel) {
    for (const char* layer : {"Default", "Dirt"}) {
        SCOPED_TRACE(layer);
        DrivingKit k({.groundLayer = layer});
        k.Start();
        for (VehicleWheel* w : k.car->wheels()) {
            const WheelCollider& c = *w->collider();
            const Transform& t = *w->transform();
            // The lowest point of the wheel's travel: the collider's centre in world space, moved
            // down along the wheel's up axis by the full suspension distance. On Dirt the model
            // must sit there; on Default its centre stays one radius above the ground at y = 0.
            Vector3 sunk = t.TransformPoint(c.center) - t.up() * c.suspensionDistance;
            if (std::string(layer) == "Dirt") EXPECT_LT(Vector3::Distance(w->model->position(), sunk), 1e-3f);
            else EXPECT_NEAR(w->model->position().y, c.radius, 0.02f) << "on the ground";
        }
    }
}

TEST(VehicleHooks, AVehicleOnItsRoofIsRightedAtTheNearestResetPointAfterAboutTwelveSeconds) {
    // The roll of 180 puts it on its roof. The yaw of 30 gives the last direction check its
    // meaning: a vehicle righted on its old heading would score cos 30, about 0.87, against the
    // 0.99 asked for.
    DrivingKit k({.position = {0, 3.1f, 0}, .rotation = Quaternion::Euler(0, 30, 180)});
    // The farther point is made first, so that taking the first one made would fail. It lies 200 m
    // off, the other about 22 m.
    k.ResetPoint({200, 1.5f, 0});
    Transform* near = k.ResetPoint({-20, 1.5f, 10});
    GameObject* winch = k.w.Create("Winch");
    k.gm->winch = winch;
    auto* counter = winch->AddComponent<CountingWinch>();
    // Together with the two seconds below this brackets the delay: still upside down at 11.5 s,
    // upright at the point by 13.5 s.
    k.Seconds(11.5);
    EXPECT_LT(k.upright(), -0.9f) << "still on its roof";
    EXPECT_EQ(counter->released, 0);
    k.Seconds(2);
    EXPECT_GT(k.upright(), 0.99f);
    Vector3 off = k.position() - near->position();
    EXPECT_LT(Vector2(off.x, off.z).magnitude(), 0.3f) << "set down at the point";
    EXPECT_GT(Vector3::Dot(k.vehicle->transform()->forward(), Vector3::forward), 0.99f) << "facing the world's forward";
    EXPECT_EQ(counter->released, 1);
}

// A hard knock takes durability off in steps, each with its own notification, and then the value
// goes back to 100. At 7 m/s it loses 5 and then 10, giving 95, 85, 100; at 5.5 m/s just the 5,
// giving 95, 100. At 4 m/s, or against a wall tagged Cargo, nothing is notified and the bonnet
// keeps its shape.
TEST(VehicleHooks, AKnockShowsOnTheDurabilityAndLeavesItFull) {
    struct Case {
        float speed;  // m/s into the wall
        const char* tag;
        std::vector<float> durability;  // as each notification saw it
    } cases[] = {
        {7, "Untagged", {95, 85, 100}},
        {5.5f, "Untagged", {95, 100}},
        {4, "Untagged", {}},
        {7, "Cargo", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s, " << c.tag);
        DrivingKit k({.position = {0, 5, 0}});
        k.car->body()->useGravity = false;  // afloat, so only the wall touches it
        k.Start();
        GameObject* wall = k.w.Create("Wall");
        wall->setTag(c.tag);
        wall->transform()->setPosition(k.position() + Vector3(0, 1, 9));
        wall->AddComponent<BoxCollider>()->size = {12, 8, 1};
        MeshFilter* bonnet = k.vehicle->transform()->Find("Body/Bonnet")->gameObject()->GetComponent<MeshFilter>();
        std::vector<Vector3> before = bonnet->sharedMesh->vertices;
        std::vector<float> seen;
        EventToken t = PlayerData::DurabilityChanged.Add([&] { seen.push_back(PlayerData::Durability()); });
        k.car->body()->setVelocity({0, 0, c.speed});
        // Long enough for the slowest case to arrive: 4 m/s covers 12 m in this time, and the wall
        // stands 9 m ahead.
        k.Seconds(3);
        // The event is static and the handler holds a reference to seen, so it must go before seen
        // leaves scope at the end of the case.
        PlayerData::DurabilityChanged.Remove(t);
        EXPECT_EQ(seen, c.durability);
        EXPECT_EQ(bonnet->sharedMesh->vertices != before, !c.durability.empty()) << "a dent with the damage";
    }
}

TEST(VehicleHooks, MudFliesFromTheWheelsWithItsSoundAndSometimesSplashesTheScreen) {
    DrivingKit k;
    GameObject* dirt = k.w.Create("DirtImage");
    auto* image = dirt->AddComponent<Image>();
    image->color.a = 0;
    k.gm->DirtImage = image;
    auto* mudSound = k.w.Add<AudioSource>("Mud");
    mudSound->clip = clip("mud");
    mudSound->loop = true;
    auto* splashSound = k.w.Add<AudioSource>("Splash");
    splashSound->clip = clip("splash");
    k.gm->MudAudioSource = mudSound;
    k.gm->SplashAudioSource = splashSound;
    k.Start();
    std::vector<ParticleSystem*> mud;
    // Index 0 is not one of the mud sprays, so the list starts at 1. The size check below also
    // keeps the loops over mud from passing on an empty list.
    for (size_t i = 1; i < k.car->exhaustParticles.size(); ++i) mud.push_back(k.car->exhaustParticles[i].get());
    ASSERT_EQ(mud.size(), 4u);

    k.gm->inDirt = true;
    Input::SetVirtualAxis(k.car->input.throttleAxis, 1);
    k.Seconds(1.5);
    for (ParticleSystem* m : mud) {
        EXPECT_TRUE(m->isEmitting());
        EXPECT_EQ(m->emission.rateOverTime, 25);
        EXPECT_EQ(m->main.startSize, 0.5f);
    }
    EXPECT_TRUE(mudSound->isPlaying());
    EXPECT_TRUE(TestWorld::LogContains("+"));
    Input::SetVirtualAxis(k.car->input.throttleAxis, 0);
    k.Seconds(0.3);  // rolling on without gas
    for (ParticleSystem* m : mud) {
        EXPECT_EQ(m->emission.rateOverTime, 5);
        EXPECT_EQ(m->main.startSpeed, 5);
    }
    k.gm->inDirt = false;
    k.Steps(1);
    for (ParticleSystem* m : mud) EXPECT_FALSE(m->isEmitting());
    EXPECT_FALSE(mudSound->isPlaying());

    // Every other start of the spray, on average, throws mud on the screen.
    bool splashed = false;
    Input::SetVirtualAxis(k.car->input.throttleAxis, 1);
    // The chance of a splash comes with a start of the spray, so each attempt enters the dirt
    // afresh and leaves it again. At one in two, twelve attempts in a row miss about once in 4096
    // runs. The screen is read after 0.25 s, while a splash is still at full alpha, and the wait
    // after it lets the final check find the image clear.
    for (int attempt = 0; attempt < 12 && !splashed; ++attempt) {
        k.gm->inDirt = true;
        k.Seconds(0.25);
        splashed = image->color.a > 0.99f;
        k.gm->inDirt = false;
        k.Seconds(2.5);  // any splash has faded
    }
    Input::SetVirtualAxis(k.car->input.throttleAxis, 0);
    ASSERT_TRUE(splashed);
    EXPECT_LT(image->color.a, 0.01f) << "gone after two seconds";
}

TEST(VehicleHooks, ATrailerBehindTheTowTruckFollowsOnlyOnceACarIsCoupled) {
    DrivingKit k({.prefab = "tow_truck"});
    GameObject* kirovets = InstantiatePrefab("vehicles/kirovets");
    kirovets->transform()->setPosition({-30, 0, 0});
    // A car with trailer wheels, hitched to nothing yet.
    GameObject* car = k.w.Create("CarToEvacuate");
    car->transform()->setPosition({20, 0, 0});
    car->AddComponent<Rigidbody>()->mass = 1500;
    auto* box = car->AddComponent<BoxCollider>();
    box->size = {1.8f, 1, 4};
    box->center = {0, 1, 0};
    for (Vector3 at : {Vector3(-0.8f, 0.75f, 1.4f), Vector3(0.8f, 0.75f, 1.4f), Vector3(-0.8f, 0.75f, -1.4f),
                       Vector3(0.8f, 0.75f, -1.4f)})
        InstantiatePrefab("vehicles/parts/wheel", car->transform())->transform()->setLocalPosition(at);
    auto* towed = car->AddComponent<TowedTrailer>();
    k.Start();
    // Having a leader is not yet being towed: the loose car is given the tow truck at the start,
    // but its wheels get no torque, even with the gas held, until towCoupled is set.
    EXPECT_EQ(towed->leader.get(), k.car);
    for (TowedTrailer* t : kirovets->GetComponentsInChildren<TowedTrailer>())
        EXPECT_EQ(t->leader.get(), kirovets->GetComponent<VehicleController>()) << "hitched trailers keep their tractor";

    Input::SetVirtualAxis(k.car->input.throttleAxis, 1);
    k.Seconds(1);
    WheelCollider* wheel = towed->wheels().at(0)->collider();
    EXPECT_EQ(wheel->motorTorque, 0);
    k.car->towCoupled = true;
    k.Steps(2);
    EXPECT_GT(wheel->motorTorque, 0);
    Input::SetVirtualAxis(k.car->input.throttleAxis, 0);
}
