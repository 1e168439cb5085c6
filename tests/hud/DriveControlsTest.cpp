// The driving interface's own controls, and the shipped HUD prefab wired to
// the game manager as the game scene wires it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/Stations.hpp"
#include "engine/loop/Console.hpp"
#include "hud/CabControls.hpp"
#include "hud/DriveControls.hpp"
#include "menu/InputLabels.hpp"
#include "support/UIKit.hpp"
#include "support/game/DrivingKit.hpp"

using namespace th;
using namespace th::test;

namespace {
// Touches are aimed at the control's actual place on the screen, so the tests do not depend on the
// layout's numbers.
Vector2 centre(GameObject* g) { return g->GetComponent<RectTransform>()->screenCenter(); }

// The step lets the interface handle the touch before the caller checks anything. Calling it again
// with the same finger still down moves that finger.
void touch(TestWorld& w, int finger, Vector2 at, bool down) {
    Input::SimulateTouch(finger, at, down);
    w.Step();
}
}  // namespace

TEST(DriveControls, PedalsHoldTheThrottleAxisAndTwoHeldTogetherCancel) {
    TestWorld w;
    UIKit ui(w);
    GameObject* gas = ui.Panel("Gas", {1800, 200}, {160, 280})->gameObject();
    GameObject* brake = ui.Panel("Brake", {1600, 150}, {220, 180})->gameObject();
    gas->AddComponent<HoldAxisButton>()->value = 1;
    brake->AddComponent<HoldAxisButton>()->value = -1;
    w.Step();
    struct Step {
        int finger;
        GameObject* on;
        bool down;
        float axis;
    } steps[] = {{0, gas, true, 1}, {1, brake, true, 0}, {0, gas, false, -1}, {1, brake, false, 0}};
    for (const Step& s : steps) {
        touch(w, s.finger, centre(s.on), s.down);
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), s.axis) << s.on->name() << (s.down ? " down" : " up");
    }
    touch(w, 0, centre(gas), true);
    // No release of the finger is ever sent here, so the pedal itself has to give up its share of
    // the axis when it is switched off.
    gas->SetActive(false);  // a pedal switched off with a finger on it lets go
    w.Step();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0);
}

TEST(DriveControls, TheWheelTurnsWithAFingerCirclingItAndSpringsBack) {
    TestWorld w;
    UIKit ui(w);
    GameObject* g = ui.Panel("Wheel", {400, 400}, {400, 400})->gameObject();
    // The wheel's centre is at (400, 400), and the touches lie 180 from it, at the quarter points
    // of a circle. What counts is how far the finger goes round, not where it first lands.
    auto* wheel = g->AddComponent<SteeringWheelControl>();
    w.Step();
    touch(w, 0, {400, 580}, true);  // the top of the rim
    struct Move {
        Vector2 to;
        float angle;  // clockwise, as seen
    } moves[] = {{{580, 400}, 90}, {{400, 220}, 180}, {{220, 400}, 220}, {{580, 400}, 40}};
    for (const Move& m : moves) {
        touch(w, 0, m.to, true);
        EXPECT_NEAR(wheel->angle, m.angle, 0.5f) << "to " << m.to.x << ", " << m.to.y;
        EXPECT_NEAR(Input::GetAxisRaw("SteeringWheel"), m.angle / wheel->maxAngle, 1e-3f);
    }
    // A positive z rotation runs counter-clockwise, so 40 degrees clockwise reads as 320.
    EXPECT_NEAR(g->transform()->localEulerAngles().z, 360 - 40, 0.5f) << "drawn turned clockwise";
    touch(w, 0, {580, 400}, false);
    w.StepSeconds(0.5);
    EXPECT_EQ(wheel->angle, 0) << "let go, it springs back";

    Input::SimulateKey(KeyCode::D, true);  // the keys turn it too
    w.StepSeconds(1.5);
    EXPECT_NEAR(Input::GetAxisRaw("SteeringWheel"), 1, 1e-3f);
    Input::SimulateKey(KeyCode::D, false);
    // The keys give no finger to follow, so the test waits long enough for the wheel to reach its
    // full lock and later to return to the middle.
    w.StepSeconds(1.5);
    EXPECT_NEAR(Input::GetAxisRaw("SteeringWheel"), 0, 1e-3f);
}

