#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/base/Log.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests read the log capture; echoing every line only buries failures.
    if (!std::getenv("TH_TEST_LOG")) th::Debug::SetEcho(false);
    return RUN_ALL_TESTS();
}
