// Engines: the loops the engine sound pitches and cross-fades by rpm, and
// the start and stop that frame them.
#include <algorithm>

#include "soundgen/SoundSet.hpp"
#include "soundgen/Voices.hpp"

namespace th::sound {

namespace {

// The rpm each loop is recorded at; the game pitches from these.
constexpr double kDieselIdleRpm = 700, kDieselHighRpm = 2100;
constexpr double kPetrolIdleRpm = 900, kPetrolHighRpm = 4200;

// A six-cylinder truck diesel: deep stack resonances and injector clatter.
EngineTone DieselIdleTone() {
    EngineTone t;
    t.cylinders = 6;
    t.pulseMs = 0.7;
    t.cylinderSpread = 0.12;
    t.cycleSpread = 0.05;
    t.jitter = 0.015;
    t.direct = 0.6;
    t.exhaust = {{85, 3, 0.8}, {180, 4, 0.9}, {330, 5, 0.9}, {560, 5, 1.0}, {900, 4, 0.8}, {1500, 3, 0.5}};
    t.knock = 1.4;
    t.knockHz = 2600;
    t.rumble = 0.08;
    t.drive = 2.0;
    t.lowpassHz = 6500;
    return t;
}

EngineTone DieselHighTone() {
    EngineTone t = DieselIdleTone();
    t.pulseMs = 0.5;
    t.cycleSpread = 0.04;
    t.knock = 0.25;
    t.intake = 0.7;
    t.intakeHz = 1100;
    t.rumble = 0.1;
    t.whistleHz = 4200;
    t.whistle = 0.012;
    t.drive = 2.4;
    return t;
}

// A four-cylinder petrol car: a lighter muffled burble, little clatter.
EngineTone PetrolIdleTone() {
    EngineTone t;
    t.cylinders = 4;
    t.pulseMs = 0.9;
    t.cylinderSpread = 0.1;
    t.cycleSpread = 0.15;
    t.jitter = 0.02;
    t.direct = 0.8;
    t.exhaust = {{160, 3, 0.8}, {360, 4, 0.8}, {780, 4, 0.55}, {1400, 3, 0.3}};
    t.knock = 0.06;
    t.knockHz = 3500;
    t.intake = 0.2;
    t.rumble = 0.04;
    t.drive = 1.3;
    t.lowpassHz = 5500;
    return t;
}

EngineTone PetrolHighTone() {
    EngineTone t = PetrolIdleTone();
    t.pulseMs = 0.45;
    t.cycleSpread = 0.05;
    t.intake = 0.6;
    t.intakeHz = 1300;
    t.rumble = 0.06;
    t.drive = 2.2;
    t.lowpassHz = 7000;
    return t;
}

Signal Steady(const EngineTone& tone, double rpm, int cycles, Rng& rng) {
    const int n = static_cast<int>(std::lround(cycles * CycleSamples(rpm)));
    return Engine(tone, n, true, [rpm](double) { return rpm; }, [](double) { return 1.0; }, rng);
}

double SmoothStep(double a, double b, double t) {
    double u = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

}  // namespace

Signal EngineDieselIdle(Rng& rng) { return Steady(DieselIdleTone(), kDieselIdleRpm, 12, rng); }
Signal EngineDieselHigh(Rng& rng) { return Steady(DieselHighTone(), kDieselHighRpm, 36, rng); }
Signal EnginePetrolIdle(Rng& rng) { return Steady(PetrolIdleTone(), kPetrolIdleRpm, 15, rng); }
Signal EnginePetrolHigh(Rng& rng) { return Steady(PetrolHighTone(), kPetrolHighRpm, 70, rng); }

Signal EngineStart(Rng& rng) {
    const double catchAt = 0.95, length = 2.6;
    const int n = Samples(length);
    // Cranking at ~200 rpm on compression alone, then it fires, flares and settles to idle.
    auto rpm = [&](double t) {
        if (t < 0.06) return 0.0;
        double crank = 120 + 80 * SmoothStep(0.06, 0.25, t);
        double flare = 1150 * SmoothStep(catchAt, catchAt + 0.35, t);
        double settle = -450 * SmoothStep(catchAt + 0.4, catchAt + 1.1, t);
        return std::max(crank, flare + settle);
    };
    auto load = [&](double t) { return t < catchAt ? 0.22 : 0.22 + 0.78 * SmoothStep(catchAt, catchAt + 0.08, t); };
    Signal out = Engine(DieselIdleTone(), n, false, rpm, load, rng);
    Gain(out, 0.8);

    // Starter motor: a geared whine that sags at every compression stroke.
    SawOsc armature;
    Biquad tone = Biquad::LowPass(1800), body = Biquad::Peak(700, 1.5, 6);
    double gearPhase = 0, enginePhase = 0;
    Signal starter(n, 0.f);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        if (t > catchAt + 0.4) break;
        enginePhase += rpm(t) / 60.0 * 3.0 / kRate;  // compression strokes of six cylinders
        const double sag = 1.0 - 0.25 * std::pow(0.5 + 0.5 * std::cos(kTwoPi * enginePhase), 4);
        const double spin = SmoothStep(0.0, 0.12, t) * (1.0 + 0.25 * SmoothStep(catchAt, catchAt + 0.1, t));
        const double level = SmoothStep(0.0, 0.03, t) * (1.0 - SmoothStep(catchAt, catchAt + 0.35, t));
        const double hz = 105 * spin * sag;
        gearPhase += kTwoPi * hz * 9 / kRate;
        starter[i] = static_cast<float>(level * (body(tone(armature(hz))) * 0.5 + 0.12 * std::sin(gearPhase)) * sag);
    }
    Mix(out, starter, 0.9);

    // The solenoid clunk that throws the pinion in.
    Signal clunk(n, 0.f);
    AddModes(clunk, 0, {{190, 0.03, 1.0}, {540, 0.02, 0.6}, {1450, 0.01, 0.4}, {3100, 0.005, 0.2}}, 1.0, false, 0.2);
    Mix(out, clunk, 0.5);
    FadeOut(out, 0.35);
    return out;
}

Signal EngineStop(Rng& rng) {
    const double cut = 0.15, stall = 1.05, length = 1.8;
    const int n = Samples(length);
    auto rpm = [&](double t) {
        if (t < cut) return kDieselIdleRpm;
        double u = std::clamp((t - cut) / (stall - cut), 0.0, 1.0);
        return kDieselIdleRpm * std::pow(1.0 - u, 0.8);
    };
    // Fuel off: the firings fade to bare compression as it runs down.
    auto load = [&](double t) { return 1.0 - 0.75 * SmoothStep(cut, cut + 0.12, t); };
    Signal out = Engine(DieselIdleTone(), n, false, rpm, load, rng);

    // The block rocks on its mounts as it stops, and the cab rattles once.
    AddThud(out, stall - 0.05, 45, 0.5, 0.06, rng);
    AddModes(out, Samples(stall - 0.05), {{110, 0.05, 1.0}, {260, 0.04, 0.6}, {540, 0.03, 0.3}}, 0.5, false, 0.3);
    Signal rattle = Noise(rng, Samples(0.25));
    Biquad band = Biquad::BandPass(1300, 2.5);
    Process(rattle, band);
    Shape(rattle, [](double t) { return (0.5 + 0.5 * std::cos(kTwoPi * 26 * t)) * std::exp(-t / 0.06); });
    Mix(out, rattle, 0.35, Samples(stall - 0.03));
    FadeOut(out, 0.3);
    return out;
}

}  // namespace th::sound
