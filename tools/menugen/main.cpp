// menugen: writes the menu scene (assets/scenes/menu.json) and the mission
// button pictures (assets/textures/ui/level_*.png).
//   menugen [--out ASSETS_DIR]
#include <cstdio>
#include <cstring>
#include <string>

#include "MenuScene.hpp"
#include "Node.hpp"
#include "Tiles.hpp"
#include "engine/app/Application.hpp"

// Returns 0 when everything is written, 1 when a write fails and 2 for bad arguments.
int main(int argc, char** argv) {
    std::string out = std::string(TH_SOURCE_DIR) + "/assets";
    for (int i = 1; i < argc; ++i) {
        // An "--out" with no value after it falls through to the usage text; if repeated, the last
        // one wins.
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: menugen [--out ASSETS_DIR]\n");
            return 2;
        }
    }
    auto files = th::menugen::LevelTiles();
    // The scene goes last, so it is written only after the pictures succeed.
    files.emplace_back("scenes/menu.json", th::menugen::Write(th::menugen::MenuScene()));
    for (const auto& [path, bytes] : files) {
        std::string error;
        // The first failure ends the run, and files already written stay.
        if (!th::WriteFileAtomically(out + "/" + path, bytes, &error)) {
            std::fprintf(stderr, "menugen: cannot write %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    // Less one for the scene: four files, three pictures.
    std::printf("menugen: the menu scene and %zu pictures written to %s\n", files.size() - 1, out.c_str());
    return 0;
}
