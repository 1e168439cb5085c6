/*
 * Runs the menu generator into a temporary folder and compares the scene and level textures it
 * writes with those under the assets root, so a hand edit or a generator change with uncommitted
 * output fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TestWorld.hpp"

using th::test::TestWorld;
namespace fs = std::filesystem;

TEST(MenuGenerator, RerunReproducesTheCommittedFilesByteForByte) {
    TestWorld w;
    fs::path out = w.tempPath("menugen");
    std::string cmd = std::string(TH_MENUGEN) + " --out " + out.string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    for (const char* file : {"scenes/menu.json", "textures/ui/level_done.png", "textures/ui/level_open.png",
                             "textures/ui/level_locked.png"}) {
        std::string made = read(out / file), committed = read(fs::path(th::Assets::Root()) / file);
        // An unreadable file comes back as an empty string, so two absent files would pass the
        // comparison below.
        EXPECT_FALSE(made.empty()) << file;
        EXPECT_TRUE(made == committed) << file
                                       << " differs from the committed one: run `ninja menu` and commit its output";
    }
}
