#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

// Small signal-processing parts for the sound generator. Everything is plain
// double arithmetic from a fixed seed, so a run reproduces its output exactly.
namespace th::sound {

using Signal = std::vector<float>;

constexpr int kRate = 22050;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
inline double DbToGain(double db) { return std::pow(10.0, db / 20.0); }
inline double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// The nearest frequency with a whole number of cycles in `length` samples, so
// that a tone in a loop meets itself at the wrap.
double LoopHz(double hz, int length);

// splitmix64: tiny, fast and the same on every platform (std distributions are not).
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double Range(double a, double b) { return a + (b - a) * Uniform(); }
    double Bipolar() { return 2.0 * Uniform() - 1.0; }
    int Int(int a, int b) { return a + static_cast<int>(Uniform() * (b - a)); }  // [a, b)
    double Gauss();

private:
    uint64_t state_;
};

uint64_t SeedOf(const char* name);

// Biquad filter (transposed direct form II) with the usual cookbook shapes.
// Coefficients can be swapped while running (Retune) to sweep a filter.
class Biquad {
public:
    static Biquad LowPass(double hz, double q = 0.7071);
    static Biquad HighPass(double hz, double q = 0.7071);
    static Biquad BandPass(double hz, double q);  // unity gain at the centre
    static Biquad Peak(double hz, double q, double gainDb);

    double operator()(double x) {
        double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }
    void Retune(const Biquad& shape);

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

// A damped sine resonance: what a struck plate, a log or a bubble leaves behind.
struct Mode {
    double hz;
    double decay;  // seconds to fall by 1/e
    double gain;
};

// Mono Schroeder reverb (parallel damped combs into series all-passes).
class Reverb {
public:
    // size 0..1 scales the delays, feedback 0..1 the tail, damp 0..1 the darkening.
    Reverb(double size, double feedback, double damp);
    double operator()(double x);

private:
    struct Line {
        std::vector<float> buf;
        size_t pos = 0;
        double store = 0;
    };
    std::vector<Line> combs_, passes_;
    double feedback_, damp_;
};

// Band-limited sawtooth (PolyBLEP); frequency may change every sample.
class SawOsc {
public:
    double operator()(double hz);
    double phase = 0;
};

// Buffer helpers.
void Gain(Signal& x, double g);
void Mix(Signal& into, const Signal& x, double g = 1.0, int offset = 0);
double Peak(const Signal& x);
void NormalizePeak(Signal& x, double db);
void FadeIn(Signal& x, double seconds);
void FadeOut(Signal& x, double seconds);
// Multiplies every sample by env(t), t in seconds.
void Shape(Signal& x, const std::function<double(double)>& env);
// Turns a circular buffer so that it starts at its quietest moment: a loop
// started by the game then begins without a bump.
void RotateToQuietest(Signal& x);

// Runs a stateful per-sample process over a buffer.
template <class F>
void Process(Signal& x, F&& f) {
    for (float& v : x) v = static_cast<float>(f(v));
}
// The same for a loop: one pass to settle every filter on the buffer's own
// end, then the real pass, so the output is periodic and the wrap is seamless.
template <class F>
void ProcessLoop(Signal& x, F&& f) {
    for (float v : x) f(v);
    Process(x, f);
}

// Adds `len` samples of fn(i) at `start`; a loop wraps them round its end,
// a one-shot drops what falls outside.
template <class F>
void AddEvent(Signal& out, long start, int len, bool loop, F&& fn) {
    const long n = static_cast<long>(out.size());
    for (int i = 0; i < len; ++i) {
        long k = start + i;
        if (loop) {
            k %= n;
            if (k < 0) k += n;
        } else if (k < 0 || k >= n) {
            continue;
        }
        out[k] += static_cast<float>(fn(i));
    }
}

// A struck resonant body: the sum of decaying modes, `len` long, added at start.
void AddModes(Signal& out, long start, const std::vector<Mode>& modes, double gain, bool loop, double seconds);

// White noise of n samples.
Signal Noise(Rng& rng, int n);

}  // namespace th::sound
