// scenegen ASSETS_DIR [OUT_FILE]: writes the game scene (default ASSETS_DIR/scenes/game.json).
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "SceneGen.hpp"

// Builds the whole scene text from the assets directory, then writes it in one go; exits with 2
// for a wrong argument count, 1 for an exception and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: scenegen ASSETS_DIR [OUT_FILE]\n");
        return 2;
    }
    std::string assets = argv[1];
    std::string out = argc == 3 ? argv[2] : assets + "/scenes/game.json";
    try {
        std::string text = th::scenegen::BuildGameScene(assets);
        // Opened only after the build succeeds, so a throw there leaves an existing scene
        // untouched.
        std::ofstream f(out, std::ios::binary);
        f << text;
        if (!f) throw std::runtime_error("cannot write " + out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scenegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
