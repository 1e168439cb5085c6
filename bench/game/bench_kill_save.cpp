// Kills the game's save loop at random moments, many times over, and checks
// after each kill what the next start finds: the settings and the save file
// one consistent pair (the save before or the save after), never a save
// lost, and no temporary file left once the start has run.
//
//   build/bench/bench_kill_save [KILLS] [SEED]      (1000 kills by default)
//
// Each round forks a process that runs the game's player state in a headless
// world and saves back to back (money and playerLevel both the save's number),
// kills it with SIGKILL after a random 5 to 60 ms, then forks a checker that
// starts the way the game starts (completing or dropping a cut-short commit,
// removing leftovers) and reads the pair.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/GameData.hpp"
#include "core/PlayerData.hpp"
#include "engine/app/SaveStore.hpp"
#include "engine/loop/World.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {

struct Folders {
    std::string data, config;
    std::string save() const { return data + "/playerDatav0_2.dat"; }
};

void usePaths(const Folders& f) {
    Application::SetPersistentDataPath(f.data);
    Application::SetConfigPath(f.config);
    PlayerPrefs::Reload();
    Debug::SetEcho(false);
}

// The save loop, until it is killed.
[[noreturn]] void saveLoop(const Folders& f, uint32_t seed) {
    usePaths(f);
    SaveStore::SetTimings(0, 0);  // back to back: a kill lands inside a commit as often as not
    World world(WorldOptions{true, seed});
    world.ResetActiveScene("menu");
    auto* pd = GameObject::Create("PlayerData", world.activeScene())->AddComponent<PlayerData>();
    int k = PlayerData::Gold();
    std::mt19937 rng(seed);
    for (;;) {
        ++k;
        PlayerData::playerLevel = k;
        PlayerData::SetGold(k);
        pd->SaveData();
        world.Frame(1.0 / 60.0);
        if (rng() % 4 == 0) usleep(rng() % 500);
    }
}

int temporaryFiles(const Folders& f) {
    int n = 0;
    for (const std::string& dir : {f.data, f.config}) {
        std::error_code ec;
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.path().filename().string().find(".tmp") != std::string::npos) ++n;
    }
    return n;
}

// What one start after a kill found. Written by the checker into its exit code.
enum Found { Consistent = 0, Mismatch = 1, Unreadable = 2, NothingYet = 3 };

int readPair(const Folders& f, int& gold) {
    std::string prefs, save, backup;
    bool havePrefs = ReadWholeFile(PlayerPrefs::filePath(), prefs);
    bool haveSave = ReadWholeFile(f.save(), save);
    if (!havePrefs && !haveSave) return NothingYet;
    if (!havePrefs || !haveSave || !ReadWholeFile(PlayerPrefs::backupPath(), backup) || backup != prefs)
        return Mismatch;
    Value v = Value::Parse(prefs);
    const Value* ints = v.find("ints");
    const Value* g = ints ? ints->find("GoldCurrent") : nullptr;
    if (!g || !g->isNumber()) return Unreadable;
    gold = static_cast<int>(g->asNumber());
    try {
        GameData d = DecodeGameData(std::vector<uint8_t>(save.begin(), save.end()));
        return d.playerLevel == gold ? Consistent : Mismatch;
    } catch (const std::exception&) {
        return Unreadable;
    }
}

struct Tally {
    int consistent = 0, mismatched = 0, unreadable = 0, nothingYet = 0, lostSaves = 0;
    int cutAfterJournal = 0, leftTemporaries = 0, temporariesAfterStart = 0;
    int lastGold = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
    if (kills <= 0) {
        std::fprintf(stderr, "usage: bench_kill_save [KILLS] [SEED]\n");
        return 2;
    }
    fs::path root = fs::temp_directory_path() / ("th-kill-save-" + std::to_string(getpid()));
    Folders f{(root / "data").string(), (root / "config").string()};
    fs::create_directories(f.data);
    fs::create_directories(f.config);
    usePaths(f);
    std::mt19937 rng(seed);
    Tally t;
    auto began = std::chrono::steady_clock::now();

    for (int i = 0; i < kills; ++i) {
        pid_t loop = fork();
        if (loop == 0) saveLoop(f, seed + static_cast<uint32_t>(i));
        usleep(5000 + rng() % 55000);
        kill(loop, SIGKILL);
        waitpid(loop, nullptr, 0);

        // What the kill left, before the next start tidies it.
        if (fs::exists(PlayerPrefs::journalPath())) ++t.cutAfterJournal;
        if (temporaryFiles(f) > 0) ++t.leftTemporaries;

        int pipeFd[2];
        if (pipe(pipeFd) != 0) return 1;
        pid_t checker = fork();
        if (checker == 0) {
            // The game's start: a cut-short commit completed or dropped, leftovers removed.
            close(pipeFd[0]);
            SaveStore::Open(PlayerPrefs::journalPath(), {f.save(), PlayerPrefs::filePath(), PlayerPrefs::backupPath()});
            int gold = 0;
            int found = readPair(f, gold);
            int temporaries = temporaryFiles(f);
            int out[3] = {found, gold, temporaries};
            if (write(pipeFd[1], out, sizeof out) != static_cast<ssize_t>(sizeof out)) _exit(1);
            _exit(0);
        }
        close(pipeFd[1]);
        int in[3] = {Unreadable, 0, 0};
        ssize_t got = read(pipeFd[0], in, sizeof in);
        close(pipeFd[0]);
        waitpid(checker, nullptr, 0);
        if (got != static_cast<ssize_t>(sizeof in)) in[0] = Unreadable;
        switch (in[0]) {
            case Consistent:
                ++t.consistent;
                if (in[1] < t.lastGold) ++t.lostSaves;
                t.lastGold = in[1];
                break;
            case Mismatch: ++t.mismatched; break;
            case NothingYet: ++t.nothingYet; break;
            default: ++t.unreadable; break;
        }
        t.temporariesAfterStart += in[2];
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    std::printf("kills: %d (seed %u, %.1f s)\n", kills, seed, seconds);
    std::printf("consistent pairs: %d\n", t.consistent);
    std::printf("before the first save: %d\n", t.nothingYet);
    std::printf("mismatched pairs: %d\n", t.mismatched);
    std::printf("unreadable files: %d\n", t.unreadable);
    std::printf("saves lost (a pair older than one found before): %d\n", t.lostSaves);
    std::printf("kills inside a commit, after its journal (completed at the next start): %d\n", t.cutAfterJournal);
    std::printf("kills that left temporary files: %d\n", t.leftTemporaries);
    std::printf("temporary files left after the next start: %d\n", t.temporariesAfterStart);
    std::printf("saves reached: %d\n", t.lastGold);
    std::error_code ec;
    fs::remove_all(root, ec);
    bool ok = t.mismatched == 0 && t.unreadable == 0 && t.lostSaves == 0 && t.temporariesAfterStart == 0;
    return ok ? 0 : 1;
}
