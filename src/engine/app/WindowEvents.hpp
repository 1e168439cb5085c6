#pragma once
// Platform-internal: the window's event pump hands every SDL event to the
// services that want it (input, UI pointer events, the debug overlay).
#include <functional>

union SDL_Event;

namespace th::window {

void AddEventHandler(std::function<void(const SDL_Event&)> handler);
// Called by the window for each event it polls.
void Dispatch(const SDL_Event& e);
// True when a real window exists (events are flowing).
bool exists();
void SetExists(bool on);

}  // namespace th::window
