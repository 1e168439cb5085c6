#pragma once
#include <string>
#include <vector>

#include "soundgen/Dsp.hpp"

// Measurements of a sound, for the report and for the checks that stand in
// for listening.
namespace th::sound {

struct Stats {
    double seconds = 0;
    double peakDb = -300;
    double rmsDb = -300;
    double centroidHz = 0;  // the "brightness": magnitude-weighted mean frequency
};
Stats Measure(const Signal& x, int rate);

// Averaged magnitude spectrum (Hann windows of `size`, a power of two) over
// samples [from, to); bin k is k * rate / size Hz.
std::vector<double> Spectrum(const Signal& x, int size, long from = 0, long to = -1);

// The step across a loop's wrap (last sample to first) in units of the RMS
// step between neighbouring samples. A cut through a smooth wave scores high.
double WrapJump(const Signal& x);

// The repetition rate between minHz and maxHz: the first strong peak of the
// normalised autocorrelation (McLeod's method), so a subharmonic from uneven
// cycles does not win. 0 when nothing repeats.
double PeriodicityHz(const Signal& x, int rate, double minHz, double maxHz);

// The lowest spectral peak in [minHz, maxHz] at least `fraction` as strong as
// the strongest there: the fundamental of a chord of harmonic tones.
double LowestStrongPeakHz(const Signal& x, int rate, double minHz, double maxHz, double fraction);

// The strongest spectral peak in [minHz, maxHz] between two times.
double StrongestPeakHz(const Signal& x, int rate, double fromSec, double toSec, double minHz, double maxHz);

// The key whose profile (Krumhansl-Kessler) best matches the sound's pitch classes.
struct Key {
    int tonic = 0;  // 0 = C
    bool major = true;
    double score = 0;       // correlation of the best key
    double otherMode = 0;   // correlation of the best key of the other mode
    std::string Name() const;
};
Key EstimateKey(const Signal& x, int rate);

}  // namespace th::sound
