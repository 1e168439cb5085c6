/*
 * Holds the table that ties each sound's name to its kind, peak level and recipe, and turns its
 * entries into WAV files. WriteSoundSet walks the table and passes each entry to Render, which
 * takes raw samples from Synthesize, treats the ends by kind, then scales and quantises them. Each
 * sound gets its own generator, so table order does not affect the samples.
 */
#include "soundgen/SoundSet.hpp"

#include <filesystem>

#include "soundgen/Wav.hpp"

namespace th::sound {

const std::vector<SoundDef>& SoundSet() {
    // Machine and world sounds peak near -3 dBFS; beds and the interface sit lower.
    static const std::vector<SoundDef> kSet = {
        {"air_brake", Kind::OneShot, -4, AirBrake},
        {"ambient_forest", Kind::Loop, -6, AmbientForest},
        {"button_click", Kind::OneShot, -12, ButtonClick},
        {"coin", Kind::OneShot, -8, Coin},
        {"crash", Kind::OneShot, -3, Crash},
        {"engine_diesel_high", Kind::Loop, -3, EngineDieselHigh},
        {"engine_diesel_idle", Kind::Loop, -3, EngineDieselIdle},
        {"engine_petrol_high", Kind::Loop, -3, EnginePetrolHigh},
        {"engine_petrol_idle", Kind::Loop, -3, EnginePetrolIdle},
        {"engine_start", Kind::OneShot, -3, EngineStart},
        {"engine_stop", Kind::OneShot, -3, EngineStop},
        {"fail", Kind::OneShot, -5, Fail},
        {"gear_shift", Kind::OneShot, -5, GearShift},
        {"horn", Kind::Loop, -3, Horn},
        {"hydraulic", Kind::Loop, -4, Hydraulic},
        {"log_fall", Kind::OneShot, -3, LogFall},
        {"mud", Kind::Loop, -4, Mud},
        {"rain", Kind::Loop, -6, Rain},
        {"rope_tension", Kind::Loop, -6, RopeTension},
        {"saw", Kind::Loop, -3, Saw},
        {"splash", Kind::OneShot, -3, Splash},
        {"tree_break", Kind::OneShot, -3, TreeBreak},
        {"ui_back", Kind::OneShot, -12, UiBack},
        {"upgrade", Kind::OneShot, -8, Upgrade},
        {"win", Kind::OneShot, -5, Win},
        {"winch", Kind::Loop, -5, Winch},
    };
    return kSet;
}

// Matches the exact name by linear scan and gives null for an unknown one. The pointer leads into
// the static table, so callers must not free it.
const SoundDef* FindSound(const std::string& name) {
    for (const SoundDef& d : SoundSet())
        if (name == d.name) return &d;
    return nullptr;
}

Signal Synthesize(const SoundDef& def) {
    // The seed comes from the name, so renaming a sound can change its noise.
    Rng rng(SeedOf(def.name));
    return def.make(rng);
}

std::vector<int16_t> Render(const SoundDef& def) {
    Signal x = Synthesize(def);
    if (def.kind == Kind::Loop) {
        // Loops are turned, not faded, since a fade would be heard as a dip at every repeat.
        RotateToQuietest(x);
    } else {
        // Guards against a recipe that leaves a step at either end.
        FadeIn(x, 0.001);
        FadeOut(x, 0.005);
    }
    // Follows the fades, which could otherwise pull a peak near either end below peakDb; -6 dB
    // means about half of full scale.
    NormalizePeak(x, def.peakDb);
    return Quantize(x);
}

// Stops at the first failure, leaving earlier files in place; error is set only when this returns
// false.
bool WriteSoundSet(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot make " + dir + ": " + ec.message();
        return false;
    }
    for (const SoundDef& d : SoundSet()) {
        const std::string path = (std::filesystem::path(dir) / (std::string(d.name) + ".wav")).string();
        if (!WriteFileBytes(path, EncodeWav(Render(d), kRate))) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace th::sound
