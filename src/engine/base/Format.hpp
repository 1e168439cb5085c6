#pragma once
#include <string>

namespace th {

// Number formatting the way the game's log lines print them: shortest form
// that reads back the same ("0.5", "100", "1E+07" style avoided).
std::string FormatFloat(float v);
std::string FormatDouble(double v);

}  // namespace th
