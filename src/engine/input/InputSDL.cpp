// SDL's events turned into input events: keys by scancode, the mouse, fingers
// and game controllers (with their motion sensor when they have one).
#include <SDL.h>

#include <map>

#include "engine/app/Launch.hpp"
#include "engine/app/Screen.hpp"
#include "engine/app/WindowEvents.hpp"
#include "engine/input/InputSystem.hpp"

namespace th {

namespace {

// The range checks rely on SDL numbering these keys consecutively and on KeyCode listing them in
// the same order. SDL_SCANCODE_C is 2 past SDL_SCANCODE_A, so it becomes KeyCode::A + 2, which is
// C. Reordering TH_KEYCODES inside such a run would break the mapping.
KeyCode keyOf(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
    // SDL puts 0 after 9 while KeyCode puts Alpha0 before Alpha1, so the run covers 1 to 9 and the
    // switch handles 0. The keypad digits work the same way.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (s - SDL_SCANCODE_KP_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        case SDL_SCANCODE_0: return KeyCode::Alpha0;
        case SDL_SCANCODE_KP_0: return KeyCode::Keypad0;
        case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
        case SDL_SCANCODE_TAB: return KeyCode::Tab;
        case SDL_SCANCODE_RETURN: return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
        case SDL_SCANCODE_SPACE: return KeyCode::Space;
        case SDL_SCANCODE_DELETE: return KeyCode::Delete;
        case SDL_SCANCODE_INSERT: return KeyCode::Insert;
        case SDL_SCANCODE_HOME: return KeyCode::Home;
        case SDL_SCANCODE_END: return KeyCode::End;
        case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
        case SDL_SCANCODE_UP: return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
        case SDL_SCANCODE_KP_PERIOD: return KeyCode::KeypadPeriod;
        case SDL_SCANCODE_KP_DIVIDE: return KeyCode::KeypadDivide;
        case SDL_SCANCODE_KP_MULTIPLY: return KeyCode::KeypadMultiply;
        case SDL_SCANCODE_KP_MINUS: return KeyCode::KeypadMinus;
        case SDL_SCANCODE_KP_PLUS: return KeyCode::KeypadPlus;
        case SDL_SCANCODE_KP_ENTER: return KeyCode::KeypadEnter;
        case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
        case SDL_SCANCODE_LALT: return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT: return KeyCode::RightAlt;
        case SDL_SCANCODE_GRAVE: return KeyCode::BackQuote;
        case SDL_SCANCODE_MINUS: return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS: return KeyCode::Equals;
        case SDL_SCANCODE_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
        case SDL_SCANCODE_COMMA: return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD: return KeyCode::Period;
        case SDL_SCANCODE_SLASH: return KeyCode::Slash;
        case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
        case SDL_SCANCODE_CAPSLOCK: return KeyCode::CapsLock;
        // Keys without a KeyCode end here, and onEvent drops them.
        default: return KeyCode::None;
    }
}

// Window pixels (y down) to screen pixels (y up).
Vector3 screenPoint(Uint32 windowId, float x, float y) {
    // Starting from the screen size makes the scale 1 when the window id is not found.
    int ww = Screen::width(), wh = Screen::height();
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &ww, &wh);
    // Window units and screen pixels can differ, as on high-density displays. With an 800x600
    // window and a 1600x1200 screen, both scales are 2 and the point (100, 50) becomes (200, 1200
    // - 100) = (200, 1100). The zero check avoids dividing by an empty window size.
    float sx = ww > 0 ? static_cast<float>(Screen::width()) / ww : 1.0f;
    float sy = wh > 0 ? static_cast<float>(Screen::height()) / wh : 1.0f;
    return {x * sx, Screen::height() - y * sy, 0};
}

// SDL finger ids are large and per device; the game sees 0, 1, 2... in the order fingers land.
std::map<std::pair<SDL_TouchID, SDL_FingerID>, int>& fingerIds() {
    // One table for the whole process. An entry lives from a finger's landing until its lift.
    static std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> m;
    return m;
}
// Gives the small number of a finger, handing out a new one only when `create` is set.
int fingerId(const SDL_TouchFingerEvent& f, bool create) {
    auto& m = fingerIds();
    auto key = std::make_pair(f.touchId, f.fingerId);
    if (auto it = m.find(key); it != m.end()) return it->second;
    // A move or lift of a finger with no recorded landing. The value is -2 because -1 is
    // kMousePointerId; the caller ignores negative ids.
    if (!create) return -2;
    auto taken = [&](int x) {
        for (auto& [k, v] : m)
            if (v == x) return true;
        return false;
    };
    // Takes the lowest free number, so numbers are reused: with 0 and 1 down, lifting 0 lets the
    // next finger become 0 while the other stays 1.
    int id = 0;
    while (taken(id)) ++id;
    m[key] = id;
    return id;
}

// Open controllers by joystick instance id. The handles belong to this table and are closed when
// the device is removed.
std::map<SDL_JoystickID, SDL_GameController*>& controllers() {
    static std::map<SDL_JoystickID, SDL_GameController*> c;
    return c;
}

// Raw values run from -32768 to 32767, so the lowest one divides to slightly below -1 and needs
// the clamp. A stick pushed fully up reads -32768 in SDL, flips to just over 1 and is clamped to
// 1.
float axisValue(int axis, Sint16 raw) {
    float v = raw / 32767.0f;
    if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;  // up is positive
    return Mathf::Clamp(v, -1.0f, 1.0f);
}

