/*
 * Keeps a process-wide list of handlers and calls them in the order they were added, on the
 * dispatching thread.
 */
#include "engine/app/WindowEvents.hpp"

#include <vector>

namespace th::window {

namespace {
std::vector<std::function<void(const SDL_Event&)>>& handlers() {
    static std::vector<std::function<void(const SDL_Event&)>> h;
    return h;
}
bool g_exists = false;
}  // namespace

void AddEventHandler(std::function<void(const SDL_Event&)> handler) { handlers().push_back(std::move(handler)); }
void Dispatch(const SDL_Event& e) {
    // A handler must not add another from inside its call: growing the vector would invalidate
    // this loop.
    for (auto& h : handlers()) h(e);
}
bool exists() { return g_exists; }
void SetExists(bool on) { g_exists = on; }

}  // namespace th::window
