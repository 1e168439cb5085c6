// The Taiga Haul binary: the engine's command line with the game installed.
#include "app/GameStartup.hpp"
#include "engine/Main.hpp"

int main(int argc, char** argv) { return th::RunMain(argc, argv, th::StartGame); }
