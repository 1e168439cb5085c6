/*
 * Holds settings in memory as three maps by kind, loads them from a JSON file on first use and
 * hands snapshots to SaveStore for writing. Nearly every access goes through prefs(), which
 * triggers that one load; read() completes a commit cut short, parses the file and, where it is
 * damaged, fills gaps from the backup and records what happened. Changes stay in memory until Save
 * or SaveWith is called. The maps have no lock, so the writer thread is given finished text and
 * never the maps themselves.
 */
#include "engine/app/PlayerPrefs.hpp"

#include <algorithm>
#include <climits>
#include <map>

#include "engine/app/Application.hpp"
#include "engine/base/Log.hpp"
#include "engine/scene/Value.hpp"

namespace th {

namespace {
constexpr size_t kMaxSettingsBytes = 1u << 20;

struct Values {
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> strings;
    bool has(const std::string& k) const { return ints.count(k) || floats.count(k) || strings.count(k); }
    void erase(const std::string& k) {
        ints.erase(k);
        floats.erase(k);
        strings.erase(k);
    }
    // Copies key `k` from `from`; false when it has none.
    bool take(const Values& from, const std::string& k) {
        // Looks through ints, then floats, then strings, and copies only the first match, so a key
        // is never taken as two kinds.
        if (auto i = from.ints.find(k); i != from.ints.end()) ints[k] = i->second;
        else if (auto f = from.floats.find(k); f != from.floats.end()) floats[k] = f->second;
        else if (auto s = from.strings.find(k); s != from.strings.end()) strings[k] = s->second;
        else return false;
        return true;
    }
    // A key stored under two kinds is listed twice; read() copes because its has() check skips the
    // second.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (auto& [k, v] : ints) out.push_back(k);
        for (auto& [k, v] : floats) out.push_back(k);
        for (auto& [k, v] : strings) out.push_back(k);
        return out;
    }
};

struct Prefs {
    bool loaded = false;
    Values values;
    PrefsDamage damage;
};

// Converting a double outside int's range is undefined, so the ends are cut off first: 3e9 becomes
// 2147483647, while 2.9 is truncated to 2.
int clampToInt(double d) {
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(d);
}

// Reads the file's text into `out`. Keys of the wrong kind go to `bad`; false
// when the text as a whole is not a settings file (then `why` says why).
bool parse(const std::string& text, Values& out, std::vector<std::string>& bad, std::string& why) {
    Value v = Value::Parse(text, &why);
    if (!v.isObject()) {
        if (why.empty()) why = "it is not a JSON object";
        return false;
    }
    // Stays true while the sections found are objects. An absent section is no damage, and after a
    // bad one the others are still read, so their values survive.
    bool whole = true;
    auto section = [&](const char* name, auto&& take) {
        const Value* s = v.find(name);
        if (!s) return;
        if (!s->isObject()) {
            why = std::string("its \"") + name + "\" is not an object";
            whole = false;
            return;
        }
        for (auto& m : s->members())
            if (!take(m.key, m.value)) bad.push_back(m.key);
    };
    section("ints", [&](const std::string& k, const Value& x) {
        if (x.isNumber()) out.ints[k] = clampToInt(x.asNumber());
        return x.isNumber();
    });
    section("floats", [&](const std::string& k, const Value& x) {
        if (x.isNumber()) out.floats[k] = static_cast<float>(x.asNumber());
        return x.isNumber();
    });
    section("strings", [&](const std::string& k, const Value& x) {
        if (x.isString()) out.strings[k] = x.asString();
        return x.isString();
    });
    if (whole && !bad.empty()) why = "\"" + bad.front() + "\" holds a value of the wrong kind";
    // A key can be good in one section and of the wrong kind in another. Erasing it from every map
    // leaves it absent, so the backup decides its value or it is reported lost.
    for (auto& k : bad) out.erase(k);
    return whole;
}

std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
}

// The file as it was left, mended from the last good copy where it is damaged.
void read(Prefs& p) {
    // Must come before the read: it finishes a commit the last run left half done, which may still
    // have to replace this very file.
    SaveStore::Open(PlayerPrefs::journalPath(), {PlayerPrefs::filePath(), PlayerPrefs::backupPath()});
    StoredFile file = SaveStore::Read(PlayerPrefs::filePath(), kMaxSettingsBytes);
    // No file means a first start, not damage: the values stay empty and the backup is not
    // consulted.
    if (file.missing()) return;
    std::vector<std::string> bad;
    std::string why = file.error;
    bool whole = file.read() && parse(file.data, p.values, bad, why);
    if (whole && bad.empty()) return;

    PrefsDamage& d = p.damage;
    d.damaged = true;
    d.unreadable = !whole;
    d.why = why;
    // The damaged file is set aside before a later save can replace it. Its text has already been
    // parsed, and the mended values exist only in memory until that save.
    d.keptAs = KeepDamagedFile(PlayerPrefs::filePath());
    Values good;
    std::vector<std::string> ignored;
    std::string unused;
    StoredFile copy = SaveStore::Read(PlayerPrefs::backupPath(), kMaxSettingsBytes);
    bool haveCopy = copy.read() && parse(copy.data, good, ignored, unused);
    if (!whole) {
        // Which keys the file held is unknown: whatever the copy has and the file did not give.
        for (auto& k : good.keys())
            if (!p.values.has(k) && p.values.take(good, k)) d.restored.push_back(k);
    } else {
        // Here the file's bad keys are known, so each goes to exactly one list: restored if the
        // backup is whole and has it, otherwise lost.
        for (auto& k : bad) (haveCopy && p.values.take(good, k) ? d.restored : d.lost).push_back(k);
    }
    std::string line = "Settings file " + PlayerPrefs::filePath() + " is damaged (" + why + ")";
    if (!d.keptAs.empty()) line += "; it is kept as " + d.keptAs;
    if (!d.restored.empty()) line += "; restored from the last good copy: " + join(d.restored);
    if (!d.lost.empty()) line += "; lost: " + join(d.lost);
    if (d.unreadable && !haveCopy) line += "; there is no good copy to restore it from";
    Debug::LogWarning(line);
}

