/*
 * Holds process-wide application state (folders, debug and quit flags, the last link) and the file
 * writing for data that must survive a crash. The folders come from the environment at first use
 * unless a setter replaces them. OpenURL checks a link, records it, then hands it to a child
 * process. WriteFileAtomically writes and flushes a temporary file, renames it over the target and
 * flushes the folder, in that order, so the target name holds either the old content or the new.
 */
#include "engine/app/Application.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/base/Log.hpp"
#include "engine/loop/World.hpp"

extern char** environ;

namespace th {

namespace {
std::string xdgDir(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    // Only an absolute path counts: "/data" gives "/data/taiga-haul", while "data" falls through
    // to the home folder.
    if (v && *v == '/') return std::string(v) + "/taiga-haul";
    const char* home = std::getenv("HOME");
    // Without a HOME the data folder becomes "/tmp/.local/share/taiga-haul".
    return std::string(home && *home ? home : "/tmp") + fallback + "/taiga-haul";
}
std::string& dataDir() {
    static std::string d = xdgDir("XDG_DATA_HOME", "/.local/share");
    return d;
}
std::string& configDir() {
    static std::string d = xdgDir("XDG_CONFIG_HOME", "/.config");
    return d;
}
bool g_debugBuild = false;
bool g_quitting = false;
std::string g_lastUrl;
}  // namespace

const std::string& Application::persistentDataPath() { return dataDir(); }
void Application::SetPersistentDataPath(std::string dir) { dataDir() = std::move(dir); }
const std::string& Application::configPath() { return configDir(); }
void Application::SetConfigPath(std::string dir) { configDir() = std::move(dir); }
bool Application::isDebugBuild() { return g_debugBuild; }
void Application::SetDebugBuild(bool v) { g_debugBuild = v; }

void Application::Quit() {
    g_quitting = true;
    if (World* w = World::current()) w->RequestQuit();
}
bool Application::isQuitting() { return g_quitting; }

bool Application::OpenURL(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    bool allowed = starts("http://") || starts("https://") || starts("market://");
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20) allowed = false;
    if (!allowed) {
        Debug::LogWarning("Refused to open a link that is not http, https or market: " + url);
        return false;
    }
    // Recorded before the headless check, so runs that open nothing can still see which link was
    // accepted.
    g_lastUrl = url;
    World* w = World::current();
    if ((w && w->options().headless) || std::getenv("TH_NO_OPEN_URL")) return true;
    // An argument vector, never a shell: the link cannot become a command.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Sends the child's output and errors to /dev/null, keeping them out of the game's own.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid, "xdg-open", &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        // posix_spawnp returns its error code, so the text comes from rc and not from errno.
        Debug::LogWarning("Could not open " + url + ": " + std::strerror(rc));
        return false;
    }
    // Waited for on a thread of its own, so the game never blocks on it and
    // no ended child is left behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
const std::string& Application::lastOpenedURL() { return g_lastUrl; }

bool WriteFileFlushed(const std::string& path, const std::string& data, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + path);
    auto abandon = [&](const std::string& what) {
        // Closing and unlinking can change errno, so the code of the real failure is kept and put
        // back for the message.
        int e = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = e;
        return fail(what + path);
    };
    size_t off = 0;
    while (off < data.size()) {
        // write may take fewer bytes than asked: if 4096 of 10000 go out, the next round starts at
        // offset 4096. An interrupted call is simply repeated.
        ssize_t n = ::write(fd, data.data() + off, data.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write ");
        }
        off += static_cast<size_t>(n);
    }
    // The data must be on disk before a caller renames the file; otherwise a power cut could leave
    // the new name on incomplete content.
    if (::fsync(fd) != 0) return abandon("cannot flush ");
    // Some file systems report a write error only at close, so this result counts too.
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(path.c_str());
        errno = e;
        return fail("cannot write " + path);
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    // A bare file name has an empty parent, which means the current folder. Failures are ignored,
    // since the file itself is already in place.
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// The process id keeps two running copies from writing the same temporary file.
std::string TemporaryName(const std::string& path) { return path + ".tmp" + std::to_string(getpid()); }

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // The error code is not looked at: a folder that could not be made shows up when the temporary
    // file is created.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string tmp = TemporaryName(path);
    if (!WriteFileFlushed(tmp, data, error)) return false;
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        if (error) *error = "cannot replace " + path + ": " + std::strerror(e);
        return false;
    }
    SyncFolder(target.parent_path().string());
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    // When the file cannot be opened, `out` keeps its old content; an empty file gives an empty
    // string and true.
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return !f.bad();
}

}  // namespace th
