// The interface and the jingles.
#include "soundgen/SoundSet.hpp"
#include "soundgen/Voices.hpp"

namespace th::sound {

namespace {

struct Note {
    double at, seconds, midi, gain;
};

Timbre Brass() {
    Timbre t;
    t.tilt = 1.05;
    t.dark = 0.7;
    t.attack = 0.03;
    t.release = 0.12;
    t.vibratoCents = 12;
    t.vibratoDelay = 0.2;
    return t;
}

// A trombone with a mute: darker, slower to speak, sagging at the end.
Timbre MutedBrass() {
    Timbre t;
    t.tilt = 1.6;
    t.dark = 0.85;
    t.attack = 0.05;
    t.release = 0.2;
    t.vibratoHz = 5;
    t.vibratoCents = 10;
    t.vibratoDelay = 0.18;
    return t;
}

void Play(Signal& out, const std::vector<Note>& notes, const Timbre& timbre) {
    for (const Note& n : notes) AddTone(out, n.at, n.seconds, MidiHz(n.midi), n.gain, timbre);
}

}  // namespace

Signal Win(Rng&) {
    const int n = Samples(2.4);
    Signal out(n, 0.f);
    // A rising C major call that lands on the high tonic over the chord.
    const std::vector<Note> melody = {{0.00, 0.11, 67, 0.8}, {0.12, 0.11, 72, 0.85}, {0.24, 0.11, 76, 0.9},
                                      {0.36, 0.26, 79, 1.0}, {0.66, 0.12, 76, 0.8}, {0.80, 0.95, 84, 1.1}};
    Play(out, melody, Brass());
    Play(out, {{0.80, 0.95, 60, 0.3}, {0.80, 0.95, 64, 0.28}, {0.80, 0.95, 67, 0.28}, {0.80, 0.95, 72, 0.25}}, Brass());
    for (const Note& m : melody) AddBell(out, m.at, MidiHz(m.midi + 12), 0.25, 0.35);
    AddBell(out, 0.80, MidiHz(91), 0.15, 0.6);
    AddReverb(out, 0.25, 0.65, 0.72, 0.4, false);
    FadeOut(out, 0.3);
    return out;
}

Signal Fail(Rng&) {
    const int n = Samples(2.8);
    Signal out(n, 0.f);
    // Falling in C minor to a drooping tonic over a soft minor chord.
    Play(out, {{0.0, 0.3, 67, 0.9}, {0.4, 0.3, 63, 0.9}, {0.8, 0.3, 62, 0.9}}, MutedBrass());
    Timbre last = MutedBrass();
    last.bendCents = -40;
    last.vibratoCents = 25;
    Play(out, {{1.2, 1.05, 60, 1.0}}, last);
    Timbre pad = MutedBrass();
    pad.attack = 0.15;
    pad.vibratoCents = 0;
    Play(out, {{1.2, 1.0, 48, 0.22}, {1.2, 1.0, 51, 0.2}, {1.2, 1.0, 55, 0.2}}, pad);
    AddReverb(out, 0.2, 0.6, 0.7, 0.5, false);
    FadeOut(out, 0.3);
    return out;
}

Signal ButtonClick(Rng& rng) {
    const int n = Samples(0.09);
    Signal out(n, 0.f);
    // A soft wooden tock.
    AddModes(out, 0, {{1650, 0.006, 1.0}, {2900, 0.004, 0.4}, {4800, 0.002, 0.2}}, 1.0, false, 0.09);
    AddEvent(out, 0, Samples(0.001), false, [&](int i) { return 0.3 * rng.Bipolar() * (1.0 - i / 22.0); });
    return out;
}

Signal UiBack(Rng&) {
    const int n = Samples(0.16);
    Signal out(n, 0.f);
    // A short falling glide: the opposite of moving on.
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        phase += kTwoPi * (560 + 320 * std::exp(-t / 0.03)) / kRate;
        const double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.045);
        out[i] = static_cast<float>(env * (std::sin(phase) + 0.2 * std::sin(2 * phase)));
    }
    AddModes(out, 0, {{1300, 0.005, 1.0}, {2400, 0.003, 0.4}}, 0.4, false, 0.05);
    return out;
}

Signal Coin(Rng&) {
    const int n = Samples(0.9);
    Signal out(n, 0.f);
    // Two bright chimes a fourth apart, the second with a metallic shimmer.
    AddBell(out, 0.0, MidiHz(83), 0.7, 0.12);
    AddBell(out, 0.075, MidiHz(88), 1.0, 0.3);
    AddModes(out, Samples(0.075), {{5200, 0.08, 0.5}, {6800, 0.06, 0.4}, {8100, 0.05, 0.3}}, 0.25, false, 0.5);
    AddReverb(out, 0.15, 0.4, 0.6, 0.5, false);
    FadeOut(out, 0.2);
    return out;
}

Signal Upgrade(Rng& rng) {
    const int n = Samples(1.3);
    Signal out(n, 0.f);
    // A quick rising arpeggio with a shimmer sweeping up behind it.
    Timbre soft;
    soft.tilt = 2.0;
    soft.dark = 0.8;
    soft.attack = 0.01;
    soft.release = 0.15;
    const double notes[] = {72, 76, 79, 84, 88};
    for (int k = 0; k < 5; ++k) {
        const double at = 0.07 * k;
        AddTone(out, at, k == 4 ? 0.5 : 0.12, MidiHz(notes[k]), 0.45, soft);
        AddBell(out, at, MidiHz(notes[k]), 0.5, k == 4 ? 0.5 : 0.2);
    }
    Signal sweep = SweptNoise(
        rng, n, false, [](double t) { return 800 + 5200 * std::min(1.0, t / 0.4); }, 2.0,
        [](double t) { return std::min(1.0, t / 0.3) * std::exp(-std::max(0.0, t - 0.3) / 0.12); });
    Mix(out, sweep, 0.5);
    AddReverb(out, 0.25, 0.6, 0.7, 0.4, false);
    FadeOut(out, 0.3);
    return out;
}

}  // namespace th::sound
