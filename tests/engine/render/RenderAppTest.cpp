// The game binary drawing the demo scene: offscreen to a PNG, in a window
// (SDL's offscreen video driver stands in for a display), and headless.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "support/TestWorld.hpp"

using th::test::TestWorld;

namespace {
// The status stays -1 when the command could not be started or did not exit normally, so it can't
// be mistaken for an exit code of 0.
struct RunResult {
    int status = -1;
    std::string output;
};
// Runs the binary through the shell with the error stream joined to the output, so that a failing
// test can print both. The output is read to its end before pclose, which waits for the process
// and returns a wait status that still has to be decoded into the exit code.
RunResult run(const std::string& args) {
    RunResult r;
    FILE* p = popen((std::string(TH_BINARY) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}
// Finds a line such as "draw calls: 42" and returns its number. The newline in front ties the name
// to the start of a line, so "draw calls" does not match inside "tree draw calls". A missing
// counter gives -1, which fails the lower bounds below.
double counter(const std::string& out, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("\n" + name + ": ([0-9.]+)"))) return -1;
    return std::stod(m[1]);
}
}  // namespace

TEST(RenderApp, AScreenshotRunWritesThePngAndCountsDrawCalls) {
    TestWorld w;
    std::string png = w.tempPath("demo.png");
    RunResult r = run("--scene demo --screenshot " + png + " --frames 3 --size 320x180 --stats --config-dir " + w.configDir());
    ASSERT_EQ(r.status, 0) << r.output;
    int width = 0, height = 0, comp = 0;
    ASSERT_TRUE(stbi_info(png.c_str(), &width, &height, &comp)) << "no PNG at " << png;
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 180);
    double calls = counter(r.output, "draw calls"), treeCalls = counter(r.output, "tree draw calls");
    EXPECT_GT(calls, 10) << r.output;
    EXPECT_GT(counter(r.output, "trees drawn"), 500) << r.output;
    // This also guards the upper bound after it, since a missing counter, -1, would pass that one.
    EXPECT_GE(treeCalls, 1) << r.output;
    // Per kind the full and the distant model, each within and past the shadows, and one for all the cards.
    EXPECT_LE(treeCalls, 16) << "5,000 trees in a handful of draws";
}

TEST(RenderApp, AWindowRunDrawsAndTheScreenshotCommandWritesAPng) {
    TestWorld w;
    std::string png = w.tempPath("window.png"), script = w.tempPath("shot.txt");
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the game starts.
    std::ofstream(script) << "frames 2\nscreenshot " << png << "\nframes 1\n";
    RunResult r = run("--scene demo --frames 5 --size 200x120 --script " + script + " --config-dir " + w.configDir());
    ASSERT_EQ(r.status, 0) << r.output;
    int width = 0, height = 0, comp = 0;
    ASSERT_TRUE(stbi_info(png.c_str(), &width, &height, &comp)) << r.output;
    EXPECT_EQ(width, 200);

    // The same script again: its screenshot command has nothing to save here, and the run has to
    // end with an error that says why.
    RunResult headless = run("--headless --scene demo --frames 5 --script " + script + " --config-dir " + w.configDir());
    EXPECT_NE(headless.status, 0);
    EXPECT_NE(headless.output.find("nothing is drawn in a headless run"), std::string::npos) << headless.output;
}
