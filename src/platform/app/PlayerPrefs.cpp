/*
 * Holds the settings in memory as three maps, one per value type, and copies them to and from a
 * JSON file. Every access goes through prefs(), which loads the file the first time. The setters
 * keep a key in one map only, and the getters look only in the map of their own type. Changes
 * reach the disk when Save runs.
 */
#include "platform/app/PlayerPrefs.hpp"

#include <map>

#include "platform/app/Application.hpp"
#include "platform/app/Log.hpp"
#include "platform/scene/Value.hpp"

namespace th {

namespace {
struct Prefs {
    bool loaded = false;
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> strings;
};
Prefs& prefs() {
    static Prefs p;
    if (!p.loaded) {
        // Set before reading, so a file that cannot be read is tried once and simply means empty
        // settings, without the warning below.
        p.loaded = true;
        std::string text;
        if (!ReadWholeFile(PlayerPrefs::filePath(), text)) return p;
        std::string err;
        Value v = Value::Parse(text, &err);
        bool ok = v.isObject();
        // An absent section is accepted, but one that is not an object marks the whole file as
        // damaged.
        auto section = [&](const char* name, auto&& take) {
            const Value* s = v.find(name);
            if (!s) return;
            if (!s->isObject()) {
                ok = false;
                return;
            }
            for (auto& m : s->members()) take(m.key, m.value);
        };
        if (ok) {
            section("ints", [&](const std::string& k, const Value& x) {
                // The cast drops any fraction: 2.7 in the file becomes 2.
                if (x.isNumber()) p.ints[k] = static_cast<int>(x.asNumber());
                else ok = false;
            });
            section("floats", [&](const std::string& k, const Value& x) {
                if (x.isNumber()) p.floats[k] = static_cast<float>(x.asNumber());
                else ok = false;
            });
            section("strings", [&](const std::string& k, const Value& x) {
                if (x.isString()) p.strings[k] = x.asString();
                else ok = false;
            });
        }
        // One bad entry discards all three maps, so settings are never half loaded. The file
        // itself stays as it is until the next Save replaces it.
        if (!ok) {
            p.ints.clear();
            p.floats.clear();
            p.strings.clear();
            Debug::LogWarning("Settings file " + PlayerPrefs::filePath() + " is damaged; starting from empty settings");
        }
    }
    return p;
}
}  // namespace

std::string PlayerPrefs::filePath() { return Application::configPath() + "/prefs.json"; }

bool PlayerPrefs::HasKey(const std::string& key) {
    auto& p = prefs();
    return p.ints.count(key) || p.floats.count(key) || p.strings.count(key);
}
// A key stored as a float or string counts as missing here and gives the default; nothing is
// converted.
int PlayerPrefs::GetInt(const std::string& key, int d) {
    auto& p = prefs();
    auto it = p.ints.find(key);
    return it == p.ints.end() ? d : it->second;
}
// Setting a key changes its type: after SetFloat("x", 0.5) and SetInt("x", 1) only the int 1
// remains.
void PlayerPrefs::SetInt(const std::string& key, int value) {
    auto& p = prefs();
    p.floats.erase(key);
    p.strings.erase(key);
    p.ints[key] = value;
}
float PlayerPrefs::GetFloat(const std::string& key, float d) {
    auto& p = prefs();
    auto it = p.floats.find(key);
    return it == p.floats.end() ? d : it->second;
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    auto& p = prefs();
    p.ints.erase(key);
    p.strings.erase(key);
    p.floats[key] = value;
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& d) {
    auto& p = prefs();
    auto it = p.strings.find(key);
    return it == p.strings.end() ? d : it->second;
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    auto& p = prefs();
    p.ints.erase(key);
    p.floats.erase(key);
    p.strings[key] = value;
}
void PlayerPrefs::DeleteKey(const std::string& key) {
    auto& p = prefs();
    p.ints.erase(key);
    p.floats.erase(key);
    p.strings.erase(key);
}
// The loaded flag stays set, so the old values are not read back from the file, which keeps them
// until Save.
void PlayerPrefs::DeleteAll() {
    auto& p = prefs();
    p.ints.clear();
    p.floats.clear();
    p.strings.clear();
}
// Writes the whole file anew from the maps, so anything else it contained is dropped. On failure
// the values stay in memory and a later Save can try again.
void PlayerPrefs::Save() {
    auto& p = prefs();
    Value v = Value::object();
    Value ints = Value::object(), floats = Value::object(), strings = Value::object();
    for (auto& [k, x] : p.ints) ints[k] = x;
    for (auto& [k, x] : p.floats) floats[k] = x;
    for (auto& [k, x] : p.strings) strings[k] = x;
    v["ints"] = std::move(ints);
    v["floats"] = std::move(floats);
    v["strings"] = std::move(strings);
    std::string err;
    if (!WriteFileAtomically(filePath(), v.Dump(2) + "\n", &err)) Debug::LogError("Could not save settings: " + err);
}
// Unsaved changes are lost, since the fresh Prefs has its loaded flag off and empty maps.
void PlayerPrefs::Reload() { prefs() = Prefs{}; }

}  // namespace th
