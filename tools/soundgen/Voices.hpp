#pragma once
#include <functional>
#include <vector>

#include "soundgen/Dsp.hpp"

// Voices shared by several sounds: an engine, tuned notes, bells, bubbles,
// thuds and swept noise.
namespace th::sound {

using Curve = std::function<double(double)>;  // a value over time in seconds

struct Formant {
    double hz, q, gain;
};

// A piston engine as a train of combustion pulses through exhaust resonances.
struct EngineTone {
    int cylinders = 6;
    double pulseMs = 2.5;          // rise time of one combustion pulse
    double cylinderSpread = 0.1;   // fixed level differences between cylinders
    double cycleSpread = 0.06;     // random level change from firing to firing
    double jitter = 0.02;          // timing wander, fraction of the firing gap
    double direct = 1.0;           // the low thump of the pulses themselves
    std::vector<Formant> exhaust;  // pipe and body resonances
    double knock = 0.0;            // diesel clatter at each firing
    double knockHz = 2500;
    double intake = 0.0;           // breathy noise riding on the firings
    double intakeHz = 900;
    double rumble = 0.0;           // steady low mechanical noise
    double whistleHz = 0, whistle = 0;  // turbocharger
    double drive = 1.5;            // saturation of the whole
    double lowpassHz = 6000;
};

// Renders `length` samples. `rpm` and `load` (0..1, the combustion strength)
// are read per sample. A loop must hold a whole number of engine cycles.
Signal Engine(const EngineTone& tone, int length, bool loop, const Curve& rpm, const Curve& load, Rng& rng);
// Samples in one engine cycle (two turns) at a given rpm.
double CycleSamples(double rpm);

// A tuned note built from harmonics, brightening as it swells (brass, reeds).
struct Timbre {
    double tilt = 1.0;           // partial n has level n^-tilt at full brightness
    double dark = 0.5;           // how much the upper partials are held back at low level
    double attack = 0.02, release = 0.12;
    double vibratoHz = 5.5, vibratoCents = 0, vibratoDelay = 0.15;
    double bendCents = 0;        // glide over the note (negative: droop)
    double maxHz = 9000;
};
void AddTone(Signal& out, double start, double seconds, double hz, double gain, const Timbre& timbre);

// A struck metal bar (glockenspiel-like partials).
void AddBell(Signal& out, double start, double hz, double gain, double decay);

// A bubble: a sine whose pitch rises as it decays. Placed in samples.
void AddBubble(Signal& out, long start, double hz, double gain, double decay, bool loop);

// Something heavy meeting the ground: a low sine falling in pitch, with a
// short burst of dull noise.
void AddThud(Signal& out, double start, double hz, double gain, double decay, Rng& rng);

// Noise through a band-pass whose centre and level follow curves.
// In a loop the curves must come back to their start value at the wrap.
Signal SweptNoise(Rng& rng, int length, bool loop, const Curve& hz, double q, const Curve& level);

// A tone of harmonics with fixed levels, exactly periodic over the buffer (a loop).
void AddHarmonics(Signal& loop, double hz, const std::vector<double>& levels, double gain);
// A slow level wander around 1 made of whole-cycle sines, so it loops over `seconds`.
double Wander(double t, double seconds, double depth, int a, int b);
// Band-passed noise (optionally high-passed first).
Signal BandNoise(Rng& rng, int length, bool loop, double hz, double q, double highHz = 0);
// Adds a room: `wet` of the reverb on top of the dry sound.
void AddReverb(Signal& x, double wet, double size, double feedback, double damp, bool loop);
// Normalises, then soft-clips: the grit of a loud machine.
void Saturate(Signal& x, double drive);

// Rings a signal through a bank of parallel band-passes (a resonant body).
void Resonate(Signal& x, const std::vector<Formant>& bank, bool loop);

// Runs a process over a one-shot, or as a loop when `loop` is set.
template <class F>
void Filter(Signal& x, bool loop, F&& f) {
    if (loop) ProcessLoop(x, f);
    else Process(x, f);
}

}  // namespace th::sound
