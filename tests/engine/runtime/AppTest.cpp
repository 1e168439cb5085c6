/*
 * Checks the stored settings, the console commands, the built program's command line and the
 * opening of links. The settings and console tests work inside this process under a TestWorld,
 * while the command-line test starts the real binary through run() and judges it by exit status
 * and printed text. Settings, console and time scale are reached through static calls, so each of
 * those tests creates its world before touching them. The link test is the exception: it needs no
 * current world, and it counts ended children through /proc.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/loop/Console.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// A component with one field of each number type and two methods, reachable from the console under
// the names given in Reflect, such as Counter.value.
class Counter : public MonoBehaviour {
    TH_COMPONENT(Counter, MonoBehaviour)
    int value = 0;
    float scale = 1;
    void Add(int n) { value += n; }
    void Reset() { value = 0; }
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("value", value);
        v.field("scale", scale);
        v.method("Add", &Counter::Add);
        v.method("Reset", &Counter::Reset);
    }
};
TH_REGISTER(Counter)

struct RunResult {
    int status;
    std::string output;
};
// The env text is pasted directly before the binary's path, so a non-empty value must end in a
// space. The whole line goes through the shell, which splits args at spaces, and error output is
// merged into the same text.
RunResult run(const std::string& args, const std::string& env = "") {
    std::string cmd = env + std::string(TH_BINARY) + " " + args + " 2>&1";
    // The status stays -1 if the process cannot be started, a value that none of the expected exit
    // codes match.
    RunResult r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    // The output has been read to its end before this wait, so the child cannot stall on a full
    // pipe. A normal exit gives its own code, such as 2; another kind of ending gives -1.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}
}  // namespace

TEST(PlayerPrefs, SavesWithALastGoodCopyAndNoLeftovers) {
    TestWorld w;
    EXPECT_FALSE(PlayerPrefs::HasKey("GoldCurrent"));
    PlayerPrefs::SetInt("GoldCurrent", 1500);
    PlayerPrefs::SetFloat("volume", 0.5f);
    PlayerPrefs::Save();
    SaveStore::Flush();
    // Reading again from disk makes the checks below test the saved file and not just the values
    // held in memory.
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("GoldCurrent"), 1500);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("volume", 7), 7);  // a float key is not an int
    EXPECT_FALSE(PlayerPrefs::damage().damaged);
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(w.configDir())) files.push_back(e.path().filename());
    // Directory order is unspecified, so the names are sorted before the exact comparison. That
    // comparison also fails on a leftover temporary file.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"prefs.json", "prefs.json.backup"}));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
}

TEST(PlayerPrefs, ADamagedFileIsKeptAsideAndMendedFromTheLastGoodCopy) {
    const std::string good = R"({"ints": {"GoldCurrent": 900, "volume": 70}})";
    // Each case pairs a settings file with an optional good copy. In the first, only GoldCurrent
    // is unusable, so 900 comes from the copy while volume keeps the file's 40. Without a copy,
    // gold falls back to the caller's -1 and is reported as lost.
    struct Case {
        const char* what;
        const char* file;
        bool withCopy;
        int gold;    // -1: none
        int volume;  // -1: none
        bool goldLost;
    } cases[] = {
        {"one key of the wrong kind", R"({"ints": {"GoldCurrent": "lots", "volume": 40}})", true, 900, 40, false},
        {"one key of the wrong kind, no copy", R"({"ints": {"GoldCurrent": "lots", "volume": 40}})", false, -1, 40, true},
        {"cut short", R"({"ints": {"GoldCurrent": 15)", true, 900, 70, false},
        {"cut short, no copy", R"({"ints": {"GoldCurrent": 15)", false, -1, -1, true},
        {"a section of the wrong kind", R"({"ints": 5, "strings": {"name": "x"}})", true, 900, 70, false},
        {"money far too large", R"({"ints": {"GoldCurrent": 1e300}})", true, 2147483647, -1, false},
    };
    for (const Case& c : cases) {
        TestWorld w;
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // Reload reads it.
        std::ofstream(PlayerPrefs::filePath()) << c.file;
        if (c.withCopy) std::ofstream(PlayerPrefs::backupPath()) << good;
        PlayerPrefs::Reload();
        EXPECT_EQ(PlayerPrefs::GetInt("GoldCurrent", -1), c.gold) << c.what;
        EXPECT_EQ(PlayerPrefs::GetInt("volume", -1), c.volume) << c.what;
        EXPECT_EQ(PlayerPrefs::Lost("GoldCurrent"), c.goldLost) << c.what;
        // A key that was never stored may count as lost only when the whole file was unreadable,
        // because then nobody can tell what it held.
        EXPECT_FALSE(PlayerPrefs::Lost("neverStored") && !PlayerPrefs::damage().unreadable) << c.what;
        // A number beyond the int range is clamped to 2147483647 and not treated as damage. The
        // copy is then left alone, which is why volume stays at -1 although the copy holds 70.
        bool damaged = std::string(c.what) != "money far too large";
        EXPECT_EQ(PlayerPrefs::damage().damaged, damaged) << c.what;
        EXPECT_EQ(std::filesystem::exists(PlayerPrefs::filePath() + ".damaged"), damaged) << c.what;
        // A damaged file is reported once per load, however many keys were affected.
        EXPECT_EQ(TestWorld::LogCount("Settings file"), damaged ? 1 : 0) << c.what;
    }
    // Nested far too deep: read as a damaged file, not a crash.
    TestWorld w;
    std::ofstream(PlayerPrefs::filePath()) << std::string(20000, '[') << std::string(20000, ']');
    std::ofstream(PlayerPrefs::backupPath()) << good;
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("GoldCurrent"), 900);
    EXPECT_TRUE(TestWorld::LogContains("nest deeper than 256 levels"));
}

TEST(Console, CommandsReachComponentsThroughReflection) {
    TestWorld w;
    GameObject* g = w.Create("Holder");
    GameObject* c = w.Create("Count");
    c->transform()->SetParent(g->transform());
    auto* k = c->AddComponent<Counter>();
    EXPECT_TRUE(Console::Execute("set /Holder/Count Counter.value 5").ok);
    // The path is given without its leading slash here and with it above; both must find the same
    // object. Setting 5 and adding 3 gives the 8 checked below.
    EXPECT_TRUE(Console::Execute("call Holder/Count Counter.Add 3").ok);
    EXPECT_EQ(k->value, 8);
    ConsoleResult p = Console::Execute("print /Holder/Count Counter.value");
    EXPECT_EQ(p.output, "/Holder/Count Counter.value = 8");
    EXPECT_TRUE(Console::Execute("expect /Holder/Count Counter.value == 8").ok);
    ConsoleResult bad = Console::Execute("expect /Holder/Count Counter.value > 8");
    // 8 > 8 is false, so the command was understood but its condition was not met. The separate
    // flag tells this apart from a malformed command.
    EXPECT_TRUE(bad.expectFailed);
    EXPECT_NE(bad.error.find("value is 8"), std::string::npos);
    EXPECT_FALSE(Console::Execute("set /Holder/Count Counter.value oops").ok);
    EXPECT_FALSE(Console::Execute("call /Nowhere Counter.Add 1").ok);
    EXPECT_FALSE(Console::Execute("frobnicate").ok);
    EXPECT_TRUE(Console::Execute("set /Holder/Count Counter.enabled false").ok);
    EXPECT_FALSE(k->enabled());
    // Disabling the component leaves its object active.
    EXPECT_TRUE(Console::Execute("expect active /Holder/Count").ok);
    EXPECT_TRUE(Console::Execute("timescale 0").ok);
    EXPECT_EQ(Time::timeScale(), 0);
    // Values that would hang the game or mean nothing are refused and change nothing.
    for (const char* v : {"inf", "nan", "1e9", "-1", "fast", "2x"})
        EXPECT_FALSE(Console::Execute(std::string("timescale ") + v).ok) << v;
    // The scale is still the 0 accepted earlier, so none of the refused values was applied in
    // part.
    EXPECT_EQ(Time::timeScale(), 0);
    // Quotes hold a path with a space together as one token and are not part of the result.
    EXPECT_EQ(Console::Tokenize(R"(click "/Canvas/Fill Area" 1)"),
              (std::vector<std::string>{"click", "/Canvas/Fill Area", "1"}));
}

TEST(Binary, CommandLineExitStatusesAndScripts) {
    TestWorld w;
    RunResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--headless"), std::string::npos);
    EXPECT_EQ(run("--frobnicate").status, 2);

    // The expected 100 fixed steps fit 120 frames at 60 a second: 2 seconds of game time, divided
    // into steps of 0.02.
    RunResult demo = run("--headless --scene demo --frames 120 --stats --config-dir " + w.configDir());
    EXPECT_EQ(demo.status, 0) << demo.output;
    EXPECT_NE(demo.output.find("frames: 120"), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("fixed steps: 100"), std::string::npos) << demo.output;

    // A broken scene names the file, the object and the field; exit status 2.
    std::string assets = w.tempPath("assets");
    std::filesystem::create_directories(assets + "/scenes");
    std::ofstream(assets + "/scenes/bad.json")
        << R"({"objects": [{"name": "Spin", "components": [{"component": "DemoSpinner", "degreesPerSecond": "x"}]}]})";
    RunResult bad = run("--headless --scene bad --frames 1", "TH_ASSETS=" + assets + " ");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("scenes/bad.json: object 'Spin', field 'DemoSpinner.degreesPerSecond': expected a number"),
              std::string::npos)
        << bad.output;

    // Scripts: a met expectation exits 0, a failed one 3.
    std::string ok = w.tempPath("ok.txt"), fail = w.tempPath("fail.txt");
    // The limit of 600 frames leaves ample room for a script that waits one second, about 60
    // frames, so the script decides when the run ends.
    std::ofstream(ok) << "# spin for a second\nwait 1\nexpect frame >= 60\nprint /Turntable DemoSpinner.degreesPerSecond\n";
    // The unmet expectation is on the script's second line, which the message must report as
    // fail.txt:2.
    std::ofstream(fail) << "frames 2\nexpect scene == menu\n";
    RunResult good = run("--headless --scene demo --frames 600 --script " + ok + " --config-dir " + w.configDir());
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_NE(good.output.find("/Turntable DemoSpinner.degreesPerSecond = 30"), std::string::npos) << good.output;
    RunResult failed = run("--headless --scene demo --frames 600 --script " + fail + " --config-dir " + w.configDir());
    EXPECT_EQ(failed.status, 3) << failed.output;
    EXPECT_NE(failed.output.find("fail.txt:2: expectation failed: scene == menu (value is demo)"), std::string::npos)
        << failed.output;
}

namespace {
// Children of this process that have ended and were never waited for.
int zombieChildren() {
    int n = 0;
    // Walks every entry of /proc; those without a readable stat file, including processes that
    // vanish meanwhile, are skipped.
    for (auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The process name stands in parentheses and may itself hold spaces or a closing one, so
        // the last one marks where the fixed fields begin. From "12 (a) b) Z 7" the scan reads
        // state Z and parent 7.
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() && state == 'Z') ++n;
    }
    return n;
}
}  // namespace

TEST(Application, OpeningALinkLeavesNoEndedChildBehind) {
    ASSERT_EQ(World::current(), nullptr);  // no headless world: links are really opened
    // A stand-in for the desktop's link opener that ends at once.
    std::string bin = std::filesystem::temp_directory_path() / ("th-bin-" + std::to_string(getpid()));
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* noOpen = std::getenv("TH_NO_OPEN_URL");
    // The text is copied because the pointer from getenv may not survive unsetenv. Afterwards
    // noOpen serves only to tell whether the variable was set.
    std::string keepNoOpen = noOpen ? noOpen : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    unsetenv("TH_NO_OPEN_URL");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Application::OpenURL("https://example.org/" + std::to_string(i)));
    int left = 0;
    // Without this pause the first count could be 0 merely because the openers were still running.
    usleep(200000);  // the opener has ended
    // Ended children get up to 100 further waits of 20 ms, about 2 seconds, to be collected; the
    // loop stops at the first count of zero.
    for (int i = 0; i < 100 && (left = zombieChildren()) > 0; ++i) usleep(20000);
    setenv("PATH", path.c_str(), 1);
    if (noOpen) setenv("TH_NO_OPEN_URL", keepNoOpen.c_str(), 1);
    std::filesystem::remove_all(bin);
    // Checked last, after the environment and the folder have been put back.
    EXPECT_EQ(left, 0);
}
