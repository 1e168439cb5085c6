#pragma once
#include <string>
#include <string_view>

#include "engine/math/Math.hpp"

namespace th {

// Keys by their physical place (W is where W is on a US keyboard, whatever the layout).
#define TH_KEYCODES(K_)                                                                                     \
    K_(None) K_(Backspace) K_(Tab) K_(Return) K_(Escape) K_(Space) K_(Delete) K_(Insert) K_(Home) K_(End)              \
    K_(PageUp) K_(PageDown) K_(UpArrow) K_(DownArrow) K_(LeftArrow) K_(RightArrow)                                  \
    K_(A) K_(B) K_(C) K_(D) K_(E) K_(F) K_(G) K_(H) K_(I) K_(J) K_(K) K_(L) K_(M) K_(N) K_(O) K_(P) K_(Q) K_(R) K_(S) K_(T)      \
    K_(U) K_(V) K_(W) K_(X) K_(Y) K_(Z)                                                                            \
    K_(Alpha0) K_(Alpha1) K_(Alpha2) K_(Alpha3) K_(Alpha4) K_(Alpha5) K_(Alpha6) K_(Alpha7) K_(Alpha8) K_(Alpha9)      \
    K_(Keypad0) K_(Keypad1) K_(Keypad2) K_(Keypad3) K_(Keypad4) K_(Keypad5) K_(Keypad6) K_(Keypad7) K_(Keypad8)      \
    K_(Keypad9) K_(KeypadPeriod) K_(KeypadDivide) K_(KeypadMultiply) K_(KeypadMinus) K_(KeypadPlus) K_(KeypadEnter) \
    K_(F1) K_(F2) K_(F3) K_(F4) K_(F5) K_(F6) K_(F7) K_(F8) K_(F9) K_(F10) K_(F11) K_(F12)                               \
    K_(LeftShift) K_(RightShift) K_(LeftControl) K_(RightControl) K_(LeftAlt) K_(RightAlt)                         \
    K_(BackQuote) K_(Minus) K_(Equals) K_(LeftBracket) K_(RightBracket) K_(Semicolon) K_(Quote) K_(Comma)             \
    K_(Period) K_(Slash) K_(Backslash) K_(CapsLock)

enum class KeyCode : int {
#define TH_KEY_ENUM(n) n,
    TH_KEYCODES(TH_KEY_ENUM)
#undef TH_KEY_ENUM
    Count
};

const char* KeyName(KeyCode k);
// Case-insensitive; also "Up", "Enter", "Esc", "Ctrl", "Shift", "Alt" and the digits "0".."9".
// KeyCode::None when unknown.
KeyCode KeyFromName(std::string_view name);

// SDL's game controller layout ("a" is the bottom face button).
enum class GamepadButton : int {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
// Sticks in -1..1 with Y positive when pushed up; triggers in 0..1.
enum class GamepadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
// Binding names: "a", "start", "dpleft"... and "leftx", "righttrigger"...
const char* GamepadButtonName(GamepadButton b);
const char* GamepadAxisName(GamepadAxis a);
bool GamepadButtonFromName(std::string_view name, GamepadButton& out);
bool GamepadAxisFromName(std::string_view name, GamepadAxis& out);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Screen positions are pixels from the lower left corner, y up.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

// The pointer id of the mouse; the mouse also shows as a touch with this id
// while its left button is held and no finger is down.
constexpr int kMousePointerId = -1;

// What the player used last: a finger or the mouse, the keyboard, or a gamepad.
enum class InputDevice { Touch, Keyboard, Gamepad };

// Keys, buttons, axes, touches and tilt of the current frame. Named axes and
// buttons come from assets/input.json plus the values on-screen controls set.
// Everything changes once per frame, before any component runs.
struct Input {
    // Smoothed -1..1 (keys ease in and out), the largest of the bound sources.
    static float GetAxis(std::string_view name);
    // The same sources without smoothing: keys give -1, 0 or 1.
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);

    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);
    static bool GetKeyUp(KeyCode k);
    static bool GetKey(std::string_view name) { return GetKey(KeyFromName(name)); }
    static bool GetKeyDown(std::string_view name) { return GetKeyDown(KeyFromName(name)); }
    static bool GetKeyUp(std::string_view name) { return GetKeyUp(KeyFromName(name)); }
    static bool anyKey();
    static bool anyKeyDown();

    static int touchCount();
    static Touch GetTouch(int index);  // a default touch when out of range
    static Vector2 mousePosition();
    static Vector2 mouseScrollDelta();
    static bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    // Gravity in device axes, in g: a level device reads (0, -1, 0); tilting
    // to the right makes x positive. From a gamepad's motion sensor when it
    // has one, else from the "Tilt" axis.
    static Vector3 acceleration();
    static bool gamepadConnected();
    // A tilt sensor is there: a gamepad whose motion sensor reports.
    static bool hasTiltSensor();
    // The device of the last press: a key, a gamepad button or stick, a finger
    // or a mouse button. Touch until anything else is pressed.
    static InputDevice lastDevice();

    // Values set by on-screen controls; they count as one more source of the axis or button.
    static void SetVirtualAxis(std::string_view name, float value);
    static void SetVirtualButton(std::string_view name, bool pressed);
    // Zeroes every axis and virtual value (after a pause menu, say).
    static void ResetInputAxes();

    // Simulated devices for tests and scripts, queued like real events and
    // seen from the next frame start.
    static void SimulateKey(KeyCode k, bool down);
    static void SimulateMouseMove(Vector2 screenPosition);
    static void SimulateMouseButton(int button, bool down);
    static void SimulateTouch(int fingerId, Vector2 screenPosition, bool down);
    static void SimulateGamepadButton(GamepadButton b, bool down);
    static void SimulateGamepadAxis(GamepadAxis a, float value);
    // A scripted device of named axes and buttons (the console's `axis` and
    // `key`, the test driver): one more source of each, held until set again.
    static void SimulateAxis(std::string_view name, float value);
    static void SimulateButton(std::string_view name, bool down);
    // A gamepad's motion sensor reading gravity (in g, device axes).
    static void SimulateTiltSensor(Vector3 gravity);
};

}  // namespace th
