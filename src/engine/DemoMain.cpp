// The engine's own binary: the engine's demo scenes (demo, ui_demo,
// vehicle_demo) and the engine's tests run it, with no game installed.
#include "engine/Main.hpp"

int main(int argc, char** argv) { return th::RunMain(argc, argv); }