TEST(DriveControls, TheSteeringChoiceShowsTheWheelTheTiltHintOrTheButtons) {
    TestWorld w;
    GameObject* steering = w.Create("Steering");
    auto child = [&](const char* name) {
        GameObject* c = w.Create(name);
        c->transform()->SetParent(steering->transform(), false);
        return c;
    };
    GameObject *wheel = child("Wheel"), *buttons = child("Buttons"), *tilt = child("TiltHint");
    auto* hide = steering->AddComponent<HideSteeringWheel>();
    hide->steeringWheelImage = wheel->AddComponent<Image>();
    auto* view = steering->AddComponent<SteeringChoiceView>();
    view->wheel = hide;
    view->buttons = buttons;
    view->tiltHint = tilt;
    struct Case {
        int type;
        bool sensor, wheel, tilt, buttons;
    } cases[] = {{1, false, true, false, false},
                 {2, false, false, false, true},  // tilt with nothing to read: the buttons instead
                 {3, false, false, false, true},
                 {0, false, false, false, true},
                 {2, true, false, true, false}};
    for (const Case& c : cases) {
        if (c.sensor) Input::SimulateTiltSensor({0, -1, 0});
        // The choice is written straight into the static field with no call to the view, which has
        // to notice it during the next step.
        PlayerData::steeringType = c.type;
        w.Step();
        EXPECT_EQ(wheel->activeSelf(), c.wheel) << c.type;
        EXPECT_EQ(tilt->activeSelf(), c.tilt) << c.type;
        EXPECT_EQ(buttons->activeSelf(), c.buttons) << c.type;
    }
}

namespace {
// The game scene's way of wiring the HUD: the managers' fields from assets/game/hud_links.json.
Value hudLinks(const char* manager) {
    std::ifstream f(std::string(TH_SOURCE_DIR) + "/assets/game/hud_links.json");
    std::stringstream s;
    s << f.rdbuf();
    Value links = Value::Parse(s.str());
    const Value* m = links.find(manager);
    // A manager without an entry yields an empty object, so the caller can still add its own
    // fields to the result.
    return m ? *m : Value::object();
}

// Loads the shipped HUD prefab with a truck, a ground and a manager wired from the links file,
// then offers helpers that address controls by their path under the HUD. The tests therefore fail
// when a path in the prefab or in the links no longer matches.
class ShippedHud : public ::testing::Test {
protected:
    void SetUp() override {
        // PlayerData keeps static state that outlasts a test, so it is cleared before the new
        // object is made. The sums checked below, such as the starting 1500, rely on that.
        PlayerData::ResetClassState();
        Time::setTimeScale(1);
        Screen::SetSize(1920, 1080);
        PlayerData* pd = w.Add<PlayerData>("PlayerData");
        pd->playerCars[0]->current = true;  // the logging truck, in free ride
        PlayerData::SetGameRegime(GameRegime::Free);
        Value scene = Value::Parse(R"({"objects": [
            {"name": "EventSystem", "components": [{"component": "EventSystem"}]},
            {"name": "Ground", "scale": [200, 1, 200], "components": [{"component": "BoxCollider", "center": [0, -0.5, 0]}]},
            {"prefab": "game/vehicles/logging_truck", "name": "Truck"},
            {"name": "Reset", "position": [30, 1, 30]},
            {"prefab": "ui/hud", "name": "HUD"}]})");
        // The file supplies the links to the HUD; the component's name, the vehicle and the reset
        // point belong to this small scene and are added here as scene paths.
        Value manager = hudLinks("GameManager");
        manager.set("component", Value("GameManager"));
        manager.set("cars", Value::array({Value("/Truck")}));
        manager.set("resPoints", Value::array({Value("/Reset")}));
        Value gm = Value::object();
        gm.set("name", Value("GameManager"));
        gm.set("components", Value::array({manager}));
        scene["objects"].push_back(gm);
        w.LoadScene(scene, "game");
        // The manager exists only once the scene is loaded, and its vehicle is read after a
        // further 70 steps of 0.02 s, which is 1.4 s of play. Both pointers refer to objects of
        // the test world and are good only as long as it lives.
        game = GameManager::instance.get();
        ASSERT_NE(game, nullptr);
        w.Step(70, 0.02);  // started and running
        car = game->playerCarController.get();
        ASSERT_NE(car, nullptr);
    }
    // The screen size is global, so it is put back for the tests that follow.
    void TearDown() override { Screen::SetSize(1280, 720); }

    GameObject* at(const std::string& path) { return Console::FindObject("/HUD/" + path); }
    // A control counts as shown only if it and all its parents are active, so a closed panel hides
    // everything within it.
    bool shown(const std::string& path) { return at(path)->activeInHierarchy(); }
    // A refused click is reported with the event system's reason, and the step afterwards lets the
    // interface react before the next check.
    bool click(const std::string& path) {
        std::string why;
        bool ok = EventSystem::current()->Click(at(path), &why);
        EXPECT_TRUE(ok) << path << ": " << why;
        w.Step();
        return ok;
    }
    // Steps pass both with the key down and after its release, so a second press of the same key
    // is seen as a new one.
    void press(KeyCode k) {
        Input::SimulateKey(k, true);
        w.Step(2);
        Input::SimulateKey(k, false);
        w.Step(2);
    }

    TestWorld w;
    GameManager* game = nullptr;
    VehicleController* car = nullptr;
};
}  // namespace

