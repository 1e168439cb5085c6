#include <gtest/gtest.h>

#include <cstdlib>

#include "app/GameStartup.hpp"
#include "engine/base/Log.hpp"

// The game's tests start as the game's binary does: the game installed.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests read the log capture; echoing every line only buries failures.
    if (!std::getenv("TH_TEST_LOG")) th::Debug::SetEcho(false);
    th::StartGame();
    return RUN_ALL_TESTS();
}
