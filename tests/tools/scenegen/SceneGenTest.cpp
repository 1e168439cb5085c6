#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SceneGen.hpp"

// The game scene is generated data: the committed file is what the generator makes
// from the committed map and tables, so the two never drift apart.
TEST(SceneGenerator, CommittedGameSceneIsWhatTheGeneratorMakes) {
    std::string assets = std::string(TH_SOURCE_DIR) + "/assets";
    std::ifstream f(assets + "/scenes/game.json", std::ios::binary);
    std::stringstream committed;
    committed << f.rdbuf();
    EXPECT_EQ(th::scenegen::BuildGameScene(assets), committed.str())
        << "run `ninja -C build scene` and commit assets/scenes/game.json";
}
