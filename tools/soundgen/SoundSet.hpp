#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "soundgen/Dsp.hpp"

namespace th::sound {

enum class Kind {
    Loop,     // seamless: the game repeats it
    OneShot,  // starts and ends in silence
};

struct SoundDef {
    const char* name;  // file name without ".wav"; also the clip's key in the game
    Kind kind;
    double peakDb;     // level after normalising
    Signal (*make)(Rng& rng);
};

// Every sound of the game, in file-name order.
const std::vector<SoundDef>& SoundSet();
const SoundDef* FindSound(const std::string& name);

// The recipe's raw output from the sound's own fixed seed. A loop's seam is
// between its last and first sample.
Signal Synthesize(const SoundDef& def);
// The finished 16-bit samples: a loop turned to start at its quietest moment,
// a one-shot with its ends faded; normalised.
std::vector<int16_t> Render(const SoundDef& def);

// Writes every sound as NAME.wav into `dir` (made if missing).
bool WriteSoundSet(const std::string& dir, std::string& error);

// Recipes, one per sound, grouped by family.
Signal EngineDieselIdle(Rng&);
Signal EngineDieselHigh(Rng&);
Signal EnginePetrolIdle(Rng&);
Signal EnginePetrolHigh(Rng&);
Signal EngineStart(Rng&);
Signal EngineStop(Rng&);

Signal Hydraulic(Rng&);
Signal Horn(Rng&);
Signal Saw(Rng&);
Signal Winch(Rng&);
Signal RopeTension(Rng&);
Signal AirBrake(Rng&);
Signal GearShift(Rng&);
Signal Crash(Rng&);

Signal LogFall(Rng&);
Signal TreeBreak(Rng&);
Signal Mud(Rng&);
Signal Splash(Rng&);
Signal AmbientForest(Rng&);
Signal Rain(Rng&);

Signal Win(Rng&);
Signal Fail(Rng&);
Signal ButtonClick(Rng&);
Signal UiBack(Rng&);
Signal Coin(Rng&);
Signal Upgrade(Rng&);

}  // namespace th::sound
