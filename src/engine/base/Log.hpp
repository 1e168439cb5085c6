#pragma once
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Format.hpp"

namespace th {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

// The engine log: every line goes to stderr (unless muted) and to a capture
// that tests read.
struct Debug {
    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    static const std::vector<LogEntry>& captured();
    static void ClearCapture();
    // True when a captured line of that level (any level if omitted) contains `text`.
    static bool Contains(std::string_view text);
    static int Count(std::string_view text);
    static void SetEcho(bool echo);
    static bool echo();
};

namespace detail {
inline void appendPiece(std::string& s, std::string_view v) { s += v; }
inline void appendPiece(std::string& s, const char* v) { s += v; }
inline void appendPiece(std::string& s, const std::string& v) { s += v; }
inline void appendPiece(std::string& s, char v) { s += v; }
inline void appendPiece(std::string& s, bool v) { s += v ? "True" : "False"; }
inline void appendPiece(std::string& s, float v) { s += FormatFloat(v); }
inline void appendPiece(std::string& s, double v) { s += FormatDouble(v); }
template <class T>
void appendPiece(std::string& s, const T& v) {
    if constexpr (std::is_integral_v<T>) {
        s += std::to_string(v);
    } else {
        std::ostringstream o;
        o << v;
        s += o.str();
    }
}
}  // namespace detail

// Builds a log line from pieces: Str("Radius: ", r) -> "Radius: 2.5".
template <class... A>
std::string Str(const A&... parts) {
    std::string s;
    (detail::appendPiece(s, parts), ...);
    return s;
}

}  // namespace th
