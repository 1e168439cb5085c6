// mapgen: builds the forest map's terrain and layout from its fixed design
// and seed, and writes them under the assets folder.
//   mapgen [--out ASSETS_DIR] [--view X Z METRES FILE]...
// --view also writes a close-up picture of the square of METRES around X, Z.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "MapGen.hpp"
#include "engine/app/Application.hpp"

int main(int argc, char** argv) {
    std::string out = std::string(TH_SOURCE_DIR) + "/assets";
    std::vector<th::mapgen::MapView> views;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--view") == 0 && i + 4 < argc) {
            th::mapgen::MapView v;
            v.centre = {std::strtof(argv[i + 1], nullptr), std::strtof(argv[i + 2], nullptr)};
            v.extent = std::max(10.0f, std::strtof(argv[i + 3], nullptr));
            v.file = argv[i + 4];
            views.push_back(v);
            i += 4;
        } else {
            std::fprintf(stderr, "usage: mapgen [--out ASSETS_DIR] [--view X Z METRES FILE]...\n");
            return 2;
        }
    }
    auto start = std::chrono::steady_clock::now();
    th::mapgen::MapOutput map;
    try {
        map = th::mapgen::BuildForestMap(views);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapgen: %s\n", e.what());
        return 1;
    }
    for (auto& [path, bytes] : map.files) path = out + "/" + path;
    map.files.insert(map.files.end(), map.views.begin(), map.views.end());
    for (const auto& [path, bytes] : map.files) {
        std::string error;
        if (!th::WriteFileAtomically(path, bytes, &error)) {
            std::fprintf(stderr, "mapgen: cannot write %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("mapgen: %s; written to %s in %.2f s\n", map.summary.c_str(), out.c_str(), seconds);
    return 0;
}
