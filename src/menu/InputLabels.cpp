/*
 * Turns the input names of the bindings file into text for the screen. The file is parsed on first
 * use and cached; entry() finds a name in it, keyLabels() and padLabels() turn its lists into
 * readable labels, and the InputLabels functions join those into one string. KeyHint shows such a
 * string for one input or an opposite pair, while BindingsTable builds its columns from the label
 * lists directly. Both write their text in OnEnable, so a Reload shows only when they are next
 * enabled.
 */
#include "menu/InputLabels.hpp"

#include <algorithm>
#include <map>
#include <optional>

namespace th {

namespace {
// An empty optional means the file has not been read yet; Reload returns it to that state. Being a
// function-local static, it is built on the first call.
std::optional<Value>& cache() {
    static std::optional<Value> doc;
    return doc;
}

// The reference returned is good until Reload resets the cache, so callers should fetch it anew
// rather than keep it.
const Value& bindings() {
    auto& doc = cache();
    if (!doc) {
        std::string text, error;
        // An empty object goes in before the read. If the file is missing or malformed, it stays
        // there: lookups find nothing, and the warning is logged once instead of on every label.
        doc = Value::object();
        if (!Assets::ReadText("input.json", text))
            Debug::LogWarning("InputLabels: no assets/input.json");
        else if (Value v = Value::Parse(text, &error); v.isObject())
            doc = std::move(v);
        else
            Debug::LogWarning(Str("InputLabels: assets/input.json: ", error));
    }
    return *doc;
}

// The entry of `name` and whether it is an axis.
const Value* entry(const std::string& name, bool& axis) {
    // Buttons are searched first, so a name present in both groups counts as a button. `axis` is
    // written only on a match; callers set it beforehand.
    for (const char* group : {"buttons", "axes"})
        if (const Value* g = bindings().find(group); g && g->isObject())
            if (const Value* e = g->find(name); e && e->isObject()) {
                axis = std::string(group) == "axes";
                return e;
            }
    return nullptr;
}

// A missing list or one that is not an array gives no strings, and entries of another type are
// skipped, so callers need no checks of their own.
std::vector<std::string> strings(const Value* list) {
    std::vector<std::string> out;
    if (list && list->isArray())
        for (const Value& v : list->items())
            if (v.isString()) out.push_back(v.asString());
    return out;
}

// Only keys whose name reads poorly are listed; another key shows its own name, so "W" stays "W".
std::string keyLabel(const std::string& key) {
    static const std::map<std::string, std::string> names = {
        {"Return", "Enter"},  {"Escape", "Esc"},     {"LeftArrow", "Left"},        {"RightArrow", "Right"},
        {"UpArrow", "Up"},    {"DownArrow", "Down"}, {"KeypadEnter", "Num Enter"}, {"Keypad1", "Num 1"},
        {"Keypad2", "Num 2"}, {"Keypad3", "Num 3"},  {"Keypad4", "Num 4"},         {"Keypad6", "Num 6"},
        {"Keypad7", "Num 7"}, {"Keypad8", "Num 8"},  {"Keypad9", "Num 9"}};
    auto it = names.find(key);
    return it != names.end() ? it->second : key;
}

std::string padLabel(std::string control) {
    // The leading minus marks a direction that the label does not show: "-lefty" and "lefty" both
    // read "Left stick", and padLabels() then keeps just one.
    if (!control.empty() && control[0] == '-') control.erase(0, 1);
    static const std::map<std::string, std::string> names = {{"a", "A"},
                                                             {"b", "B"},
                                                             {"x", "X"},
                                                             {"y", "Y"},
                                                             {"start", "Start"},
                                                             {"back", "Back"},
                                                             {"guide", "Guide"},
                                                             {"leftshoulder", "LB"},
                                                             {"rightshoulder", "RB"},
                                                             {"leftstick", "L3"},
                                                             {"rightstick", "R3"},
                                                             {"lefttrigger", "LT"},
                                                             {"righttrigger", "RT"},
                                                             {"leftx", "Left stick"},
                                                             {"lefty", "Left stick"},
                                                             {"rightx", "Right stick"},
                                                             {"righty", "Right stick"},
                                                             {"dpup", "D-pad Up"},
                                                             {"dpdown", "D-pad Down"},
                                                             {"dpleft", "D-pad Left"},
                                                             {"dpright", "D-pad Right"}};
    auto it = names.find(control);
    return it != names.end() ? it->second : control;
}

std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (const std::string& p : parts) {
        // Skipping empty parts avoids stray separators: "A", "" and "B" with ", " give "A, B", and
        // a lone part stands without one.
        if (p.empty()) continue;
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

// Two opposite keys: "A/D"; two of the number pad: "Num 4/6".
std::string keyPair(const std::string& negative, const std::string& positive) {
    const std::string pad = "Num ";
    // The prefix is dropped from the second key only when both carry it: "Num 4" and "Left" give
    // "Num 4/Left". With one side empty, join() leaves out the slash too.
    if (negative.rfind(pad, 0) == 0 && positive.rfind(pad, 0) == 0 && positive.size() > pad.size())
        return negative + "/" + positive.substr(pad.size());
    return join({negative, positive}, "/");
}

std::vector<std::string> keyLabels(const std::string& name) {
    bool axis = false;
    const Value* e = entry(name, axis);
    if (!e) return {};
    if (!axis) {
        std::vector<std::string> out;
        for (const std::string& k : strings(e->find("keys"))) out.push_back(keyLabel(k));
        return out;
    }
    // An axis pairs its keys by position: negative A, LeftArrow with positive D, RightArrow gives
    // "A/D" and "Left/Right". The loop runs to the longer list, and a key without a partner stands
    // alone.
    auto neg = strings(e->find("negative")), pos = strings(e->find("positive"));
    std::vector<std::string> out;
    for (size_t i = 0; i < std::max(neg.size(), pos.size()); ++i)
        out.push_back(keyPair(i < neg.size() ? keyLabel(neg[i]) : "", i < pos.size() ? keyLabel(pos[i]) : ""));
    return out;
}

std::vector<std::string> padLabels(const std::string& name) {
    bool axis = false;
    const Value* e = entry(name, axis);
    std::vector<std::string> out;
    if (!e) return out;
    for (const std::string& c : strings(e->find("gamepad"))) {
        std::string l = padLabel(c);
        // Different controls can share a label, so repeats are dropped while the file's order is
        // kept.
        if (std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    }
    return out;
}
}  // namespace

namespace InputLabels {
std::string Keys(const std::string& name) { return join(keyLabels(name), ", "); }
std::string Gamepad(const std::string& name) { return join(padLabels(name), ", "); }
std::string Short(const std::string& name) {
    // Either list may be empty, for an unknown name or a device without a binding; join() then
    // leaves out that side and the dot.
    auto k = keyLabels(name), p = padLabels(name);
    return join({k.empty() ? "" : k[0], p.empty() ? "" : p[0]}, " \xC2\xB7 ");
}
std::string Pair(const std::string& first, const std::string& second) {
    auto k1 = keyLabels(first), k2 = keyLabels(second), p1 = padLabels(first), p2 = padLabels(second);
    std::string keys = join({k1.empty() ? "" : k1[0], k2.empty() ? "" : k2[0]}, "/");
    std::string a = p1.empty() ? "" : p1[0], b = p2.empty() ? "" : p2[0];
    // "D-pad Left" and "D-pad Right" share the name of the control they are on.
    size_t space = a.find(' ');
    // For "D-pad Left" and "D-pad Right" the space is at 5, the first 6 characters match, and
    // "D-pad" remains. Labels without a space, such as "LB" and "RB", become "LB/RB".
    std::string pads = space != std::string::npos && b.compare(0, space + 1, a, 0, space + 1) == 0
                           ? a.substr(0, space)
                           : join({a, b}, "/");
    return join({keys, pads}, " \xC2\xB7 ");
}
void Reload() { cache().reset(); }
}  // namespace InputLabels

void KeyHint::OnEnable() {
    if (Text* t = text ? text.get() : GetComponent<Text>())
        t->text = opposite.empty() ? InputLabels::Short(binding) : InputLabels::Pair(binding, opposite);
}

void BindingsTable::OnEnable() {
    std::vector<std::string> a, k, g;
    // Adds a label only if the list lacks it, so the first appearance sets the order.
    auto add = [](std::vector<std::string>& list, const std::string& l) {
        if (std::find(list.begin(), list.end(), l) == list.end()) list.push_back(l);
    };
    for (const BindingRow& row : rows) {
        // One line each, naming every key: the first key of each input, then the others.
        std::vector<std::string> ks, gs;
        size_t most = 0;
        std::vector<std::vector<std::string>> perInput;
        for (const std::string& in : row.inputs) {
            perInput.push_back(keyLabels(in));
            most = std::max(most, perInput.back().size());
            for (const std::string& l : padLabels(in)) add(gs, l);
        }
        // Takes the labels round by round: inputs with W, Up and S, Down give "W, S, Up, Down".
        // Inputs with fewer keys drop out of the later rounds.
        for (size_t i = 0; i < most; ++i)
            for (auto& labels : perInput)
                if (i < labels.size()) add(ks, labels[i]);
        // The four ways of the d-pad read as one.
        if (std::count_if(gs.begin(), gs.end(), [](const std::string& l) { return l.rfind("D-pad ", 0) == 0; }) > 1) {
            // Only two or more directions are merged, so a single "D-pad Up" keeps its direction.
            // The merged name takes the place of the first one: "D-pad Up", "A", "D-pad Down" give
            // "D-pad, A".
            std::vector<std::string> merged;
            for (const std::string& l : gs) add(merged, l.rfind("D-pad ", 0) == 0 ? std::string("D-pad") : l);
            gs = merged;
        }
        // Each row adds exactly one entry to all three columns, with "-" where a device has no
        // input, so the lines stay level with each other.
        a.push_back(row.label);
        k.push_back(ks.empty() ? "-" : join(ks, ", "));
        g.push_back(gs.empty() ? "-" : join(gs, ", "));
    }
    // The line break goes before every entry but the first, so no blank line trails.
    auto lines = [](const std::vector<std::string>& col) {
        std::string out;
        for (size_t i = 0; i < col.size(); ++i) out += (i ? "\n" : "") + col[i];
        return out;
    };
    if (Text* t = actions.get()) t->text = lines(a);
    if (Text* t = keys.get()) t->text = lines(k);
    if (Text* t = gamepad.get()) t->text = lines(g);
}

TH_REGISTER(KeyHint)
TH_REGISTER(BindingsTable)

}  // namespace th
