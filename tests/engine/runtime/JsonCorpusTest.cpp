// Runs the JSON fuzzer's seed and crash corpus through the fuzzer's own check
// in every build. ok-* files must be read, bad-* refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "JsonChecks.hpp"

using namespace th;
namespace fs = std::filesystem;

TEST(JsonCorpus, EveryInputPassesTheFuzzersCheck) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TH_SOURCE_DIR) / "fuzz" / "corpus" / "json")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string name = entry.path().filename().string();
        EXPECT_EQ(fuzz::CheckJsonText(text.str()), "") << name;
        std::string error;
        bool read = !Value::Parse(text.str(), &error).isNull();
        if (name.starts_with("ok-")) {
            EXPECT_TRUE(read) << name << ": " << error;
        } else if (name.starts_with("bad-")) {
            EXPECT_FALSE(read) << name;
        }
    }
    EXPECT_GE(files, 5);
}
