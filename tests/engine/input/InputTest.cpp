/*
 * Feeds simulated devices into Input and checks what game code reads back, frame by frame. The
 * Simulate calls queue an event that TestWorld::Step then applies, so a check comes after a Step;
 * the SetVirtual axis values skip that queue and show at once. Keys, gamepad, on-screen and
 * scripted values meet in named axes and buttons, where the source with the largest magnitude
 * decides. The tests of the binding tables at the end need no world and exercise the loader and
 * the parser directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/input/Input.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/input/internal/InputBindings.hpp"
#include "engine/loop/Console.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// Keys edges as a string per frame: "held/down/up" flags.
std::string keyState(KeyCode k) {
    // The first operand is made a std::string because two string literals can't be joined with +.
    // A press reads "HD-" on its first frame, "H--" while held and "--U" on the frame of release.
    return std::string(Input::GetKey(k) ? "H" : "-") + (Input::GetKeyDown(k) ? "D" : "-") + (Input::GetKeyUp(k) ? "U" : "-");
}
}  // namespace

TEST(Input, KeyEdgesLastOneFrameAndAQuickTapIsStillSeen) {
    TestWorld w;
    Input::SimulateKey(KeyCode::H, true);
    w.Step();
    EXPECT_EQ(keyState(KeyCode::H), "HD-");
    w.Step();
    EXPECT_EQ(keyState(KeyCode::H), "H--");
    Input::SimulateKey(KeyCode::H, false);
    w.Step();
    EXPECT_EQ(keyState(KeyCode::H), "--U");
    w.Step();
    EXPECT_EQ(keyState(KeyCode::H), "---");

    // Down and up queued within one frame: the press shows on one frame, the release on the next.
    Input::SimulateKey(KeyCode::Space, true);
    Input::SimulateKey(KeyCode::Space, false);
    w.Step();
    EXPECT_EQ(keyState(KeyCode::Space), "HD-");
    // The named button is bound to this key, so it shows the same edges on the same frames.
    EXPECT_TRUE(Input::GetButtonDown("Brake"));
    w.Step();
    // The release was held back for a frame. Applied together with the press, it would leave the
    // key as it started, and a game polling once a frame would miss the tap.
    EXPECT_EQ(keyState(KeyCode::Space), "--U");
    EXPECT_TRUE(Input::GetButtonUp("Brake"));
}

TEST(Input, KeyAxesEaseInAndOutAndSnapThroughZero) {
    TestWorld w;
    Input::SimulateKey(KeyCode::D, true);
    w.Step(6, 0.02);  // sensitivity 3: 0.06 a step
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    // Six steps of 0.06 make 0.36. The raw value has no easing and is already at its end.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.36f, 1e-4);
    // 36 steps would add up to 2.16, so this also checks that the value stops at 1.
    w.Step(30, 0.02);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);

    // The opposite key: the value drops to zero first, then grows the other way.
    Input::SimulateKey(KeyCode::D, false);
    Input::SimulateKey(KeyCode::LeftArrow, true);
    // One step is enough to get from 1 to -0.06: the change of direction drops the old value to
    // zero, and the same step adds its 0.06 the other way. Easing down without the snap would
    // still give a value near 1.
    w.Step(1, 0.02);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.06f, 1e-4);

    // Released: gravity brings it back to rest.
    Input::SimulateKey(KeyCode::LeftArrow, false);
    // Just 0.06 is left to lose, and the return must stop at zero instead of swinging past it.
    w.Step(1, 0.02);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST(Input, GamepadSticksHaveADeadZoneAndTheLargestSourceWins) {
    TestWorld w;
    // Past the dead zone the remaining travel is stretched to start from zero: (0.595 - 0.19) / (1
    // - 0.19) = 0.405 / 0.81 = 0.5. The last row shows the same sum for a trigger, with the sign
    // turned round.
    struct Case {
        float stick, rightTrigger, leftTrigger, expected;
    } cases[] = {
        {0.1f, 0, 0, 0},                 // inside the dead zone of 0.19
        {0.595f, 0, 0, 0.5f},            // rescaled past the dead zone
        {-1, 0, 0, -1},
        {0.3f, 1, 0, 1},                 // the trigger is the larger source
        {0, 0, 0.595f, -0.5f},           // the left trigger reverses
    };
    for (const Case& c : cases) {
        // All three inputs are written on each pass, zeros included, so nothing is left over from
        // the row before.
        Input::SimulateGamepadAxis(GamepadAxis::LeftY, c.stick);
        Input::SimulateGamepadAxis(GamepadAxis::RightTrigger, c.rightTrigger);
        Input::SimulateGamepadAxis(GamepadAxis::LeftTrigger, c.leftTrigger);
        w.Step();
        EXPECT_NEAR(Input::GetAxis("Vertical"), c.expected, 1e-4) << "stick " << c.stick;
        // Raw and smoothed values agree after a single frame, even when the expected value jumps
        // from 0.5 to -1: analogue input isn't eased as keys are.
        EXPECT_NEAR(Input::GetAxisRaw("Vertical"), c.expected, 1e-4);
    }
    EXPECT_TRUE(Input::gamepadConnected());

    Input::SimulateGamepadButton(GamepadButton::Start, true);
    w.Step();
    EXPECT_TRUE(Input::GetButtonDown("Pause"));
}

TEST(Input, OnScreenValuesJoinTheBoundSources) {
    TestWorld w;
    Input::SetVirtualAxis("RotationStickHor2", -0.4f);
    EXPECT_FLOAT_EQ(Input::GetAxis("RotationStickHor2"), -0.4f);  // seen at once
    // This key drives the same axis the other way. The sources compete by magnitude and aren't
    // summed, so the result below is 1 and not 0.6.
    Input::SimulateKey(KeyCode::O, true);
    w.Step(60);
    EXPECT_FLOAT_EQ(Input::GetAxis("RotationStickHor2"), 1.0f);  // the key is larger now
    Input::SimulateKey(KeyCode::O, false);
    // Once the key has eased back to zero the on-screen value shows again, since it is kept until
    // something overwrites or resets it.
    w.Step(60);
    EXPECT_FLOAT_EQ(Input::GetAxis("RotationStickHor2"), -0.4f);

    // A button pressed from the screen has edges like a key.
    Input::SetVirtualButton("Horn", true);
    w.Step();
    EXPECT_TRUE(Input::GetButtonDown("Horn"));
    w.Step();
    EXPECT_TRUE(Input::GetButton("Horn"));
    EXPECT_FALSE(Input::GetButtonDown("Horn"));
    Input::SetVirtualButton("Horn", false);
    w.Step();
    EXPECT_TRUE(Input::GetButtonUp("Horn"));

    // The reset clears the on-screen axis immediately; no Step is needed before the check.
    Input::ResetInputAxes();
    EXPECT_FLOAT_EQ(Input::GetAxis("RotationStickHor2"), 0.0f);
}

TEST(Input, UnknownAxisWarnsOnce) {
    TestWorld w;
    EXPECT_EQ(Input::GetAxis("NoSuchAxis"), 0.0f);
    EXPECT_EQ(Input::GetAxis("NoSuchAxis"), 0.0f);
    // Both reads return zero but just one warning is logged. Otherwise a script polling a misspelt
    // name would add a line on every read.
    EXPECT_EQ(TestWorld::LogCount("Input axis \"NoSuchAxis\" is not set up"), 1);
}

TEST(Input, TouchesHaveTheirOwnPhasesAndTheMouseStandsInForAFinger) {
    TestWorld w;
    Input::SimulateTouch(0, {100, 100}, true);
    Input::SimulateTouch(1, {500, 300}, true);
    w.Step();
    // Stops the test here if a touch is missing, because the lines below index the list.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

    // Finger 0 sends nothing this frame. It has to stay in the list as Stationary, while finger 1
    // has moved by 520 - 500 = 20.
    Input::SimulateTouch(1, {520, 300}, true);
    w.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vector2(20, 0));

    Input::SimulateTouch(0, {100, 100}, false);
    w.Step();
    // A lifted finger is still listed for one frame with the phase Ended, so the count drops a
    // frame later.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    w.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    // The list closes up when a touch goes: finger 1 is now at index 0. Code that follows a finger
    // over several frames must compare fingerId and not the index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    Input::SimulateTouch(1, {520, 300}, false);
    // One step to report the end and one to drop the touch.
    w.Step(2);
    EXPECT_EQ(Input::touchCount(), 0);

    // No fingers: a held left button is a touch with the mouse's pointer id.
    Input::SimulateMouseMove({40, 50});
    Input::SimulateMouseButton(0, true);
    w.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, kMousePointerId);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(40, 50));
    // Standing in for a finger doesn't use up the click: the mouse button keeps its own edge on
    // the same frame.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    Input::SimulateMouseButton(0, false);
    w.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    w.Step();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST(Input, TiltFromTheTiltAxisWhenThereIsNoMotionSensor) {
    TestWorld w;
    w.Step();
    // With no sensor and no tilt the reading is that of a device held upright, one unit straight
    // down.
    EXPECT_EQ(Input::acceleration(), Vector3(0, -1, 0));
    Input::SetVirtualAxis("Tilt", 1);
    w.Step();
    EXPECT_NEAR(Input::acceleration().x, 1.0f, 1e-5);
}

TEST(Input, TheLastDeviceIsTheOneLastPressedWithAndTheTiltSensorOneThatReports) {
    TestWorld w;
    w.Step();
    EXPECT_EQ(Input::lastDevice(), InputDevice::Touch);  // until anything else is pressed
    EXPECT_FALSE(Input::hasTiltSensor());
    // The rows run in order in one world, so a row may expect the device left by the row before.
    // The stick at 0.3 changes nothing and the later 0.9 does, a mouse click counts as Touch, and
    // letting a key go isn't a press, so the gamepad stays the last device.
    struct Case {
        const char* what;
        std::function<void()> press;
        InputDevice device;
    } cases[] = {
        {"a key", [] { Input::SimulateKey(KeyCode::W, true); }, InputDevice::Keyboard},
        {"a finger", [] { Input::SimulateTouch(0, {100, 100}, true); }, InputDevice::Touch},
        {"a stick barely moved", [] { Input::SimulateGamepadAxis(GamepadAxis::LeftX, 0.3f); }, InputDevice::Touch},
        {"a stick pushed", [] { Input::SimulateGamepadAxis(GamepadAxis::LeftX, 0.9f); }, InputDevice::Gamepad},
        {"a mouse click", [] { Input::SimulateMouseButton(0, true); }, InputDevice::Touch},
        {"a gamepad button", [] { Input::SimulateGamepadButton(GamepadButton::A, true); }, InputDevice::Gamepad},
        {"a key let go", [] { Input::SimulateKey(KeyCode::W, false); }, InputDevice::Gamepad},
    };
    for (const Case& c : cases) {
        c.press();
        w.Step();
        EXPECT_EQ(Input::lastDevice(), c.device) << c.what;
    }
    // The first reading is what makes the sensor count as present, and from then on acceleration
    // reports it.
    Input::SimulateTiltSensor({0.5f, -0.87f, 0});
    w.Step();
    EXPECT_TRUE(Input::hasTiltSensor());
    EXPECT_FLOAT_EQ(Input::acceleration().x, 0.5f);
}

TEST(Input, ConsoleDrivesKeysButtonsAndAxes) {
    TestWorld w;
    ASSERT_TRUE(Console::Execute("key W down").ok);
    ASSERT_TRUE(Console::Execute("key Winch down").ok);  // not a key: a named button
    ASSERT_TRUE(Console::Execute("axis RotationHandHor3 -0.7").ok);
    w.Step();
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_TRUE(Input::GetButtonDown("Winch"));
    EXPECT_FLOAT_EQ(Input::GetAxis("RotationHandHor3"), -0.7f);
    // Bad arguments must make a command fail and not fall back to some default.
    EXPECT_FALSE(Console::Execute("key W sideways").ok);
    EXPECT_FALSE(Console::Execute("axis X fast").ok);
}

TEST(Input, TheScriptedDeviceIsOneMoreSourceThatTheOnScreenControlsDoNotClear) {
    TestWorld w;
    Input::SimulateAxis("Vertical", 0.6f);
    Input::SimulateButton("LowGear", true);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f) << "queued like a device, seen from the next frame";
    w.Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.6f);
    EXPECT_TRUE(Input::GetButtonDown("LowGear"));
    Input::SetVirtualAxis("Vertical", 0);  // an on-screen pedal let go
    // The reset and the on-screen zero reach the on-screen values alone. The scripted value is
    // kept apart from them, so 0.6 survives both.
    Input::ResetInputAxes();               // the pause menu closing
    w.Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.6f);
    Input::SimulateKey(KeyCode::S, true);
    // Sixty steps give the key time to ease fully to -1, which outweighs 0.6; a sum would have
    // given -0.4.
    w.Step(60);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f) << "the larger of the sources";
    Input::SimulateKey(KeyCode::S, false);
    Input::SimulateButton("LowGear", false);
    w.Step(60);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.6f);
    EXPECT_FALSE(Input::GetButton("LowGear"));
    // A scripted axis holds its value across frames until it is set again, so it has to be zeroed
    // to let go.
    Input::SimulateAxis("Vertical", 0);
    w.Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

TEST(Input, ATapSeesWhatTakesEffectAndMutedDevicesAreNotHeard) {
    TestWorld w;
    std::vector<std::string> seen;
    InputSystem* in = InputSystem::Of(&w.world());
    // Key events are identified by a code and the others by a name, so the tap turns both into
    // text for one list.
    in->SetTap([&](const InputEvent& e) { seen.push_back(e.kind == InputEvent::Key ? KeyName(static_cast<KeyCode>(e.code)) : e.name); });
    Input::SimulateKey(KeyCode::W, true);
    Input::SimulateKey(KeyCode::W, false);  // the same key twice: the release waits a frame
    Input::SimulateAxis("Horizontal", 0.5f);
    w.Step();
    // The tap runs when an event is applied and not when it is queued. The release of W is
    // therefore missing here and arrives as the third entry after the next step.
    EXPECT_EQ(seen, (std::vector<std::string>{"W", "Horizontal"}));
    w.Step();
    EXPECT_EQ(seen.size(), 3u);
    in->SetCaptured(true, false);  // the console has the keyboard
    Input::SimulateKey(KeyCode::A, true);
    w.Step();
    EXPECT_EQ(seen.size(), 3u) << "a key the game never got is not in a recording";
    // Capture is lifted before muting, so that muting alone explains why D isn't heard.
    in->SetCaptured(false, false);
    in->SetMuted(true);
    Input::SimulateKey(KeyCode::D, true);
    // An injected event gets through while the devices are muted: E goes down although D, sent in
    // the same frame, does not.
    in->Inject({InputEvent::Key, static_cast<int>(KeyCode::E), 0, true, {}});
    w.Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::D));
    EXPECT_TRUE(Input::GetKey(KeyCode::E));
    // The list is declared after the world and so is destroyed before it. Removing the tap keeps
    // the world from calling into a list that is gone.
    in->SetTap(nullptr);
}

TEST(InputBindings, ShippedTableBindsDrivingAndEveryCraneAxis) {
    InputBindings b = LoadInputBindings();
    for (const char* axis : {"Horizontal", "Vertical", "RotationStickHor2", "RotationStickVer2", "RotationHandHor2",
                             "RotationHandVer2", "RotationStickHor3", "RotationStickVer3", "RotationHandHor3",
                             "RotationHandVer3"}) {
        const AxisBinding* a = b.FindAxis(axis);
        ASSERT_NE(a, nullptr) << axis;
        // Both directions need at least one key, or the axis could be driven one way only from the
        // keyboard.
        EXPECT_FALSE(a->positive.empty() || a->negative.empty()) << axis;
    }
    for (const char* button : {"Brake", "Horn", "Lights", "Camera", "Pause"})
        EXPECT_NE(b.FindButton(button), nullptr) << button;
}

TEST(InputBindings, BadTablesAreRefusedWithTheReason) {
    // Each table has one mistake, and the message must say where it is and what is wrong. A
    // misspelt setting is refused too, since ignoring it would leave the default in force
    // unnoticed.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"axes": {"Steer": {"positive": ["Wheel"]}}})", "axis \"Steer\".positive: unknown key \"Wheel\""},
        {R"({"axes": {"Steer": {"gamepad": ["leftz"]}}})", "axis \"Steer\".gamepad: unknown gamepad input \"leftz\""},
        {R"({"axes": {"Steer": {"dead": 1.5}}})", "axis \"Steer\".dead: must lie in 0..1"},
        {R"({"axes": {"Steer": {"gravty": 3}}})", "axis \"Steer\": unknown setting \"gravty\""},
        {R"({"buttons": {"Horn": {"keys": "H"}}})", "button \"Horn\".keys: expected a list of key names"},
        {R"([1, 2])", "expected an object"},
    };
    for (const Case& c : cases) {
        InputBindings b;
        std::string error;
        EXPECT_FALSE(ParseInputBindings(Value::Parse(c.json), b, error)) << c.json;
        // Looks for the expected text inside the message, so the parser may add words around it.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    InputBindings ok;
    std::string error;
    // A leading minus reverses an input, which shows as a scale of -1, and a gamepad button may
    // stand in a list of axis inputs.
    ASSERT_TRUE(ParseInputBindings(Value::Parse(R"({"axes": {"Steer": {"gamepad": ["-rightx", "dpleft"]}}})"), ok, error));
    ASSERT_EQ(ok.axes[0].gamepad.size(), 2u);
    EXPECT_EQ(ok.axes[0].gamepad[0].scale, -1.0f);
    EXPECT_TRUE(ok.axes[0].gamepad[1].isButton);
}
