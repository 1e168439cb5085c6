#pragma once
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

// How the named axes and buttons of assets/input.json read on screen:
// "Enter", "Esc", "W/S, Up/Down" for keys; "A", "LB", "Left stick" for a
// gamepad. An axis reads as its negative key, then its positive one.
namespace InputLabels {
// Every key of a button or axis, joined; empty when the name is unknown.
std::string Keys(const std::string& name);
// Every gamepad control of it, joined; empty when it has none.
std::string Gamepad(const std::string& name);
// The first key and the first gamepad control: "Enter · A", "Esc · B", "U".
std::string Short(const std::string& name);
// Two opposite buttons together: "Left/Right · D-pad".
std::string Pair(const std::string& first, const std::string& second);
// Forgets the file read (tests that write their own).
void Reload();
}  // namespace InputLabels

// A small label naming the key and gamepad button of `binding` (and of its
// opposite, when it has one), filled from assets/input.json when shown, so
// it never goes stale.
class KeyHint : public MonoBehaviour {
    TH_COMPONENT(KeyHint, MonoBehaviour)
    Ref<Text> text;  // this object's own text when unset
    std::string binding;
    std::string opposite;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("text", text);
        v.field("binding", binding);
        v.field("opposite", opposite);
    }

    void OnEnable() override;
};

// One line of the controls list: what it does and the inputs that do it.
struct BindingRow {
    TH_RECORD(BindingRow)
    std::string label;
    std::vector<std::string> inputs;  // axis or button names

    template <class V>
    void Reflect(V& v) {
        v.field("label", label);
        v.field("inputs", inputs);
    }
};

// The controls list of the settings screen: three columns of lines (what,
// keyboard, gamepad) written from assets/input.json.
class BindingsTable : public MonoBehaviour {
    TH_COMPONENT(BindingsTable, MonoBehaviour)
    std::vector<BindingRow> rows;
    Ref<Text> actions, keys, gamepad;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("rows", rows);
        v.field("actions", actions);
        v.field("keys", keys);
        v.field("gamepad", gamepad);
    }

    void OnEnable() override;
};

}  // namespace th
