/*
 * Turns the JSON table of named axes and buttons into binding lists and finds entries in them by
 * name. Loading goes from asset text to a parsed Value to ParseInputBindings, which hands each
 * setting to a small reader. The readers share one convention: an absent setting succeeds and
 * leaves the default alone, while a bad one writes the reason to `error` and returns false. The
 * first bad setting ends the parse, and the loader then falls back to empty tables.
 */
#include "engine/input/internal/InputBindings.hpp"

#include "engine/base/Log.hpp"
#include "engine/scene/Asset.hpp"

namespace th {

// Exact, case-sensitive match, first entry wins. The pointer refers into `axes`, so it dies when
// that vector grows or is replaced.
const AxisBinding* InputBindings::FindAxis(std::string_view name) const {
    for (auto& a : axes)
        if (a.name == name) return &a;
    return nullptr;
}
const ButtonBinding* InputBindings::FindButton(std::string_view name) const {
    for (auto& b : buttons)
        if (b.name == name) return &b;
    return nullptr;
}

namespace {

// Appends to `out`, so keys read before a bad one stay there when this returns false.
bool readKeys(const Value* v, std::vector<KeyCode>& out, const std::string& where, std::string& error) {
    if (!v) return true;
    if (!v->isArray()) {
        error = where + ": expected a list of key names";
        return false;
    }
    for (auto& k : v->items()) {
        // None doubles as the failure mark, so a non-string and an unknown name share the error
        // path below.
        KeyCode code = k.isString() ? KeyFromName(k.asString()) : KeyCode::None;
        if (code == KeyCode::None) {
            error = where + ": unknown key " + (k.isString() ? "\"" + k.asString() + "\"" : k.Dump());
            return false;
        }
        out.push_back(code);
    }
    return true;
}

bool readGamepad(const Value* v, std::vector<GamepadSource>& out, const std::string& where, std::string& error) {
    if (!v) return true;
    if (!v->isArray()) {
        error = where + ": expected a list of gamepad names";
        return false;
    }
    for (auto& item : v->items()) {
        if (!item.isString() || item.asString().empty()) {
            error = where + ": expected a gamepad name, got " + item.Dump();
            return false;
        }
        std::string_view n = item.asString();
        GamepadSource s;
        // One leading minus is stripped before the lookup: "-lefty" gives scale -1 and is looked
        // up as "lefty".
        if (n[0] == '-') {
            s.scale = -1;
            n.remove_prefix(1);
        }
        // Axis names are tried first. The field that does not apply keeps its default, so readers
        // must check isButton before using either.
        if (GamepadAxisFromName(n, s.axis)) {
            s.isButton = false;
        } else if (GamepadButtonFromName(n, s.button)) {
            s.isButton = true;
        } else {
            error = where + ": unknown gamepad input \"" + item.asString() + "\"";
            return false;
        }
        out.push_back(s);
    }
    return true;
}

// Checks the type but not the range; `out` keeps the binding's default when the key is absent.
bool readNumber(const Value& obj, const char* key, float& out, const std::string& where, std::string& error) {
    const Value* v = obj.find(key);
    if (!v) return true;
    if (!v->isNumber()) {
        error = where + "." + key + ": expected a number";
        return false;
    }
    out = static_cast<float>(v->asNumber());
    return true;
}

// Makes a misspelt setting an error instead of a silent default. A new setting must therefore be
// added to the caller's list as well as read there.
bool checkKnown(const Value& obj, std::initializer_list<const char*> known, const std::string& where,
                std::string& error) {
    for (auto& m : obj.members()) {
        bool ok = false;
        for (const char* k : known) ok = ok || m.key == k;
        if (!ok) {
            error = where + ": unknown setting \"" + m.key + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseInputBindings(const Value& doc, InputBindings& out, std::string& error) {
    // Old contents go even if parsing fails. A later failure leaves the entries parsed so far in
    // `out`, so callers must discard it on false.
    out = {};
    if (!doc.isObject()) {
        error = "expected an object with \"axes\" and \"buttons\"";
        return false;
    }
    if (!checkKnown(doc, {"axes", "buttons"}, "input bindings", error)) return false;
    if (const Value* axes = doc.find("axes")) {
        if (!axes->isObject()) {
            error = "axes: expected an object of named axes";
            return false;
        }
        for (auto& m : axes->members()) {
            std::string where = "axis \"" + m.key + "\"";
            if (!m.value.isObject()) {
                error = where + ": expected an object";
                return false;
            }
            AxisBinding a;
            a.name = m.key;
            // The || chain stops at the first reader that fails, so `error` keeps that reader's
            // reason.
            if (!checkKnown(m.value, {"positive", "negative", "gamepad", "dead", "sensitivity", "gravity", "snap"},
                            where, error) ||
                !readKeys(m.value.find("positive"), a.positive, where + ".positive", error) ||
                !readKeys(m.value.find("negative"), a.negative, where + ".negative", error) ||
                !readGamepad(m.value.find("gamepad"), a.gamepad, where + ".gamepad", error) ||
                !readNumber(m.value, "dead", a.dead, where, error) ||
                !readNumber(m.value, "sensitivity", a.sensitivity, where, error) ||
                !readNumber(m.value, "gravity", a.gravity, where, error))
                return false;
            if (const Value* s = m.value.find("snap")) {
                if (!s->isBool()) {
                    error = where + ".snap: expected true or false";
                    return false;
                }
                a.snap = s->asBool();
            }
            // 0 is allowed but 1 is not: a dead zone of 1 would cover the full travel of a stick.
            if (a.dead < 0 || a.dead >= 1) {
                error = where + ".dead: must lie in 0..1";
                return false;
            }
            // Added once its checks have passed, so the list holds no half-read axis.
            out.axes.push_back(std::move(a));
        }
    }
    if (const Value* buttons = doc.find("buttons")) {
        if (!buttons->isObject()) {
            error = "buttons: expected an object of named buttons";
            return false;
        }
        for (auto& m : buttons->members()) {
            std::string where = "button \"" + m.key + "\"";
            if (!m.value.isObject()) {
                error = where + ": expected an object";
                return false;
            }
            ButtonBinding b;
            b.name = m.key;
            if (!checkKnown(m.value, {"keys", "gamepad"}, where, error) ||
                !readKeys(m.value.find("keys"), b.keys, where + ".keys", error) ||
                !readGamepad(m.value.find("gamepad"), b.gamepad, where + ".gamepad", error))
                return false;
            out.buttons.push_back(std::move(b));
        }
    }
    return true;
}

InputBindings LoadInputBindings(const std::string& assetPath) {
    InputBindings b;
    std::string text, error;
    if (!Assets::ReadText(assetPath, text)) {
        Debug::LogError("Input: cannot read assets/" + assetPath + "; no keys or gamepad are bound");
        return b;
    }
    Value doc = Value::Parse(text, &error);
    // A syntax error skips ParseInputBindings, so the parser's own message is the one logged.
    if (!error.empty() || !ParseInputBindings(doc, b, error)) {
        Debug::LogError("Input: assets/" + assetPath + ": " + error + "; no keys or gamepad are bound");
        // Drops what was read before the error: two good axes followed by a bad button give no
        // bindings at all, not just the axes.
        b = {};
    }
    return b;
}

}  // namespace th
