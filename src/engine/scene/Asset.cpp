/*
 * Turns asset paths into full paths under one process-wide root folder and reads files from there,
 * with an empty string from Resolve meaning the path was refused.
 */
#include "engine/scene/Asset.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace th::Assets {

namespace {
std::string& rootDir() {
    static std::string dir = [] {
        if (const char* env = std::getenv("TH_ASSETS"); env && *env) return std::string(env);
        return std::string(TH_SOURCE_DIR) + "/assets";
    }();
    return dir;
}
}  // namespace

const std::string& Root() { return rootDir(); }
void SetRoot(std::string dir) { rootDir() = std::move(dir); }

std::string Resolve(const std::string& relative) {
    if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos) return {};
    // No component may be "..": scene data stays inside the assets folder.
    size_t start = 0;
    // Checks one slash-separated part at a time: "a/.." compares "a", then ".." and is refused,
    // while "a..b" passes because the whole part must match. A trailing slash leaves start equal
    // to the size, which compare accepts as an empty part.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return Root() + "/" + relative;
}

bool ReadText(const std::string& relative, std::string& out) {
    std::string full = Resolve(relative);
    if (full.empty()) return false;
    std::ifstream f(full, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

}  // namespace th::Assets