TEST_F(ShippedHud, ShowsTheMoneyAndTheBarsAndNamesEveryControlsKeys) {
    EXPECT_EQ(game->moneyText->text, "1500");
    EXPECT_FLOAT_EQ(game->fuelSlider->value(), 1);
    // Fuel 1 of 100 fills the bar to 0.01, below the two percent at which the fill is hidden.
    PlayerData::SetFuel(1);
    EXPECT_FALSE(shown("Driving/Common/FuelBar/Fill Area")) << "a nearly empty bar hides its fill";
    for (KeyHint* h : FindObjectsOfType<KeyHint>()) {
        // A hint may name its text explicitly; without that, the text on its own object is used.
        Text* t = h->text ? h->text.get() : h->GetComponent<Text>();
        EXPECT_FALSE(t->text.empty()) << h->transform()->path();
    }
    EXPECT_TRUE(shown("Driving/CarCommon/Steering/Buttons")) << "no steering chosen yet";
    game->SetSteeringType(1);
    w.Step();
    EXPECT_TRUE(shown("Driving/CarCommon/Steering/Wheel"));
    EXPECT_FALSE(shown("Driving/CarCommon/Steering/Buttons"));
}

TEST_F(ShippedHud, CabButtonsAndTheirKeysReachTheVehicle) {
    // The truck's own torque is the yardstick, so the test does not depend on the prefab's number.
    // The button doubles it, and the key B brings it back through the same toggle.
    float torque = car->engineTorque;
    click("Driving/CarCommon/LowGear/Off");
    EXPECT_EQ(car->engineTorque, 2 * torque);
    EXPECT_TRUE(shown("Driving/CarCommon/LowGear/On"));
    EXPECT_FALSE(shown("Driving/CarCommon/LowGear/Off"));
    press(KeyCode::B);
    EXPECT_EQ(car->engineTorque, torque);
    EXPECT_TRUE(shown("Driving/CarCommon/LowGear/Off"));

    press(KeyCode::V);
    EXPECT_TRUE(car->diffLock);
    EXPECT_TRUE(shown("Driving/CarCommon/DiffLock/On"));

    press(KeyCode::L);
    EXPECT_TRUE(shown("Driving/CarCommon/Lights/LightNear"));
    // The key L has already made the first press, so this click is the second one and must lead on
    // to the far lights.
    click("Driving/CarCommon/Lights");
    EXPECT_TRUE(shown("Driving/CarCommon/Lights/LightFar"));

    auto* horn = at("Driving/CarCommon/Horn")->GetComponent<AudioSource>();
    Input::SimulateKey(KeyCode::H, true);
    w.Step(2);
    EXPECT_TRUE(horn->isPlaying());
    Input::SimulateKey(KeyCode::H, false);
    w.Step(2);
    EXPECT_FALSE(horn->isPlaying());
}

