// mapgen: builds the forest map's terrain and layout from its fixed design
// and seed, and writes them under the assets folder.
//   mapgen [--out ASSETS_DIR]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "MapGen.hpp"
#include "platform/app/Application.hpp"

int main(int argc, char** argv) {
    std::string out = std::string(TH_SOURCE_DIR) + "/assets";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: mapgen [--out ASSETS_DIR]\n");
            return 2;
        }
    }
    auto start = std::chrono::steady_clock::now();
    th::mapgen::MapOutput map;
    try {
        map = th::mapgen::BuildForestMap();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapgen: %s\n", e.what());
        return 1;
    }
    for (const auto& [path, bytes] : map.files) {
        std::string error;
        if (!th::WriteFileAtomically(out + "/" + path, bytes, &error)) {
            std::fprintf(stderr, "mapgen: cannot write %s/%s: %s\n", out.c_str(), path.c_str(), error.c_str());
            return 1;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("mapgen: %s; written to %s in %.2f s\n", map.summary.c_str(), out.c_str(), seconds);
    return 0;
}
