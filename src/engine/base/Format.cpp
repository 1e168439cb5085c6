/*
 * Formats through std::to_chars, which ignores the locale and writes no terminator, so each string
 * ends at the returned pointer; NaN and the infinities get fixed spellings first.
 */
#include "engine/base/Format.hpp"

#include <charconv>
#include <cmath>

namespace th {

std::string FormatFloat(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string FormatDouble(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace th
