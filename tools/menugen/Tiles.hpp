#pragma once
#include <string>
#include <utility>
#include <vector>

namespace th::menugen {

// The mission button pictures: rounded tiles with a gradient, a rim and a
// gloss, as PNG files (path under assets/, bytes).
std::vector<std::pair<std::string, std::string>> LevelTiles();

}  // namespace th::menugen