TEST_F(ShippedHud, ThePedalsDriveTheTruckAndHeldAtAStandstillTheBrakeBacksItUp) {
    GameObject* gas = at("Driving/CarCommon/Gas");
    GameObject* brake = at("Driving/CarCommon/Brake");
    Input::SimulateTouch(3, centre(gas), true);
    // 100 steps of 0.02 s give two seconds of gas, enough to be moving clearly before the brake is
    // tried.
    w.Step(100, 0.02);
    EXPECT_GT(car->forwardSpeed(), 3);
    Input::SimulateTouch(3, centre(gas), false);
    Input::SimulateTouch(4, centre(brake), true);
    float slowest = car->speed;
    // The lowest speed is tracked over these 5 s because the truck ends up moving again,
    // backwards. Its last speed alone would not show that it slowed down before it reversed.
    for (int i = 0; i < 250; ++i) {
        w.Step(1, 0.02);
        slowest = std::min(slowest, car->speed);
    }
    EXPECT_LT(slowest, 1);
    EXPECT_TRUE(car->reversing());
    EXPECT_LT(car->forwardSpeed(), -1);
    Input::SimulateTouch(4, centre(brake), false);
    w.Step();
}

TEST_F(ShippedHud, TheRescuePanelTakesThePriceAndBringsTheVehicleToAResetPoint) {
    click("Driving/Common/RescueButton");
    ASSERT_TRUE(shown("RescuePanel"));
    EXPECT_TRUE(at("RescuePanel/Card/Call")->GetComponent<Button>()->interactable);
    click("RescuePanel/Card/Call");
    // The call costs 200 of the starting 1500.
    EXPECT_EQ(PlayerData::Gold(), 1300);
    EXPECT_FALSE(shown("RescuePanel"));
    Vector3 p = game->playerTransform->position();
    // These are the coordinates of the scene's Reset object, the one entry in resPoints.
    EXPECT_NEAR(p.x, 30, 0.1f);
    EXPECT_NEAR(p.z, 30, 0.1f);

    press(KeyCode::Backspace);  // its key opens it; Escape closes it
    EXPECT_TRUE(shown("RescuePanel"));
    press(KeyCode::Escape);
    EXPECT_FALSE(shown("RescuePanel"));
    // Opening and closing the panel is free; only the call takes money.
    EXPECT_EQ(PlayerData::Gold(), 1300);
}

TEST_F(ShippedHud, AStationOffersItsButtonWithThePrice) {
    PlayerData::SetFuel(30);
    auto* station = w.Create("Fuel Station");
    station->transform()->setPosition(game->playerTransform->position());
    auto* box = station->AddComponent<BoxCollider>();
    box->isTrigger = true;
    // The trigger is centred on the truck and large enough to hold it, so the truck is at the
    // station without driving there.
    box->size = {12, 6, 16};
    station->AddComponent<RefillStat>();
    // The trigger contact has to be found by the physics before the station can offer its button.
    w.Step(3, 0.02);
    EXPECT_TRUE(shown("Driving/Stations/FuelButton"));
    EXPECT_TRUE(shown("Driving/Stations/FuelSubText"));
    press(KeyCode::Return);
    EXPECT_EQ(PlayerData::Fuel(), 100);
    // The refill from 30 to 100 costs 100 of the 1500, and with the purchase made the offer goes
    // away.
    EXPECT_EQ(PlayerData::Gold(), 1400);
    EXPECT_FALSE(shown("Driving/Stations/FuelButton"));
}
