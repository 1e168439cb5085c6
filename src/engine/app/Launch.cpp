/*
 * Keeps one process-wide set of launch options and a list of boot hooks that run lowest order
 * first.
 */
#include "engine/app/Launch.hpp"

#include <algorithm>
#include <vector>

namespace th {

namespace {
LaunchOptions& opts() {
    static LaunchOptions o;
    return o;
}
struct Hook {
    int order;
    const char* name;
    BootHook fn;
};
// A function-local static is built on first use, so static registrars can add hooks whatever order
// they initialize in.
std::vector<Hook>& hooks() {
    static std::vector<Hook> h;
    return h;
}
}  // namespace

const LaunchOptions& launchOptions() { return opts(); }
void SetLaunchOptions(const LaunchOptions& o) { opts() = o; }

void RegisterBootHook(int order, const char* name, BootHook hook) { hooks().push_back({order, name, hook}); }

void RunBootHooks(World& w, const LaunchOptions& o) {
    auto h = hooks();
    std::stable_sort(h.begin(), h.end(), [](const Hook& a, const Hook& b) { return a.order < b.order; });
    for (auto& x : h) x.fn(w, o);
}

}  // namespace th
