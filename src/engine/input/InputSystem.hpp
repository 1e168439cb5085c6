#pragma once
// Platform-internal: the input state of one world. Devices (SDL events, or
// simulated ones) queue events; FrameStart applies them, so every component
// of a frame sees the same keys, touches and axes.
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input/Input.hpp"
#include "engine/input/internal/InputBindings.hpp"
#include "engine/loop/World.hpp"

namespace th {

struct InputEvent {
    enum Kind { Key, MouseMove, MouseButton, MouseWheel, TouchDown, TouchMove, TouchUp, PadButton, PadAxis, PadSensor,
                PadAdded, PadRemoved, ScriptAxis, ScriptButton,
                UiPointer };  // a press made on the interface directly: v.z is its action (down, move, up)
    Kind kind = Key;
    int code = 0;  // key, mouse button, finger id, gamepad button or axis
    int pad = 0;   // gamepad instance
    bool down = false;
    Vector3 v;     // position, wheel, axis value (x), sensor reading
    std::string name;  // the named axis or button of a scripted event
};

class InputSystem : public EngineSystem {
public:
    InputSystem();  // with the bindings of assets/input.json
    explicit InputSystem(InputBindings bindings);
    static InputSystem* Of(World* w);  // the world's input, made on first use; null without a world

    void FrameStart() override;
    int Order() const override { return -50; }  // after scripts queue their keys, before everything else

    void Queue(const InputEvent& e) {
        if (!muted_) pending_.push_back(e);
    }
    // Sees every event as it takes effect (a recording); events a captured
    // keyboard or mouse swallowed are not shown.
    void SetTap(std::function<void(const InputEvent&)> tap) { tap_ = std::move(tap); }
    // Shows the tap input that reached the game another way (presses on the interface).
    void Note(const InputEvent& e) {
        if (tap_) tap_(e);
    }
    // While muted the devices' events are dropped: a replay feeds the input through Inject.
    void SetMuted(bool muted) { muted_ = muted; }
    void Inject(const InputEvent& e) { pending_.push_back(e); }
    void SetBindings(InputBindings b) { bindings_ = std::move(b); }
    const InputBindings& bindings() const { return bindings_; }
    // The debug console takes the keyboard, the overlay's windows the mouse:
    // presses then go to them and not to the game, except the keys in `passThrough`.
    void SetCaptured(bool keyboard, bool mouse, std::vector<KeyCode> passThrough = {});

    float Axis(std::string_view name, bool raw);
    bool Button(std::string_view name, int which) const;  // 0 held, 1 down, 2 up
    bool Key(KeyCode k, int which) const;
    bool AnyKey(bool down) const;
    bool Mouse(int button, int which) const;
    Vector2 mousePosition() const { return mouse_; }
    Vector2 mouseScroll() const { return wheel_; }
    const std::vector<Touch>& touches() const { return touchList_; }
    Vector3 acceleration();
    bool gamepadConnected() const { return !pads_.empty(); }
    bool hasTiltSensor() const;
    InputDevice lastDevice() const { return lastDevice_; }
    // Real fingers down now (the mouse excluded), for the event system.
    const std::map<int, Touch>& fingers() const { return fingers_; }

    void SetVirtualAxis(std::string_view name, float v);
    void SetVirtualButton(std::string_view name, bool pressed);
    void ResetAxes();

private:
    struct Pad {
        std::array<bool, static_cast<int>(GamepadButton::Count)> buttons{};
        std::array<float, static_cast<int>(GamepadAxis::Count)> axes{};
        bool hasSensor = false;
        Vector3 accel;
    };
    struct AxisState {
        float smoothed = 0;
        float rawKeys = 0;
        float pad = 0;
    };
    struct ButtonState {
        bool held = false, prev = false;
    };
    enum class Applied { No, Changed, Updated };  // swallowed; a control changed; a value moved
    Applied Apply(const InputEvent& e);
    void NoteDevice(const InputEvent& e, bool changed);
    float PadValue(const GamepadSource& s) const;
    void UpdateAxes(float dt);
    void UpdateButtons();
    void BuildTouchList();

    InputBindings bindings_;
    std::deque<InputEvent> pending_;
    std::array<uint8_t, static_cast<int>(KeyCode::Count)> keys_{};  // bit 0 held, 1 down, 2 up
    std::array<uint8_t, 3> mouseButtons_{};
    Vector2 mouse_, wheel_;
    std::map<int, Touch> fingers_;
    std::set<int> fingerUps_;
    std::vector<Touch> touchList_;
    std::map<int, Pad> pads_;
    std::map<std::string, AxisState, std::less<>> axes_;
    std::map<std::string, ButtonState, std::less<>> buttons_;
    std::map<std::string, float, std::less<>> virtualAxes_;
    std::map<std::string, bool, std::less<>> virtualButtons_;
    // Set by scripts and the test driver through queued events, as a device would.
    std::map<std::string, float, std::less<>> scriptAxes_;
    std::map<std::string, bool, std::less<>> scriptButtons_;
    std::function<void(const InputEvent&)> tap_;
    bool muted_ = false;
    std::set<std::string, std::less<>> warned_;
    bool keyboardCaptured_ = false, mouseCaptured_ = false;
    InputDevice lastDevice_ = InputDevice::Touch;
    std::vector<KeyCode> passThrough_;
};

}  // namespace th
