#pragma once
// What every input of the JSON fuzz target must satisfy. The fuzzer aborts on
// a fault; the corpus test runs the same check over the kept inputs in every
// build. The check returns the fault in words, or an empty string.

#include <string>
#include <string_view>

#include "engine/scene/Value.hpp"

namespace th::fuzz {

// The JSON reader: any text is read or refused without a crash, and what it
// reads writes out as text that reads back to the same.
inline std::string CheckJsonText(std::string_view text) {
    std::string error;
    Value v = Value::Parse(text, &error);
    if (v.isNull()) return "";
    std::string once = v.Dump();
    Value back = Value::Parse(once, &error);
    if (back.isNull() && !once.empty() && once != "null") return "its own text is refused: " + error;
    if (back.Dump() != once) return "writing what was read back changed it";
    return "";
}

}  // namespace th::fuzz
