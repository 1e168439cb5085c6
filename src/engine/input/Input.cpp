/*
 * Turns queued input events into per-frame state that game code polls through the static Input
 * functions. The Simulate calls and the console commands only queue events; FrameStart applies
 * them to keys, mouse, fingers, pads and script values, then builds the touch list, the axes and
 * the named buttons from the result. Virtual axes and buttons skip the queue: an axis shows at the
 * next read, a button at the next FrameStart. When several sources feed one axis the value of
 * largest magnitude wins, while a button is held if any of its sources is.
 */
#include "engine/input/Input.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/base/Log.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/loop/Console.hpp"

namespace th {

// ---------------------------------------------------------------- names

namespace {
// The macro turns each entry of TH_KEYCODES into its own spelling. KeyName indexes this table by
// enum value, so the list's order must match the values of KeyCode.
const char* const kKeyNames[] = {
#define TH_KEY_NAME(n) #n,
    TH_KEYCODES(TH_KEY_NAME)
#undef TH_KEY_NAME
};
// Indexed by GamepadButton value, and the lookups run up to Count, so order and length must follow
// the enum. The axis table below has the same tie to GamepadAxis.
const char* const kPadButtonNames[] = {"a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
                                       "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright"};
const char* const kPadAxisNames[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

// The casts to unsigned char matter: std::tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

const char* KeyName(KeyCode k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < static_cast<int>(KeyCode::Count) ? kKeyNames[i] : "None";
}

// Tries the enum spellings first, then the aliases, then a single digit, and ignores case in the
// names. The digit step counts up from Alpha0, so "7" gives Alpha0 + 7 and relies on the ten digit
// keys being consecutive. Index 0 is skipped because it stands for no key, as in Key and Apply.
KeyCode KeyFromName(std::string_view name) {
    static const std::pair<const char*, KeyCode> aliases[] = {
        {"Up", KeyCode::UpArrow},       {"Down", KeyCode::DownArrow},     {"Left", KeyCode::LeftArrow},
        {"Right", KeyCode::RightArrow}, {"Enter", KeyCode::Return},       {"Esc", KeyCode::Escape},
        {"Ctrl", KeyCode::LeftControl}, {"Shift", KeyCode::LeftShift},    {"Alt", KeyCode::LeftAlt},
        {"`", KeyCode::BackQuote},      {"Backtick", KeyCode::BackQuote},
    };
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i)
        if (equalsNoCase(name, kKeyNames[i])) return static_cast<KeyCode>(i);
    for (auto& [n, k] : aliases)
        if (equalsNoCase(name, n)) return k;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
    return KeyCode::None;
}

const char* GamepadButtonName(GamepadButton b) {
    int i = static_cast<int>(b);
    return i >= 0 && i < static_cast<int>(GamepadButton::Count) ? kPadButtonNames[i] : "";
}
const char* GamepadAxisName(GamepadAxis a) {
    int i = static_cast<int>(a);
    return i >= 0 && i < static_cast<int>(GamepadAxis::Count) ? kPadAxisNames[i] : "";
}
// On failure `out` keeps its old value, so callers must test the result first.
bool GamepadButtonFromName(std::string_view name, GamepadButton& out) {
    for (int i = 0; i < static_cast<int>(GamepadButton::Count); ++i)
        if (equalsNoCase(name, kPadButtonNames[i])) {
            out = static_cast<GamepadButton>(i);
            return true;
        }
    return false;
}
bool GamepadAxisFromName(std::string_view name, GamepadAxis& out) {
    for (int i = 0; i < static_cast<int>(GamepadAxis::Count); ++i)
        if (equalsNoCase(name, kPadAxisNames[i])) {
            out = static_cast<GamepadAxis>(i);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- state

namespace {
// Bits of the byte kept for each key and mouse button. Held lasts until the release; Down and Up
// mark the edge and are cleared at the next FrameStart.
enum : uint8_t { Held = 1, Down = 2, Up = 4 };

// Compares magnitudes but returns the signed value: 0.3 and -0.8 give -0.8. On a tie the first
// argument stays.
float largest(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// Which device control an event belongs to: a control changes at most once a
// frame, so a press and release queued together are seen on two frames.
int64_t controlOf(const InputEvent& e) {
    // The offsets keep the kinds apart; button 3 on pad -1 gives 9999903. Mouse moves share a
    // control with the buttons, so a move queued after a click waits with it and cannot shift the
    // click's position. 0 means no limit: wheel, pad axis, sensor and script events all apply in
    // the frame they are read.
    switch (e.kind) {
        case InputEvent::Key: return 1000 + e.code;
        case InputEvent::MouseMove:
        case InputEvent::MouseButton: return 1;
        case InputEvent::TouchDown:
        case InputEvent::TouchMove:
        case InputEvent::TouchUp: return 100000 + e.code;
        case InputEvent::PadButton: return 10000000 + static_cast<int64_t>(e.pad) * 100 + e.code;
        default: return 0;
    }
}
}  // namespace

InputSystem::InputSystem() : InputSystem(LoadInputBindings()) {}
InputSystem::InputSystem(InputBindings bindings) : bindings_(std::move(bindings)) {}

InputSystem* InputSystem::Of(World* w) { return w ? &w->GetOrCreateSystem<InputSystem>() : nullptr; }

void InputSystem::SetCaptured(bool keyboard, bool mouse, std::vector<KeyCode> passThrough) {
    // Stored before the release loop below, which tests against the new list, so a key that is to
    // pass through stays held. The loop runs only when capture begins, and its releases are
    // queued, so they take effect at the next FrameStart.
    passThrough_ = std::move(passThrough);
    auto passes = [&](int k) {
        return std::find(passThrough_.begin(), passThrough_.end(), static_cast<KeyCode>(k)) != passThrough_.end();
    };
    // Keys held when the console opens are let go, so the truck does not drive on.
    if (keyboard && !keyboardCaptured_)
        for (int i = 0; i < static_cast<int>(KeyCode::Count); ++i)
            if ((keys_[i] & Held) && !passes(i)) Queue({InputEvent::Key, i, 0, false, {}});
    keyboardCaptured_ = keyboard;
    mouseCaptured_ = mouse;
}

void InputSystem::FrameStart() {
    // Ends last frame's edges. This has to come before the events are applied, or the new Down and
    // Up bits would be lost.
    for (auto& k : keys_) k &= Held;
    for (auto& b : mouseButtons_) b &= Held;
    wheel_ = {};
    // A lifted finger stays in the map for one frame so that its Ended phase can be read; it goes
    // now.
    for (int id : fingerUps_) fingers_.erase(id);
    fingerUps_.clear();
    // Positions from before this frame's events, so that a delta covers all the moves of the frame
    // and not just the last one.
    std::map<int, Vector2> previous;
    for (auto& [id, t] : fingers_) {
        previous[id] = t.position;
        t.phase = TouchPhase::Stationary;
    }
    Vector2 mouseBefore = mouse_;

    // Once a control has changed, its later events are put off in order. A press, release and
    // press of one key queued together are thus seen on three successive frames, while events of
    // other controls still apply at once.
    std::set<int64_t> changed;
    std::deque<InputEvent> later;
    for (const InputEvent& e : pending_) {
        int64_t c = controlOf(e);
        if (c && changed.count(c)) {
            later.push_back(e);
            continue;
        }
        Applied a = Apply(e);
        // Only a real change uses up the control's turn. Plain mouse moves return Updated, so any
        // number of them can apply before a click in the same frame.
        if (a == Applied::Changed && c) changed.insert(c);
        // The tap gets events that had an effect, on the frame they apply, and not when they were
        // queued.
        if (a != Applied::No && tap_) tap_(e);
        NoteDevice(e, a == Applied::Changed);
    }
    // The postponed events become the queue, ahead of anything queued after this point.
    pending_ = std::move(later);

    for (auto& [id, t] : fingers_) {
        auto it = previous.find(id);
        if (it == previous.end()) continue;  // began this frame
        t.deltaPosition = t.position - it->second;
        // Apply sets only a position for a move, so Moved is worked out here. Ended is left alone
        // even if the finger lifted at a new place.
        if (t.phase == TouchPhase::Stationary && t.deltaPosition != Vector2::zero) t.phase = TouchPhase::Moved;
    }
    BuildTouchList();
    // A touch made from the mouse is not in the finger map and has no entry in `previous`, so its
    // delta comes from the mouse position saved above.
    if (touchList_.size() == 1 && touchList_[0].fingerId == kMousePointerId)
        touchList_[0].deltaPosition = mouse_ - mouseBefore;

    // Unscaled time lets the axes respond at the same rate when game time is slowed or stopped.
    // Without a current world the step is 0.
    World* w = World::current();
    UpdateAxes(w ? w->time.unscaledDeltaTime : 0.0f);
    UpdateButtons();
}

// Applies one event and tells FrameStart how it went: No when it was ignored, Updated when a value
// was taken that may change again this frame, Changed for a press or release that uses up the
// control's turn.
InputSystem::Applied InputSystem::Apply(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Key: {
            if (e.code <= 0 || e.code >= static_cast<int>(KeyCode::Count)) return Applied::No;
            uint8_t& k = keys_[e.code];
            // Capture blocks new presses only. The release test below does not look at it, so a
            // key held before the capture can still come up, including through the releases
            // SetCaptured queues.
            bool blocked = keyboardCaptured_ && std::find(passThrough_.begin(), passThrough_.end(),
                                                          static_cast<KeyCode>(e.code)) == passThrough_.end();
            // A press on a key that is already held is ignored, so keyboard repeat does not set
            // Down again.
            if (e.down && !(k & Held) && !blocked) k = Held | Down | (k & Up);
            else if (!e.down && (k & Held)) k = (k & Down) | Up;
            else return Applied::No;
            return Applied::Changed;
        }
        case InputEvent::MouseMove: mouse_ = Vector2(e.v.x, e.v.y); return Applied::Updated;
        case InputEvent::MouseWheel: wheel_ += Vector2(e.v.x, e.v.y); return Applied::Updated;
        case InputEvent::MouseButton: {
            if (e.code < 0 || e.code > 2) return Applied::No;
            uint8_t& b = mouseButtons_[e.code];
            // Same rule as for keys, but captured mouse buttons have no pass-through list.
            if (e.down && !(b & Held) && !mouseCaptured_) b = Held | Down | (b & Up);
            else if (!e.down && (b & Held)) b = (b & Down) | Up;
            else return Applied::No;
            return Applied::Changed;
        }
        case InputEvent::TouchDown:
        case InputEvent::TouchMove: {
            Vector2 p(e.v.x, e.v.y);
            auto it = fingers_.find(e.code);
            if (it != fingers_.end()) {
                it->second.position = p;  // a finger already down just moves
                return Applied::Updated;
            }
            // Only a TouchDown may start a finger; a move for an unknown id is dropped.
            if (e.kind == InputEvent::TouchMove) return Applied::No;
            Touch t;
            t.fingerId = e.code;
            t.position = p;
            t.phase = TouchPhase::Began;
            fingers_[e.code] = t;
            return Applied::Changed;
        }
        case InputEvent::TouchUp: {
            // The finger is marked and kept until the next FrameStart. A new touch with the same
            // id has to wait for that frame too, as the control has changed, and then finds the
            // old entry gone.
            auto it = fingers_.find(e.code);
            if (it == fingers_.end() || fingerUps_.count(e.code)) return Applied::No;
            it->second.position = Vector2(e.v.x, e.v.y);
            it->second.phase = TouchPhase::Ended;
            fingerUps_.insert(e.code);
            return Applied::Changed;
        }
        // Indexing alone creates the pad's entry with default values; an entry that exists is
        // kept.
        case InputEvent::PadAdded: pads_[e.pad]; return Applied::Updated;
        case InputEvent::PadRemoved: pads_.erase(e.pad); return Applied::Updated;
        case InputEvent::PadButton: {
            if (e.code < 0 || e.code >= static_cast<int>(GamepadButton::Count)) return Applied::No;
            // A pad not announced by PadAdded is created here, which is how simulated pads come to
            // exist. Comparing with the stored state drops repeats; press and release edges are
            // found later, in UpdateButtons.
            bool& held = pads_[e.pad].buttons[e.code];
            if (held == e.down) return Applied::No;
            held = e.down;
            return Applied::Changed;
        }
        case InputEvent::PadAxis:
            if (e.code < 0 || e.code >= static_cast<int>(GamepadAxis::Count)) return Applied::No;
            pads_[e.pad].axes[e.code] = Mathf::Clamp(e.v.x, -1.0f, 1.0f);
            return Applied::Updated;
        case InputEvent::PadSensor: {
            Pad& p = pads_[e.pad];
            p.hasSensor = true;
            p.accel = e.v;
            return Applied::Updated;
        }
        case InputEvent::ScriptAxis:
            // Values are stored by name and stay until the script sets them again. An axis is
            // clamped, so 2 is kept as 1.
            if (e.name.empty()) return Applied::No;
            scriptAxes_[e.name] = Mathf::Clamp(e.v.x, -1.0f, 1.0f);
            return Applied::Updated;
        case InputEvent::ScriptButton:
            if (e.name.empty()) return Applied::No;
            scriptButtons_[e.name] = e.down;
            return Applied::Updated;
        case InputEvent::UiPointer: return Applied::No;  // the event system's own
    }
    return Applied::No;
}

// Remembers the device used last. Releases do not count, so letting go of a key after picking up a
// pad does not switch back to the keyboard.
void InputSystem::NoteDevice(const InputEvent& e, bool applied) {
    switch (e.kind) {
        case InputEvent::Key:
            if (applied && e.down) lastDevice_ = InputDevice::Keyboard;
            break;
        case InputEvent::MouseButton:
        case InputEvent::TouchDown:
            // A mouse button counts as touch, in line with BuildTouchList, which turns the left
            // one into a finger.
            if (applied && (e.down || e.kind == InputEvent::TouchDown)) lastDevice_ = InputDevice::Touch;
            break;
        case InputEvent::PadButton:
            if (applied && e.down) lastDevice_ = InputDevice::Gamepad;
            break;
        case InputEvent::PadAxis:
            // Axis events return Updated and never Changed, so `applied` is of no use here; the
            // threshold keeps a stick resting slightly off centre from taking over.
            if (std::fabs(e.v.x) > 0.5f) lastDevice_ = InputDevice::Gamepad;  // a stick pushed, a trigger pulled
            break;
        default: break;
    }
}

bool InputSystem::hasTiltSensor() const {
    for (auto& [id, p] : pads_)
        if (p.hasSensor) return true;
    return false;
}

void InputSystem::BuildTouchList() {
    touchList_.clear();
    for (auto& [id, t] : fingers_) touchList_.push_back(t);
    uint8_t b = mouseButtons_[0];
    // The mouse stands in for a finger only when there is no real one. Testing Up as well as Held
    // keeps the touch for the release frame, so that its Ended phase is seen.
    if (touchList_.empty() && (b & (Held | Up))) {
        Touch t;
        t.fingerId = kMousePointerId;
        t.position = mouse_;
        t.phase = (b & Down) ? TouchPhase::Began : (b & Up) ? TouchPhase::Ended : TouchPhase::Stationary;
        touchList_.push_back(t);
    }
}

// The strongest value of one source over all pads, with no dead zone applied. A negative scale
// flips the direction: with scale -1, sticks at 0.4 and -0.9 give -0.4 and 0.9, and 0.9 is
// returned.
float InputSystem::PadValue(const GamepadSource& s) const {
    float best = 0;
    for (auto& [id, p] : pads_) {
        float v = s.isButton ? (p.buttons[static_cast<int>(s.button)] ? 1.0f : 0.0f) : p.axes[static_cast<int>(s.axis)];
        best = largest(best, v * s.scale);
    }
    return best;
}

void InputSystem::UpdateAxes(float dt) {
    auto anyHeld = [&](const std::vector<KeyCode>& ks) {
        for (KeyCode k : ks)
            if (keys_[static_cast<int>(k)] & Held) return true;
        return false;
    };
    for (const AxisBinding& a : bindings_.axes) {
        AxisState& st = axes_[a.name];
        // Keys held on both sides cancel out to 0, and the axis then falls back by gravity.
        float target = (anyHeld(a.positive) ? 1.0f : 0.0f) - (anyHeld(a.negative) ? 1.0f : 0.0f);
        st.rawKeys = target;
        if (target != 0) {
            // With snap, a reversal starts from the centre and does not first travel back: at 0.8
            // with target -1, sensitivity 3 and a step of 0.1 s, the value goes to 0 and then to
            // -0.3.
            if (a.snap && st.smoothed * target < 0) st.smoothed = 0;
            st.smoothed = Mathf::MoveTowards(st.smoothed, target, a.sensitivity * dt);
        } else {
            st.smoothed = Mathf::MoveTowards(st.smoothed, 0, a.gravity * dt);
        }
        float pad = 0;
        for (const GamepadSource& s : a.gamepad) {
            float v = PadValue(s);
            float m = std::fabs(v);
            // Rescales what lies beyond the dead zone so that the value starts from 0 at its edge
            // and still reaches 1: with dead 0.2, an input of 0.6 gives 0.4 / 0.8 = 0.5. `dead`
            // must be below 1.
            v = m < a.dead ? 0.0f : Mathf::Sign(v) * (m - a.dead) / (1 - a.dead);
            pad = largest(pad, v);
        }
        // Kept apart from the smoothed key value, so a stick acts without delay and counts for raw
        // reads too.
        st.pad = pad;
    }
}

void InputSystem::UpdateButtons() {
    // Saved for all buttons before any is recomputed; Button finds presses and releases by
    // comparing the two.
    for (auto& [n, b] : buttons_) b.prev = b.held;
    for (const ButtonBinding& bb : bindings_.buttons) {
        bool held = false;
        for (KeyCode k : bb.keys) held = held || (keys_[static_cast<int>(k)] & Held);
        // Half travel counts as pressed. The test is signed, so the scale decides which side of a
        // stick triggers the button.
        for (const GamepadSource& s : bb.gamepad) held = held || PadValue(s) > 0.5f;
        auto v = virtualButtons_.find(bb.name);
        held = held || (v != virtualButtons_.end() && v->second);
        auto sb = scriptButtons_.find(bb.name);
        held = held || (sb != scriptButtons_.end() && sb->second);
        buttons_[bb.name].held = held;
    }
    // Names without a binding work as buttons too, once a virtual control or a script has set
    // them.
    for (auto& [n, pressed] : virtualButtons_)
        if (!bindings_.FindButton(n)) buttons_[n].held = pressed;
    for (auto& [n, pressed] : scriptButtons_)
        if (!bindings_.FindButton(n)) {
            // This loop overwrites what the one above wrote, so the virtual state is merged in
            // again; otherwise a script's released button would cancel a virtual one of the same
            // name that is still pressed.
            auto v = virtualButtons_.find(n);
            buttons_[n].held = pressed || (v != virtualButtons_.end() && v->second);
        }
}

float InputSystem::Axis(std::string_view name, bool raw) {
    float v = 0;
    bool known = false;
    if (auto it = axes_.find(name); it != axes_.end()) {
        // `raw` only picks between unsmoothed and smoothed keys.
        v = largest(raw ? it->second.rawKeys : it->second.smoothed, it->second.pad);
        known = true;
    }
    if (auto it = virtualAxes_.find(name); it != virtualAxes_.end()) {
        v = largest(v, it->second);
        known = true;
    }
    if (auto it = scriptAxes_.find(name); it != scriptAxes_.end()) {
        v = largest(v, it->second);
        known = true;
    }
    // The insert succeeds once per name, so an unknown axis polled every frame logs a single
    // warning and reads as 0. A bound axis read before the first FrameStart also gives 0, but
    // without the warning.
    if (!known && !bindings_.FindAxis(name) && warned_.insert(std::string(name)).second)
        Debug::LogWarning("Input axis \"" + std::string(name) + "\" is not set up");
    return Mathf::Clamp(v, -1.0f, 1.0f);
}

// `which` is 0 for held, 1 for the frame of the press and any other value for the frame of the
// release. Key and Mouse use the same numbers, but read the edge from their bits.
bool InputSystem::Button(std::string_view name, int which) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return false;
    const ButtonState& b = it->second;
    return which == 0 ? b.held : which == 1 ? (b.held && !b.prev) : (!b.held && b.prev);
}

bool InputSystem::Key(KeyCode k, int which) const {
    int i = static_cast<int>(k);
    if (i <= 0 || i >= static_cast<int>(KeyCode::Count)) return false;
    return keys_[i] & (which == 0 ? Held : which == 1 ? Down : Up);
}

bool InputSystem::AnyKey(bool down) const {
    for (uint8_t k : keys_)
        if (k & (down ? Down : Held)) return true;
    return false;
}

bool InputSystem::Mouse(int button, int which) const {
    if (button < 0 || button > 2) return false;
    return mouseButtons_[button] & (which == 0 ? Held : which == 1 ? Down : Up);
}

// The first pad found with a sensor decides. Otherwise gravity is made up from the "Tilt" axis,
// which is looked up beforehand so that Axis does not warn in a game that has none.
Vector3 InputSystem::acceleration() {
    for (auto& [id, p] : pads_)
        if (p.hasSensor) return p.accel;
    float x = (bindings_.FindAxis("Tilt") || virtualAxes_.count("Tilt") || scriptAxes_.count("Tilt")) ? Axis("Tilt", false)
                                                                                                         : 0.0f;
    // Completes a vector of length 1 that points down: a tilt of 0.6 gives y = -0.8, and no tilt
    // gives (0, -1, 0). The max keeps the root's argument from going below 0.
    return {x, -std::sqrt(std::max(0.0f, 1 - x * x)), 0};
}

void InputSystem::SetVirtualAxis(std::string_view name, float v) {
    // Looking the name up first means a string is built only the first time it is used.
    auto it = virtualAxes_.find(name);
    if (it == virtualAxes_.end()) it = virtualAxes_.emplace(std::string(name), 0.0f).first;
    it->second = Mathf::Clamp(v, -1.0f, 1.0f);
}

void InputSystem::SetVirtualButton(std::string_view name, bool pressed) {
    auto it = virtualButtons_.find(name);
    if (it == virtualButtons_.end()) it = virtualButtons_.emplace(std::string(name), false).first;
    it->second = pressed;
}

// A script's or the test driver's axes are a device the player does not hold: they stay.
void InputSystem::ResetAxes() {
    // Clears keys, smoothing and pad alike, but the devices' own state stays: a key still held
    // raises its axis from 0 again at the next FrameStart.
    for (auto& [n, a] : axes_) a = {};
    // Set to 0 and not erased, so the names stay known to Axis and do not start to warn.
    for (auto& [n, v] : virtualAxes_) v = 0;
}

// ---------------------------------------------------------------- the static API

namespace {
// Creates the world's input system on first use and gives null when there is no world. The
// functions below then return a neutral value or do nothing, so they can be called at any time.
InputSystem* sys() { return InputSystem::Of(World::current()); }
}  // namespace

float Input::GetAxis(std::string_view name) { auto* s = sys(); return s ? s->Axis(name, false) : 0.0f; }
float Input::GetAxisRaw(std::string_view name) { auto* s = sys(); return s ? s->Axis(name, true) : 0.0f; }
bool Input::GetButton(std::string_view name) { auto* s = sys(); return s && s->Button(name, 0); }
bool Input::GetButtonDown(std::string_view name) { auto* s = sys(); return s && s->Button(name, 1); }
bool Input::GetButtonUp(std::string_view name) { auto* s = sys(); return s && s->Button(name, 2); }
bool Input::GetKey(KeyCode k) { auto* s = sys(); return s && s->Key(k, 0); }
bool Input::GetKeyDown(KeyCode k) { auto* s = sys(); return s && s->Key(k, 1); }
bool Input::GetKeyUp(KeyCode k) { auto* s = sys(); return s && s->Key(k, 2); }
bool Input::anyKey() { auto* s = sys(); return s && s->AnyKey(false); }
bool Input::anyKeyDown() { auto* s = sys(); return s && s->AnyKey(true); }
int Input::touchCount() { auto* s = sys(); return s ? static_cast<int>(s->touches().size()) : 0; }
Touch Input::GetTouch(int i) {
    auto* s = sys();
    // An index out of range gives a default Touch, so a stale index is harmless.
    if (!s || i < 0 || i >= static_cast<int>(s->touches().size())) return {};
    return s->touches()[i];
}
Vector2 Input::mousePosition() { auto* s = sys(); return s ? s->mousePosition() : Vector2(); }
Vector2 Input::mouseScrollDelta() { auto* s = sys(); return s ? s->mouseScroll() : Vector2(); }
bool Input::GetMouseButton(int b) { auto* s = sys(); return s && s->Mouse(b, 0); }
bool Input::GetMouseButtonDown(int b) { auto* s = sys(); return s && s->Mouse(b, 1); }
bool Input::GetMouseButtonUp(int b) { auto* s = sys(); return s && s->Mouse(b, 2); }
Vector3 Input::acceleration() { auto* s = sys(); return s ? s->acceleration() : Vector3(0, -1, 0); }
bool Input::gamepadConnected() { auto* s = sys(); return s && s->gamepadConnected(); }
bool Input::hasTiltSensor() { auto* s = sys(); return s && s->hasTiltSensor(); }
InputDevice Input::lastDevice() { auto* s = sys(); return s ? s->lastDevice() : InputDevice::Touch; }
void Input::SetVirtualAxis(std::string_view name, float v) { if (auto* s = sys()) s->SetVirtualAxis(name, v); }
void Input::SetVirtualButton(std::string_view name, bool p) { if (auto* s = sys()) s->SetVirtualButton(name, p); }
void Input::ResetInputAxes() { if (auto* s = sys()) s->ResetAxes(); }

void Input::SimulateKey(KeyCode k, bool down) {
    // The fields are kind, code, pad, down, vector and, for script events, a name. Queries show
    // the effect only after the next FrameStart.
    if (auto* s = sys()) s->Queue({InputEvent::Key, static_cast<int>(k), 0, down, {}});
}
void Input::SimulateMouseMove(Vector2 p) {
    if (auto* s = sys()) s->Queue({InputEvent::MouseMove, 0, 0, false, {p.x, p.y, 0}});
}
void Input::SimulateMouseButton(int b, bool down) {
    if (auto* s = sys()) s->Queue({InputEvent::MouseButton, b, 0, down, {}});
}
void Input::SimulateTouch(int id, Vector2 p, bool down) {
    auto* s = sys();
    if (!s) return;
    if (!down) {
        s->Queue({InputEvent::TouchUp, id, 0, false, {p.x, p.y, 0}});
        return;
    }
    // Down on a finger that is already down moves it.
    s->Queue({InputEvent::TouchDown, id, 0, true, {p.x, p.y, 0}});
}
void Input::SimulateGamepadButton(GamepadButton b, bool down) {
    // Simulated buttons, axes and tilt all use pad id -1 and so share one pad entry, created by
    // the first such event.
    if (auto* s = sys()) s->Queue({InputEvent::PadButton, static_cast<int>(b), -1, down, {}});
}
void Input::SimulateTiltSensor(Vector3 gravity) {
    if (auto* s = sys()) s->Queue({InputEvent::PadSensor, 0, -1, false, gravity});
}
void Input::SimulateGamepadAxis(GamepadAxis a, float v) {
    if (auto* s = sys()) s->Queue({InputEvent::PadAxis, static_cast<int>(a), -1, false, {v, 0, 0}});
}
void Input::SimulateAxis(std::string_view name, float v) {
    if (auto* s = sys()) s->Queue({InputEvent::ScriptAxis, 0, 0, false, {v, 0, 0}, std::string(name)});
}
void Input::SimulateButton(std::string_view name, bool down) {
    if (auto* s = sys()) s->Queue({InputEvent::ScriptButton, 0, 0, down, {}, std::string(name)});
}

// ---------------------------------------------------------------- console

namespace {
// The global object's constructor registers the commands during static initialization, so
// Console::Register must already work at that stage.
struct InputCommands {
    InputCommands() {
        Console::Register("key", "key NAME down|up  (a key, or a named button such as Horn)",
                          [](const std::vector<std::string>& a) {
                              // a[0] is the command itself, hence three entries for two arguments.
                              if (a.size() != 3 || (a[2] != "down" && a[2] != "up"))
                                  return ConsoleResult::Fail("usage: key NAME down|up");
                              bool down = a[2] == "down";
                              // Key names and aliases come first, so a named button spelled like a
                              // key cannot be reached by this command.
                              KeyCode k = KeyFromName(a[1]);
                              if (k != KeyCode::None) Input::SimulateKey(k, down);
                              else Input::SimulateButton(a[1], down);
                              return ConsoleResult{};
                          });
        Console::Register("axis", "axis NAME VALUE  (-1..1, held until set again)",
                          [](const std::vector<std::string>& a) {
                              char* end = nullptr;
                              float v = a.size() == 3 ? std::strtof(a[2].c_str(), &end) : 0.0f;
                              // strtof leaves `end` at the first character it could not use, so
                              // "0.5x" is refused and not read as 0.5.
                              if (a.size() != 3 || !end || *end) return ConsoleResult::Fail("usage: axis NAME VALUE");
                              Input::SimulateAxis(a[1], v);
                              return ConsoleResult{};
                          });
    }
} g_inputCommands;
}  // namespace

}  // namespace th
