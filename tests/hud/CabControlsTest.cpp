// The cab controls of the driving interface on a real vehicle.
#include <gtest/gtest.h>

#include "engine/input/Input.hpp"

#include "engine/audio/AudioClip.hpp"
#include "hud/CabControls.hpp"
#include "support/game/DrivingKit.hpp"
#include "engine/render/Light.hpp"

using namespace th;
using namespace th::test;

TEST(CabControls, LightButtonCyclesNearFarOffWithItsIcon) {
    DrivingKit k;
    k.Start();
    auto lights = k.vehicle->transform()->Find("HeadLights")->gameObject()->GetComponentsInChildren<Light>(true);
    ASSERT_EQ(lights.size(), 2u);
    for (Light* l : lights) EXPECT_FALSE(l->enabled()) << "a vehicle starts with its lights off";
    struct Press {
        GameObject* icon;
        bool on;
        float range, intensity;
    } presses[] = {{k.lightNear, true, 40, 4}, {k.lightFar, true, 70, 9}, {k.lightOff, false, 70, 9}};
    for (const Press& p : presses) {
        k.gm->ChangeLight();
        // Comparing every icon with the expected one checks that it is shown and that the other
        // two are hidden.
        for (GameObject* icon : {k.lightOff, k.lightNear, k.lightFar}) EXPECT_EQ(icon->activeSelf(), icon == p.icon);
        for (Light* l : lights) {
            EXPECT_EQ(l->enabled(), p.on);
            EXPECT_EQ(l->range, p.range);
            EXPECT_EQ(l->intensity, p.intensity);
        }
    }
}

TEST(CabControls, LowGearDoublesTheTorqueHalvesTheTopSpeedAndTakesFirst) {
    DrivingKit k;
    k.Start();
    k.car->engineTorque = 1000;
    k.car->maxspeed = 120;
    // With the automatic gearbox off, nothing but LowGear should account for the later change from
    // gear 2 to gear 0.
    k.car->automaticGear = false;
    k.car->ChangeGear(2);
    // A second passes before the gear is read, here and after LowGear, so that the change can
    // complete.
    k.Seconds(1);
    ASSERT_EQ(k.car->currentGear, 2);
    k.gm->LowGear();
    EXPECT_EQ(k.car->engineTorque, 2000);
    EXPECT_EQ(k.car->maxspeed, 60);
    EXPECT_TRUE(k.lowOn->activeSelf());
    EXPECT_FALSE(k.lowOff->activeSelf());
    k.Seconds(1);
    EXPECT_EQ(k.car->currentGear, 0);
    // Low gear is on at this point, so the torque goes 2000, 1000, 2000, 1000 and the top speed
    // 60, 120, 60, 120. Ending on the exact starting values shows that repeated switching does not
    // add up.
    for (int i = 0; i < 3; ++i) k.gm->LowGear();  // off, on, off
    EXPECT_EQ(k.car->engineTorque, 1000);
    EXPECT_EQ(k.car->maxspeed, 120);
    EXPECT_FALSE(k.gm->lowGear);
    EXPECT_FALSE(k.lowOn->activeSelf());
    EXPECT_TRUE(k.lowOff->activeSelf());
}

// Low gear normally takes gear 0, as the test above shows. A vehicle in reverse is the exception:
// moving it to a forward gear would turn it against the driver's choice.
TEST(CabControls, LowGearWhileReversingKeepsTheReverseGear) {
    DrivingKit k;
    k.Start();
    k.car->automaticGear = false;
    k.car->ChangeGear(-1);
    k.Seconds(1);
    ASSERT_TRUE(k.car->reversing());
    k.gm->LowGear();
    k.Seconds(1);
    EXPECT_TRUE(k.car->reversing());
}

// One method serves as a toggle, so the second press must bring back both the flag and the icon
// pair.
TEST(CabControls, DiffLockSetsTheControllersFlagAndSwapsItsIcons) {
    DrivingKit k;
    k.Start();
    k.gm->DiffLock();
    EXPECT_TRUE(k.car->diffLock);
    EXPECT_TRUE(k.diffOn->activeSelf());
    EXPECT_FALSE(k.diffOff->activeSelf());
    k.gm->DiffLock();
    EXPECT_FALSE(k.car->diffLock);
    EXPECT_FALSE(k.diffOn->activeSelf());
    EXPECT_TRUE(k.diffOff->activeSelf());
}

