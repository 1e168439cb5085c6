#pragma once
#include <string>

namespace th {

// Small stored settings: one JSON file in the config folder, read on first
// use, written atomically by Save (and when the application quits).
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
    static void Save();
    // Forget what was read, so the next use reads the file again (new config folder, tests).
    static void Reload();
    static std::string filePath();
};

}  // namespace th