// Translates one SDL event and queues the result; the game's input state changes later, in
// FrameStart. Without a current world the event is dropped.
void onEvent(const SDL_Event& e) {
    InputSystem* in = InputSystem::Of(World::current());
    if (!in) return;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // SDL keeps sending key-down events while a key is held. Dropping the repeats keeps
            // one press from counting as many.
            if (e.key.repeat) return;
            KeyCode k = keyOf(e.key.keysym.scancode);
            if (k != KeyCode::None) in->Queue({InputEvent::Key, static_cast<int>(k), 0, e.type == SDL_KEYDOWN, {}});
            return;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // fingers come as fingers
            in->Queue({InputEvent::MouseMove, 0, 0, false,
                       screenPoint(e.motion.windowID, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also makes mouse events out of touches; letting them through would report a
            // finger twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            // SDL numbers the middle button before the right one, while the game uses 0 left, 1
            // right, 2 middle. Extra buttons become -1 and are ignored.
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (b < 0) return;
            // The move is queued ahead of the button so that the press takes effect where it was
            // made, even if no motion event came first.
            in->Queue({InputEvent::MouseMove, 0, 0, false,
                       screenPoint(e.button.windowID, static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
            in->Queue({InputEvent::MouseButton, b, 0, e.type == SDL_MOUSEBUTTONDOWN, {}});
            return;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
            in->Queue({InputEvent::MouseWheel, 0, 0, false,
                       {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y), 0}});
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only a landing may create a number.
            int id = fingerId(e.tfinger, e.type == SDL_FINGERDOWN);
            if (id < 0) return;
            // SDL gives finger positions as 0..1 fractions with y down: y = 0.25 on a screen 1000
            // high becomes 750.
            Vector3 p(e.tfinger.x * Screen::width(), (1 - e.tfinger.y) * Screen::height(), 0);
            if (e.type == SDL_FINGERUP) {
                // Frees the number for the next finger; `id` already holds it for the event queued
                // below.
                fingerIds().erase(std::make_pair(e.tfinger.touchId, e.tfinger.fingerId));
                in->Queue({InputEvent::TouchUp, id, 0, false, p});
            } else {
                in->Queue({e.type == SDL_FINGERDOWN ? InputEvent::TouchDown : InputEvent::TouchMove, id, 0, true, p});
            }
            return;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // For an added device `which` is a device index, but later events carry the instance
            // id, so that id is looked up and used as the key.
            SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
            if (!gc) return;
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
            if (controllers().count(id)) return;
            controllers()[id] = gc;
            // SDL sends no sensor readings until the sensor is switched on.
            if (SDL_GameControllerHasSensor(gc, SDL_SENSOR_ACCEL))
                SDL_GameControllerSetSensorEnabled(gc, SDL_SENSOR_ACCEL, SDL_TRUE);
            in->Queue({InputEvent::PadAdded, 0, id, false, {}});
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = controllers().find(e.cdevice.which);
            // A device that was never opened here has no handle to close and no PadAdded to undo.
            if (it == controllers().end()) return;
            // Close first, since erasing the entry loses the handle. The event below takes the id
            // from `e` because `it` is no longer valid by then.
            SDL_GameControllerClose(it->second);
            controllers().erase(it);
            in->Queue({InputEvent::PadRemoved, 0, e.cdevice.which, false, {}});
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // SDL's button number is passed on unchanged, so GamepadButton must keep SDL's order,
            // from A = 0 to DpadRight = 14. The same holds for GamepadAxis below.
            in->Queue({InputEvent::PadButton, e.cbutton.button, e.cbutton.which, e.type == SDL_CONTROLLERBUTTONDOWN, {}});
            return;
        case SDL_CONTROLLERAXISMOTION:
            in->Queue({InputEvent::PadAxis, e.caxis.axis, e.caxis.which, false,
                       {axisValue(e.caxis.axis, e.caxis.value), 0, 0}});
            return;
        case SDL_CONTROLLERSENSORUPDATE:
            // A pad lying level reads about +9.81 on y, which becomes -1 after the division and
            // the sign flip, matching Input::acceleration.
            if (e.csensor.sensor != SDL_SENSOR_ACCEL) return;
            // SDL reports the reaction to gravity in m/s^2; the game wants gravity in g.
            in->Queue({InputEvent::PadSensor, 0, e.csensor.which, false,
                       {-e.csensor.data[0] / SDL_STANDARD_GRAVITY, -e.csensor.data[1] / SDL_STANDARD_GRAVITY,
                        -e.csensor.data[2] / SDL_STANDARD_GRAVITY}});
            return;
        default: return;
    }
}

void bootInput(World& w, const LaunchOptions& o) {
    // Created before the early return, so headless and screenshot runs still have an input system
    // for simulated events, without real devices feeding it.
    w.GetOrCreateSystem<InputSystem>();
    if (o.headless || !o.screenshot.empty()) return;
    // Pads already plugged in are announced by SDL as added devices, so they need no separate
    // search.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    static bool hooked = false;
    // Hooked once per process: a second handler would queue each event twice. One is enough for
    // later worlds because onEvent looks up the current world itself.
    if (!hooked) window::AddEventHandler(onEvent);
    hooked = true;
}
const BootHookRegistrar g_inputBoot(20, "input", bootInput);

}  // namespace

}  // namespace th
