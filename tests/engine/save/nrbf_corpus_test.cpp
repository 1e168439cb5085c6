// Runs the fuzzer's seed and crash corpus through the reader, so that every input the fuzzer
// ever broke stays fixed in builds without a fuzzing compiler.
//
// File names say what to expect: ok-* must read and rewrite identically, bad-* must be
// rejected, anything else (inputs the fuzzer found) must just not misbehave.

#include "engine/save/nrbf_test_util.hpp"

#include "engine/save/nrbf_reader.hpp"
#include "engine/save/nrbf_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace th::nrbf {
namespace {

using test::Bytes;

const std::filesystem::path corpusDir =
    std::filesystem::path(TH_SOURCE_DIR) / "fuzz" / "corpus" / "nrbf";

Bytes load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NrbfCorpus, EveryFileBehaves) {
    ASSERT_TRUE(std::filesystem::is_directory(corpusDir)) << corpusDir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpusDir)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes bytes = load(entry.path());
        Graph g;
        bool readable = true;
        try {
            g = read(bytes);
        } catch (const Error&) {
            readable = false;
        }
        if (name.starts_with("ok-")) {
            ASSERT_TRUE(readable);
            EXPECT_TRUE(test::rewritesIdentically(g));
        } else if (name.starts_with("bad-")) {
            EXPECT_FALSE(readable);
        } else if (readable) {
            try {
                write(g);
            } catch (const Error&) {
                continue;
            }
            EXPECT_TRUE(test::rewritesIdentically(g));
        }
    }
    EXPECT_GE(files, 6);
}

// Writes the seed files. Run by hand after a format change:
//   test_save --gtest_also_run_disabled_tests --gtest_filter=NrbfCorpus.DISABLED_WriteSeeds
TEST(NrbfCorpus, DISABLED_WriteSeeds) {
    const auto save = [](const char* name, const Bytes& bytes) {
        std::ofstream(corpusDir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    std::filesystem::create_directories(corpusDir);
    const Bytes golden = write(test::goldenGraph().graph);
    save("ok-golden.nrbf", golden);
    save("ok-golden-reordered.nrbf", test::reorderedGolden());
    save("ok-golden-verbose.nrbf", test::verboseGolden());
    save("ok-gamedata.nrbf", write(test::gameDataGraph({.cars = 4, .poses = 9, .fog = 64})));
    save("ok-gamedata-menu.nrbf", write(test::gameDataGraph({.cars = 4, .poses = 0, .fog = 0})));
    save("ok-primitives.nrbf", write(test::allPrimitivesGraph()));
    save("ok-arrays.nrbf", test::arrayShapesStream());
    save("ok-untyped.nrbf", test::untypedStream());
    save("ok-shared-records.nrbf", test::sharedRecordsStream(6));
    save("bad-truncated.nrbf", Bytes(golden.begin(), golden.end() - 9));
    save("bad-too-deep.nrbf", test::nestedStream(static_cast<int>(defaultMaxDepth) + 1));
    save("bad-dangling.nrbf",
         test::Stream().header(1).u8(16).i32(1).i32(1).u8(9).i32(77).end().bytes);
}

}  // namespace
}  // namespace th::nrbf
