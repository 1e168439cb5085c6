/*
 * Stores log lines in one process-wide state and echoes them to stderr. The level-named calls all
 * go through Write, which holds the mutex while it captures and prints, so lines from several
 * threads do not mix. Count searches the same capture, and Contains is built on Count.
 */
#include "engine/base/Log.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace th {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<LogEntry> captured;
    // Muted by a value such as "1"; an unset or empty variable, or one starting with '0', leaves
    // the echo on. Read once, when the state is first used.
    bool echo = [] {
        const char* q = std::getenv("TH_QUIET_LOG");
        return !(q && *q && *q != '0');
    }();
};
LogState& state() {
    static LogState s;
    return s;
}
constexpr size_t kCaptureLimit = 100000;
}  // namespace

void Debug::Write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Dropping the oldest 50000 lines at once spares a shift of the whole vector on each further
    // line.
    if (s.captured.size() >= kCaptureLimit) s.captured.erase(s.captured.begin(), s.captured.begin() + kCaptureLimit / 2);
    s.captured.push_back({level, std::string(text)});
    if (s.echo) {
        const char* tag = level == LogLevel::Error ? "error: " : (level == LogLevel::Warning ? "warning: " : "");
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
}

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }

const std::vector<LogEntry>& Debug::captured() { return state().captured; }
void Debug::ClearCapture() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().captured.clear();
}
bool Debug::Contains(std::string_view text) { return Count(text) > 0; }
int Debug::Count(std::string_view text) {
    std::lock_guard<std::mutex> lock(state().mutex);
    int n = 0;
    for (auto& e : state().captured)
        if (e.text.find(text) != std::string::npos) ++n;
    return n;
}
void Debug::SetEcho(bool echo) { state().echo = echo; }
bool Debug::echo() { return state().echo; }

}  // namespace th
