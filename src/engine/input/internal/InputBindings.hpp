#pragma once
// Platform-internal: the table of named axes and buttons (assets/input.json).
#include <string>
#include <vector>

#include "engine/input/Input.hpp"
#include "engine/scene/Value.hpp"

namespace th {

// One gamepad source of an axis or a button: a stick or trigger, or a button
// that reads as 1 while held. `scale` -1 inverts it.
struct GamepadSource {
    bool isButton = false;
    GamepadAxis axis = GamepadAxis::LeftX;
    GamepadButton button = GamepadButton::A;
    float scale = 1;
};

struct AxisBinding {
    std::string name;
    std::vector<KeyCode> positive, negative;
    std::vector<GamepadSource> gamepad;
    float dead = 0.19f;        // gamepad dead zone
    float sensitivity = 3;     // units per second keys move the value towards +-1
    float gravity = 3;         // units per second the value falls back to 0
    bool snap = true;          // jump to 0 first when the opposite key is pressed
};

struct ButtonBinding {
    std::string name;
    std::vector<KeyCode> keys;
    std::vector<GamepadSource> gamepad;  // an axis source counts as held beyond 0.5
};

struct InputBindings {
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;
    const AxisBinding* FindAxis(std::string_view name) const;
    const ButtonBinding* FindButton(std::string_view name) const;
};

// {"axes": {"Horizontal": {"negative": ["A"], "positive": ["D"], "gamepad": ["leftx"]}, ...},
//  "buttons": {"Horn": {"keys": ["H"], "gamepad": ["leftstick"]}, ...}}
// A "-" before a gamepad name inverts it. False, with the reason, on bad data.
bool ParseInputBindings(const Value& doc, InputBindings& out, std::string& error);
// assets/input.json; logs the reason and returns empty bindings when it is missing or bad.
InputBindings LoadInputBindings(const std::string& assetPath = "input.json");

}  // namespace th
