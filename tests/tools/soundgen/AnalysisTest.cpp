// The measurements that stand in for listening, checked on sounds whose
// answer is known, so the checks on the real set can be trusted.
#include <gtest/gtest.h>

#include "soundgen/Analysis.hpp"
#include "soundgen/Voices.hpp"

using namespace th::sound;

namespace {

Signal Sine(double hz, int n, double phase = 0) {
    Signal x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(0.5 * std::sin(kTwoPi * hz * i / kRate + phase));
    return x;
}

// Harmonic tones, one after another (a melody) or together (a chord).
Signal Notes(const std::vector<double>& midi, bool together, double seconds = 0.4) {
    const int len = Samples(seconds);
    Signal x(static_cast<size_t>(together ? len : len * static_cast<int>(midi.size())), 0.f);
    for (size_t k = 0; k < midi.size(); ++k) {
        const double hz = MidiHz(midi[k]);
        for (int i = 0; i < len; ++i)
            for (int h = 1; h <= 4; ++h)
                x[(together ? 0 : k * len) + i] += static_cast<float>(0.2 / h * std::sin(kTwoPi * h * hz * i / kRate));
    }
    return x;
}

}  // namespace

TEST(SoundAnalysis, WrapJumpTellsACutFromASeamlessLoop) {
    const int n = Samples(1.0);
    EXPECT_LT(WrapJump(Sine(LoopHz(50.3, n), n)), 1.5);  // whole cycles: meets itself
    EXPECT_GT(WrapJump(Sine(50.3, n, 0.3)), 10);         // cut mid-cycle: a click

    // Low-passed noise: filtered as a loop it wraps cleanly, filtered once through it does not.
    Rng rng(7);
    const Signal noise = Noise(rng, n);
    Signal once = noise, looped = noise;
    Biquad a = Biquad::LowPass(300), b = Biquad::LowPass(300);
    Process(once, [&](double v) { return a(v); });
    ProcessLoop(looped, [&](double v) { return b(v); });
    EXPECT_GT(WrapJump(once), 5);
    EXPECT_LT(WrapJump(looped), 3);
}

TEST(SoundAnalysis, PeriodicityFindsTheFiringRateNotTheUnevenCycle) {
    // 35 pulses a second, every other one weaker: the cycle repeats at 17.5 Hz,
    // but what is heard (and what the engine's pitch follows) is 35.
    const int n = Samples(1.5);
    Signal x(static_cast<size_t>(n), 0.f);
    const double gap = kRate / 35.0;
    for (int k = 0; k * gap + 200 < n; ++k)
        for (int i = 0; i < 200; ++i)
            x[static_cast<size_t>(k * gap) + i] += static_cast<float>((k % 2 ? 0.75 : 1.0) * std::exp(-i / 30.0) * std::sin(i * 0.2));
    EXPECT_NEAR(PeriodicityHz(x, kRate, 15, 400), 35.0, 0.5);
    EXPECT_NEAR(PeriodicityHz(Sine(185, n), kRate, 15, 400), 185.0, 1.0);
    Rng rng(3);
    EXPECT_EQ(PeriodicityHz(Noise(rng, n), kRate, 15, 400), 0.0);
}

TEST(SoundAnalysis, LowestStrongPeakIsTheChordsBottomNote) {
    const int n = Samples(1.0);
    Signal x = Sine(185, n);
    Mix(x, Sine(233, n), 1.4);  // the upper note louder: still the bottom one is found
    Mix(x, Sine(40, n), 0.1);   // a faint hum below does not count
    EXPECT_NEAR(LowestStrongPeakHz(x, kRate, 30, 2000, 0.3), 185.0, 2.0);
}

TEST(SoundAnalysis, KeyAndMelodyDirection) {
    struct Case {
        const char* what;
        Signal sound;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"C major arpeggio", Notes({60, 64, 67, 72, 67, 64, 60}, false), "C major"},
        {"A minor arpeggio", Notes({57, 60, 64, 69, 64, 60, 57}, false), "A minor"},
        {"G major chord", Notes({55, 59, 62, 67}, true, 1.5), "G major"},
        {"D minor scale", Notes({62, 64, 65, 67, 69, 70, 72, 74, 62}, false), "D minor"},
    };
    for (const Case& c : cases) {
        const Key key = EstimateKey(c.sound, kRate);
        EXPECT_EQ(key.Name(), c.key) << c.what;
        EXPECT_GT(key.score, key.otherMode) << c.what;
    }
    const Signal falling = Notes({67, 63, 60}, false);
    EXPECT_NEAR(StrongestPeakHz(falling, kRate, 0.0, 0.3, 100, 1200), MidiHz(67), 3);
    EXPECT_NEAR(StrongestPeakHz(falling, kRate, 0.85, 1.15, 100, 1200), MidiHz(60), 3);
}