TEST(CabControls, SteeringChoiceIsSavedAndSetsTheControllersInput) {
    struct Case {
        int type;
        bool sensor, wheel, tilt;
    } cases[] = {{1, false, true, false},
                 {3, false, false, false},
                 {2, false, false, false},  // no tilt sensor to read: the buttons steer
                 {2, true, false, true},
                 {0, true, false, true}};
    DrivingKit k;
    k.Start();
    // The order also matters for the sensor: once simulated it stays for the later cases, so those
    // that need it absent come first.
    for (const Case& c : cases) {  // in turn: 0 leaves the tilt of 2 in place
        SCOPED_TRACE(c.type);
        if (c.sensor && !Input::hasTiltSensor()) {
            Input::SimulateTiltSensor({0, -1, 0});  // a gamepad's motion sensor
            k.Steps(1);
        }
        k.gm->SetSteeringType(c.type);
        EXPECT_EQ(k.car->useSteeringWheel, c.wheel);
        EXPECT_EQ(k.car->useAccelerometerForSteering, c.tilt);
        // SetSteeringType may leave the choice in this static field, so it is overwritten with a
        // value no case uses. Only a real read from the save can then bring c.type back.
        PlayerData::steeringType = -1;
        k.pd->LoadData();
        EXPECT_EQ(PlayerData::steeringType, c.type) << "read back from the save";
    }
}

TEST(CabControls, TheStartAppliesTheSavedSteeringChoice) {
    DrivingKit k;
    PlayerData::steeringType = 1;
    // The choice has to be in the save before the kit starts, because the test is about what the
    // start makes of saved data.
    k.pd->SaveData();
    k.Start();
    EXPECT_TRUE(k.car->useSteeringWheel);
}

TEST(CabControls, HornSoundsWhileHeldRepeatingItsClip) {
    TestWorld w;
    Time::setTimeScale(1);
    GameObject* g = w.Create("Horn");
    auto* source = g->AddComponent<AudioSource>();
    // 800 samples at 8000 per second last 0.1 s, far shorter than the time the key is held below.
    source->clip = AudioClip::Create("horn", 1, 8000, std::vector<int16_t>(800, 1000));  // 0.1 s
    auto* button = g->AddComponent<Button>();
    button->keyBinding = "Horn";
    g->AddComponent<HornButton>()->hornBtn = button;
    w.Step(2);
    EXPECT_FALSE(source->isPlaying());
    Input::SimulateKey(KeyCode::H, true);
    w.Step(2);
    EXPECT_TRUE(source->isPlaying());
    // Half a second is five clip lengths, so a clip played just once would be silent by now.
    w.StepSeconds(0.5);
    EXPECT_TRUE(source->isPlaying()) << "held past the clip's end, it sounds again";
    Input::SimulateKey(KeyCode::H, false);
    w.Step(2);
    EXPECT_FALSE(source->isPlaying());
}

TEST(CabControls, BarsHideTheirFillBelowTwoPercent) {
    TestWorld w;
    GameObject* canvas = w.Create("HUD");
    canvas->AddComponent<Canvas>();
    GameObject* bar = InstantiatePrefab("ui/bar", canvas->transform());
    bar->AddComponent<HideEmptyFill>();
    auto* slider = bar->GetComponent<Slider>();
    GameObject* fill = bar->transform()->Find("Fill Area")->gameObject();
    w.Step();
    // 0.02f lies just below the double 0.02.
    struct Case {
        float value;
        bool shown;
    } cases[] = {{0.5f, true}, {0.019f, false}, {0.02f, false}, {0.021f, true}, {0, false}, {1, true}};
    // The values go back and forth across the limit, so the fill has to come back as well as
    // disappear: 0.02 hides it, 0.021 shows it, 0 hides it again.
    for (const Case& c : cases) {
        slider->SetValue(c.value);
        EXPECT_EQ(fill->activeSelf(), c.shown) << c.value;
    }
    // The slider can outlive the component's active time, so the handler must be taken off when
    // the bar is switched off, not only when it is destroyed.
    bar->SetActive(false);
    EXPECT_EQ(slider->onValueChanged.listenerCount(), 0u) << "switched off, it leaves no handler";
}

TEST(CabControls, TheFuelBarOfTheManagerHidesItsFillAtTwoOfOneHundred) {
    DrivingKit k;
    // The component is added before the start, so it is in place when the manager begins to drive
    // the bar. Fuel 2 of 100 then falls on the hidden side of the limit and 3 of 100 on the shown
    // side.
    k.fuelBar->gameObject()->AddComponent<HideEmptyFill>();
    k.Start();
    GameObject* fill = k.fuelBar->transform()->Find("Fill Area")->gameObject();
    PlayerData::SetFuel(2);
    EXPECT_FALSE(fill->activeSelf());
    PlayerData::SetFuel(3);
    EXPECT_TRUE(fill->activeSelf());
}
