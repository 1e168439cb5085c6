#pragma once
#include <string>
#include <vector>

#include "engine/app/SaveStore.hpp"

namespace th {

// What the settings file was found like when it was read.
struct PrefsDamage {
    bool damaged = false;     // something of the file could not be read
    bool unreadable = false;  // the file as a whole could not be read: which keys it held is unknown
    std::string why;          // for the log
    std::string keptAs;       // the name the damaged file was kept under
    std::vector<std::string> restored;  // keys taken from the last good copy
    std::vector<std::string> lost;      // keys that could not be read and had no good copy
    bool reported = false;              // the player has been told
};

// Small stored settings: one JSON file in the config folder, read on first
// use. Every save also writes the last good copy beside it, in one commit,
// and a damaged file is kept aside and mended from that copy.
struct PlayerPrefs {
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the settings (off the main thread; see SaveStore).
    static void Save();
    // Writes the settings in one commit with `files`; `done` (by `tag`) hears how it went.
    static void SaveWith(std::vector<SaveStore::File> files, const std::string& tag, SaveStore::Done done);
    // Forget what was read, so the next use reads the file again (new config folder, tests).
    static void Reload();
    // How the file was found when it was read (read it first).
    static const PrefsDamage& damage();
    static void MarkDamageReported();
    // True when the key may have been stored but could not be read back.
    static bool Lost(const std::string& key);
    static std::string filePath();
    static std::string backupPath();
    // The journal of commits that include the settings.
    static std::string journalPath();
};

}  // namespace th
