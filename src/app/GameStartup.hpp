#pragma once

namespace th {

// What the game installs into the engine, once, before the world starts: the
// game's changes to the vehicle package. The game's binary runs it from its
// command line; the game's tests and benchmarks from their own start.
void StartGame();

}  // namespace th
