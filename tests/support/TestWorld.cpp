/*
 * Gives each test a world with its own data and config folders and drives its frames. The
 * constructor points the application at fresh folders before reloading the preferences and
 * emptying the log capture, both of which are shared between tests.
 */
#include "support/TestWorld.hpp"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace th::test {

TestWorld::TestWorld(uint32_t seed) : world_(WorldOptions{true, seed}) {
    namespace fs = std::filesystem;
    static int counter = 0;
    // The process id separates test programs running at once, the counter the worlds within one.
    dir_ = fs::temp_directory_path() / ("th-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "config");
    Application::SetPersistentDataPath((dir_ / "data").string());
    Application::SetConfigPath((dir_ / "config").string());
    PlayerPrefs::Reload();
    Debug::ClearCapture();
}

TestWorld::~TestWorld() {
    // What is still being written goes to these folders before they go.
    SaveStore::Flush();
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

void TestWorld::Step(int frames, double dt) {
    for (int i = 0; i < frames; ++i) world_.Frame(dt);
}

void TestWorld::StepSeconds(double seconds, double dt) {
    int n = static_cast<int>(seconds / dt + 0.5);
    Step(n, dt);
}

bool TestWorld::StepUntil(const std::function<bool()>& done, double realSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
        // `done` is tested before the deadline and before the first frame, so a condition that
        // already holds steps nothing.
        if (std::chrono::steady_clock::now() > end) return false;
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool TestWorld::LogContains(const std::string& s) { return Debug::Contains(s); }
int TestWorld::LogCount(const std::string& s) { return Debug::Count(s); }

}  // namespace th::test
