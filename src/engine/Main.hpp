#pragma once

namespace th {

// The command line of a binary built on the engine (`--help` lists it): reads
// the options, boots the services, loads the first scene and runs the frame
// loop until the run ends; returns the exit status. A game passes its
// start-up as `startGame`, run once before the world is made: it installs the
// game's hooks into the engine there.
int RunMain(int argc, char** argv, void (*startGame)() = nullptr);

}  // namespace th
