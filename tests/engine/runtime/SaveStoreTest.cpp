// The store of the player's files: commits across folders that are all or
// nothing, commits a kill cut short completed at the next start, leftovers
// removed, reads that refuse what is not a file, and writes off the main
// thread that coalesce and come back after a failure.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;
namespace fs = std::filesystem;

namespace {
std::string slurp(const std::string& path) {
    std::string s;
    return ReadWholeFile(path, s) ? s : "<none>";
}
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
// A process id that no process has (one that has just ended and been reaped).
long deadPid() {
    pid_t p = fork();
    if (p == 0) _exit(0);
    waitpid(p, nullptr, 0);
    return p;
}

class Store : public ::testing::Test {
protected:
    TestWorld w;
    std::string a, b, journal;
    void SetUp() override {
        a = w.dataDir() + "/save.dat";
        b = w.configDir() + "/prefs.json";
        journal = w.configDir() + "/commit.journal";
        put(a, "old save");
        put(b, "old prefs");
    }
    void TearDown() override { SaveStore::SetTimings(0.3, 2); }
};
}  // namespace

TEST_F(Store, ACommitAcrossTwoFoldersReplacesBothOrNeither) {
    std::string error;
    ASSERT_TRUE(CommitFiles(journal, {{a, "new save"}, {b, "new prefs"}}, &error)) << error;
    EXPECT_EQ(slurp(a), "new save");
    EXPECT_EQ(slurp(b), "new prefs");
    EXPECT_EQ(namesIn(w.dataDir()), std::vector<std::string>{"save.dat"});
    EXPECT_EQ(namesIn(w.configDir()), std::vector<std::string>{"prefs.json"});  // no journal, no temporary file

    // The second file's folder is not a folder: the first file keeps its old content too.
    std::string blocked = w.tempPath("not-a-folder");
    put(blocked, "a file");
    EXPECT_FALSE(CommitFiles(journal, {{a, "newer save"}, {blocked + "/prefs.json", "newer prefs"}}, &error));
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    EXPECT_EQ(slurp(a), "new save");
    EXPECT_EQ(namesIn(w.dataDir()), std::vector<std::string>{"save.dat"});
    EXPECT_FALSE(fs::exists(journal));
}

TEST_F(Store, ACommitCutShortAfterItsJournalIsCompletedAtTheNextOpen) {
    // A folder in the way of the second rename stops the commit after the
    // first target was replaced, as a kill between the renames would.
    fs::remove(b);
    fs::create_directory(b);
    std::string error;
    EXPECT_FALSE(CommitFiles(journal, {{a, "new save"}, {b, "new prefs"}}, &error));
    EXPECT_EQ(slurp(a), "new save");
    ASSERT_TRUE(fs::exists(journal));
    fs::remove(b);
    put(b, "old prefs");

    SaveStore::Open(journal, {a, b});
    EXPECT_EQ(slurp(b), "new prefs");
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(namesIn(w.configDir()), std::vector<std::string>{"prefs.json"});
}

TEST_F(Store, LeftoversOfEarlierRunsAreRemovedAndADamagedJournalIsDropped) {
    long dead = deadPid();
    put(a + ".tmp" + std::to_string(dead), "half a save");
    put(b + ".tmp" + std::to_string(dead), "half the settings");
    put(journal + ".tmp" + std::to_string(dead), "half a journal");
    // Another running copy of the game may be writing this one: it stays.
    std::string alive = a + ".tmp" + std::to_string(getppid());
    put(alive, "being written");
    put(w.dataDir() + "/notes.tmp" + std::to_string(dead), "not ours");
    put(journal, "taiga-haul commit 1\nfile 3 0000000000000000\n" + a + "\n");

    SaveStore::Open(journal, {a, b});
    EXPECT_EQ(slurp(a), "old save");
    EXPECT_EQ(slurp(b), "old prefs");
    EXPECT_EQ(namesIn(w.configDir()), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(namesIn(w.dataDir()),
              (std::vector<std::string>{"notes.tmp" + std::to_string(dead), "save.dat", fs::path(alive).filename().string()}));
}

TEST_F(Store, ReadRefusesWhatIsNotAFile) {
    fs::create_directory(w.dataDir() + "/folder");
    fs::create_symlink("/dev/zero", w.dataDir() + "/device");
    put(w.dataDir() + "/big", std::string(2000, 'x'));
    struct Case {
        const char* name;
        StoredFile::State state;
        const char* says;
    } cases[] = {{"folder", StoredFile::State::Unreadable, "it is a folder"},
                 {"device", StoredFile::State::Unreadable, "not a regular file"},
                 {"big", StoredFile::State::Unreadable, "2000 bytes"},
                 {"missing", StoredFile::State::Missing, ""},
                 {"save.dat", StoredFile::State::Read, ""}};
    for (const Case& c : cases) {
        StoredFile f = SaveStore::Read(w.dataDir() + "/" + c.name, 1000);
        EXPECT_EQ(f.state, c.state) << c.name;
        EXPECT_NE(f.error.find(c.says), std::string::npos) << c.name << ": " << f.error;
    }
}

TEST_F(Store, WritesCloseTogetherMakeOneCommitAndReadsSeeThemAtOnce) {
    SaveStore::SetTimings(0.2, 2);
    SaveStore::Open(journal, {a, b});
    int before = SaveStore::commits();
    for (int i = 1; i <= 4; ++i) {
        std::string n = std::to_string(i);
        SaveStore::Write(journal, {{a, [n] { return "save " + n; }}, {b, [n] { return "prefs " + n; }}});
    }
    EXPECT_EQ(SaveStore::Read(a, 100).data, "save 4");  // what the game reads back is the newest
    EXPECT_EQ(slurp(a), "old save");                     // the disk has not been touched yet
    EXPECT_TRUE(SaveStore::Flush());
    EXPECT_EQ(SaveStore::commits() - before, 1);
    EXPECT_EQ(slurp(a), "save 4");
    EXPECT_EQ(slurp(b), "prefs 4");
}

TEST_F(Store, AFailedCommitStaysPendingAndIsTriedAgainUntilItWorks) {
    SaveStore::SetTimings(0, 0.05);
    std::string folder = w.tempPath("later");
    put(folder, "in the way");
    std::vector<CommitResult> heard;
    SaveStore::Write(journal, {{a, [] { return "new save"; }}, {folder + "/prefs.json", [] { return "new prefs"; }}},
                     "test", [&](const CommitResult& r) { heard.push_back(r); });
    EXPECT_FALSE(SaveStore::Flush());
    ASSERT_FALSE(heard.empty());
    EXPECT_FALSE(heard.back().ok);
    EXPECT_TRUE(SaveStore::pending());
    EXPECT_EQ(slurp(a), "old save");

    fs::remove(folder);
    for (int i = 0; i < 200 && SaveStore::pending(); ++i) usleep(5000);
    SaveStore::Poll();
    EXPECT_FALSE(SaveStore::pending());
    EXPECT_TRUE(heard.back().ok);
    EXPECT_EQ(slurp(a), "new save");
    EXPECT_EQ(slurp(folder + "/prefs.json"), "new prefs");
}