Prefs& stored() {
    static Prefs p;
    return p;
}
Prefs& prefs() {
    Prefs& p = stored();
    if (!p.loaded) {
        // Set before reading, so a missing or damaged file is not read again, and its damage not
        // logged again, until Reload.
        p.loaded = true;
        read(p);
    }
    return p;
}

std::string text(const Values& v) {
    Value root = Value::object();
    Value ints = Value::object(), floats = Value::object(), strings = Value::object();
    for (auto& [k, x] : v.ints) ints[k] = x;
    for (auto& [k, x] : v.floats) floats[k] = x;
    for (auto& [k, x] : v.strings) strings[k] = x;
    root["ints"] = std::move(ints);
    root["floats"] = std::move(floats);
    root["strings"] = std::move(strings);
    return root.Dump(2) + "\n";
}
}  // namespace

std::string PlayerPrefs::filePath() { return Application::configPath() + "/prefs.json"; }
std::string PlayerPrefs::backupPath() { return filePath() + ".backup"; }
std::string PlayerPrefs::journalPath() { return Application::configPath() + "/commit.journal"; }

bool PlayerPrefs::HasKey(const std::string& key) { return prefs().values.has(key); }
// Looks only among the ints: a key stored as a float or string gives the default, with no
// conversion.
int PlayerPrefs::GetInt(const std::string& key, int d) {
    auto& m = prefs().values.ints;
    auto it = m.find(key);
    return it == m.end() ? d : it->second;
}
void PlayerPrefs::SetInt(const std::string& key, int value) {
    auto& v = prefs().values;
    // Erasing every kind first keeps a key under one kind. After SetInt("x", 1) and SetString("x",
    // "a"), GetInt("x", 7) gives 7.
    v.erase(key);
    v.ints[key] = value;
}
float PlayerPrefs::GetFloat(const std::string& key, float d) {
    auto& m = prefs().values.floats;
    auto it = m.find(key);
    return it == m.end() ? d : it->second;
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    auto& v = prefs().values;
    v.erase(key);
    v.floats[key] = value;
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& d) {
    auto& m = prefs().values.strings;
    auto it = m.find(key);
    return it == m.end() ? d : it->second;
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    auto& v = prefs().values;
    v.erase(key);
    v.strings[key] = value;
}
void PlayerPrefs::DeleteKey(const std::string& key) { prefs().values.erase(key); }
void PlayerPrefs::DeleteAll() { prefs().values = Values{}; }

void PlayerPrefs::Save() {
    SaveWith({}, "settings", [](const CommitResult& r) {
        // Told once; a failure in another folder of the same commit is its file's to tell.
        static bool failing = false;
        // The commit may carry files from other folders, so the error text is searched for the
        // config path to tell whose failure it is.
        bool ours = r.error.find(Application::configPath()) != std::string::npos;
        if (!r.ok && ours && !failing) Debug::LogError("Could not save settings: " + r.error);
        // Cleared by a success, so a new run of failures is logged again: fail, fail, success,
        // fail logs the first and the last.
        failing = !r.ok && ours;
    });
}

void PlayerPrefs::SaveWith(std::vector<SaveStore::File> files, const std::string& tag, SaveStore::Done done) {
    // The text is made now and copied into both closures, because the writer may call them later
    // on its own thread. Settings changed after this call wait for the next save.
    std::string t = text(prefs().values);
    files.push_back({filePath(), [t] { return t; }});
    files.push_back({backupPath(), [t] { return t; }});
    SaveStore::Write(journalPath(), std::move(files), tag, std::move(done));
}

// Unsaved changes and the damage record are dropped. Text already handed to SaveWith is not:
// SaveStore::Read returns queued content before looking at the disk.
void PlayerPrefs::Reload() { stored() = Prefs{}; }

const PrefsDamage& PlayerPrefs::damage() { return prefs().damage; }
void PlayerPrefs::MarkDamageReported() { prefs().damage.reported = true; }

bool PlayerPrefs::Lost(const std::string& key) {
    const Prefs& p = prefs();
    if (p.values.has(key)) return false;
    // When the whole file was unreadable nobody knows which keys it held, so a key with no value
    // counts as lost even if it was never stored.
    return std::count(p.damage.lost.begin(), p.damage.lost.end(), key) > 0 || p.damage.unreadable;
}

}  // namespace th
