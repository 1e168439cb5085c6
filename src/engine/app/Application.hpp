#pragma once
#include <string>

namespace th {

enum class RuntimePlatform { LinuxPlayer, Android };

struct Application {
    // Where the save file lives: $XDG_DATA_HOME/taiga-haul unless set.
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string dir);
    // Where the settings file lives: $XDG_CONFIG_HOME/taiga-haul unless set.
    static const std::string& configPath();
    static void SetConfigPath(std::string dir);
    static bool isDebugBuild();
    static void SetDebugBuild(bool v);
    static std::string identifier() { return "org.taigahaul.game"; }
    static std::string productName() { return "Taiga Haul"; }
    static std::string version() { return "0.1.0"; }
    static RuntimePlatform platform() { return RuntimePlatform::LinuxPlayer; }
    static bool isMobilePlatform() { return false; }
    // Ends the run after this frame; OnApplicationQuit goes to every component first.
    static void Quit();
    static bool isQuitting();
    // Opens an http, https or market link in the user's browser; other schemes
    // are refused. Returns false when refused or when nothing could open it.
    static bool OpenURL(const std::string& url);
    // The last link OpenURL accepted (tests and headless runs open nothing).
    static const std::string& lastOpenedURL();
};

// The commit the program was built from ("unknown" outside a checkout),
// written into the build at each build.
const char* BuildId();

// Writes `data` to `path` through a temporary file in the same folder that is
// flushed and renamed over the target, so a crash never leaves half a file.
// Makes the folder when missing. Returns false and fills `error` on failure.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error = nullptr);
// Writes `data` to `path` and flushes it to the disk; on failure removes what
// it wrote and fills `error`.
bool WriteFileFlushed(const std::string& path, const std::string& data, std::string* error = nullptr);
// Flushes a folder's entries (renames and removals in it) to the disk.
void SyncFolder(const std::string& folder);
// The temporary file beside `path` that this process writes before a rename.
std::string TemporaryName(const std::string& path);
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace th
