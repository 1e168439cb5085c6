// Machinery: hydraulics, horn, saw, winch, cable, brakes, gears and crashes.
#include <algorithm>

#include "soundgen/SoundSet.hpp"
#include "soundgen/Voices.hpp"

namespace th::sound {

Signal Hydraulic(Rng& rng) {
    const double seconds = 2.4;
    const int n = Samples(seconds);
    Signal out(n, 0.f);
    // Gear pump whine: the tooth rate with its ripple harmonics, sagging with load.
    const double pump = LoopHz(310, n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        phase += kTwoPi * pump * (1.0 + 0.015 * std::sin(kTwoPi * 3 * t / seconds)) / kRate;
        const double v = std::sin(phase) + 0.45 * std::sin(2 * phase + 0.4) + 0.3 * std::sin(3 * phase + 1.1) +
                         0.12 * std::sin(5 * phase + 2.0);
        out[i] = static_cast<float>(0.32 * v * Wander(t, seconds, 0.12, 5, 11));
    }
    // Oil forced through the valve: hiss above, turbulence in the middle, the pump's body below.
    Signal hiss = BandNoise(rng, n, true, 4800, 0.7, 2500);
    Signal flow = BandNoise(rng, n, true, 950, 1.4);
    Signal body = BandNoise(rng, n, true, 120, 0.9);
    Shape(hiss, [&](double t) { return Wander(t, seconds, 0.25, 2, 7); });
    Shape(flow, [&](double t) { return Wander(t, seconds, 0.3, 3, 8); });
    Mix(out, hiss, 0.4);
    Mix(out, flow, 0.8);
    Mix(out, body, 0.9);
    return out;
}

Signal Horn(Rng& rng) {
    // Two air trumpets a wide major third apart; one second holds whole cycles of both.
    const int n = Samples(1.0);
    Signal out(n, 0.f);
    for (double hz : {185.0, 233.0}) {
        std::vector<double> levels;
        for (int h = 1; hz * h < 8000; ++h) levels.push_back(std::pow(h, -0.75));
        AddHarmonics(out, hz, levels, hz < 200 ? 1.0 : 0.85);
    }
    Signal air = BandNoise(rng, n, true, 2200, 0.8);
    Mix(out, air, 0.05 * Peak(out) / std::max(1e-9, Peak(air)));
    // The bells' resonances and the diaphragm's blare.
    Biquad bell1 = Biquad::Peak(560, 1.0, 6), bell2 = Biquad::Peak(1350, 1.2, 5), bell3 = Biquad::Peak(2800, 1.5, 2);
    Biquad top = Biquad::LowPass(6500);
    ProcessLoop(out, [&](double v) { return top(bell3(bell2(bell1(v)))); });
    Saturate(out, 1.7);
    return out;
}

Signal Saw(Rng& rng) {
    const double seconds = 2.0;
    const int n = Samples(seconds);
    auto bite = [&](double t) { return 0.8 + 0.2 * std::sin(kTwoPi * 2 * t / seconds); };  // the cut's load
    // Hydraulic saw motor: a bright sawtooth that drags under the cut.
    Signal motor(n, 0.f);
    SawOsc osc;
    const double hz = LoopHz(185, n);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        motor[i] = static_cast<float>(osc(hz * (1.0 - 0.035 * std::sin(kTwoPi * 2 * t / seconds))));
    }
    Biquad motorTone = Biquad::LowPass(2400), motorBody = Biquad::Peak(740, 1.2, 5);
    ProcessLoop(motor, [&](double v) { return motorBody(motorTone(v)); });
    // The chain: rasping noise chopped at the cutter rate.
    Signal chain = BandNoise(rng, n, true, 3300, 0.8, 1200);
    const double teeth = LoopHz(960, n);
    Shape(chain, [&](double t) { return (0.55 + 0.45 * std::sin(kTwoPi * teeth * t)) * bite(t); });
    // Chips torn from the wood.
    Signal chips(n, 0.f);
    for (int k = 0; k < 260; ++k) {
        const long at = rng.Int(0, n);
        const double level = rng.Range(0.2, 1.0) * bite(double(at) / kRate);
        AddEvent(chips, at, Samples(0.004), true, [&](int i) { return level * rng.Bipolar() * std::exp(-i / 18.0); });
    }
    Biquad chipBand = Biquad::BandPass(4200, 1.0);
    ProcessLoop(chips, chipBand);
    Signal out = motor;
    Gain(out, 0.5);
    Mix(out, chain, 1.4);
    Mix(out, chips, 0.9);
    Saturate(out, 1.8);
    Biquad top = Biquad::LowPass(8500);
    ProcessLoop(out, top);
    return out;
}

Signal Winch(Rng& rng) {
    const double seconds = 2.0;
    const int n = Samples(seconds);
    Signal out(n, 0.f);
    // Motor buzz and the planetary gears' whine, fluttering with the drum's turn.
    Signal motor(n, 0.f);
    SawOsc osc;
    const double hz = LoopHz(120, n), turn = LoopHz(6, n);
    for (int i = 0; i < n; ++i) motor[i] = static_cast<float>(osc(hz));
    Biquad motorTone = Biquad::LowPass(900);
    ProcessLoop(motor, motorTone);
    Mix(out, motor, 0.45);
    Signal whine(n, 0.f);
    AddHarmonics(whine, 640, {1.0, 0.35, 0.12}, 0.3);
    Shape(whine, [&](double t) { return 0.75 + 0.25 * std::sin(kTwoPi * turn * t); });
    Mix(out, whine);
    // Cable laying onto the drum, and the strands ticking as they seat.
    Signal lay = BandNoise(rng, n, true, 520, 1.0);
    Mix(out, lay, 0.35);
    const int ticks = 14;
    for (int k = 0; k < ticks; ++k) {
        const long at = static_cast<long>(k * n / ticks) + rng.Int(-400, 400);
        AddModes(out, at, {{2300, 0.012, 1.0}, {3700, 0.008, 0.6}, {1250, 0.02, 0.4}}, rng.Range(0.05, 0.12), true, 0.1);
    }
    return out;
}

Signal RopeTension(Rng& rng) {
    const double seconds = 2.4;
    const int n = Samples(seconds);
    // A taut steel cable hums on its low modes.
    Signal out(n, 0.f);
    AddHarmonics(out, 98, {1.0, 0.5, 0.25, 0.15}, 0.1);
    Shape(out, [&](double t) { return Wander(t, seconds, 0.3, 1, 3); });
    // Stick-slip creaks: bursts of impulses at a sliding rate through the fittings' resonances.
    Signal creak(n, 0.f);
    for (int c = 0; c < 3; ++c) {
        const long start = static_cast<long>(c * n / 3) + rng.Int(0, n / 6);
        const double len = rng.Range(0.25, 0.5), rate0 = rng.Range(35, 60), rate1 = rng.Range(70, 120);
        double phase = 0;
        for (int i = 0; i < Samples(len); ++i) {
            const double u = double(i) / Samples(len);
            phase += (rate0 + (rate1 - rate0) * u) / kRate;
            if (phase < 1.0) continue;
            phase -= 1.0;
            const double level = std::sin(kPi * u) * rng.Range(0.6, 1.0);
            AddEvent(creak, start + i, 3, true, [&](int k) { return k == 0 ? level : -0.5 * level; });
        }
    }
    std::vector<Biquad> fittings = {Biquad::BandPass(620, 8), Biquad::BandPass(1430, 10), Biquad::BandPass(2350, 9)};
    ProcessLoop(creak, [&](double v) { return fittings[0](v) + 0.7 * fittings[1](v) + 0.4 * fittings[2](v); });
    Mix(out, creak, 8.0);
    return out;
}

Signal AirBrake(Rng& rng) {
    const double seconds = 1.4;
    const int n = Samples(seconds);
    Signal out(n, 0.f);
    // Valve pop, then the release: a bright hiss whose pitch sinks as the pressure falls.
    AddThud(out, 0.0, 110, 0.5, 0.03, rng);
    AddModes(out, 0, {{2600, 0.006, 1.0}, {4100, 0.004, 0.6}}, 0.25, false, 0.05);
    Signal hiss = SweptNoise(
        rng, n, false, [](double t) { return 3000 + 3800 * std::exp(-t / 0.35); }, 0.9,
        [](double t) { return std::min(1.0, t / 0.008) * (0.25 * std::exp(-t / 0.05) + std::exp(-t / 0.3)); });
    Signal air = Noise(rng, n);
    Biquad high = Biquad::HighPass(5000);
    Process(air, high);
    Shape(air, [](double t) { return std::min(1.0, t / 0.005) * std::exp(-t / 0.18); });
    Mix(out, hiss, 1.6);
    Mix(out, air, 0.35);
    return out;
}

Signal GearShift(Rng& rng) {
    const int n = Samples(0.42);
    Signal out(n, 0.f);
    // The lever's click, the dogs meeting, then the gear seating a moment later.
    AddModes(out, 0, {{2200, 0.008, 1.0}, {3400, 0.006, 0.5}}, 0.2, false, 0.06);
    const std::vector<Mode> clunk = {{95, 0.07, 1.0},    {232, 0.05, 0.8},   {488, 0.04, 0.6},
                                     {930, 0.025, 0.45}, {1760, 0.015, 0.3}, {3150, 0.008, 0.2}};
    AddModes(out, Samples(0.07), clunk, 1.0, false, 0.35);
    AddModes(out, Samples(0.115), clunk, 0.35, false, 0.3);
    Signal knock = Noise(rng, Samples(0.05));
    Biquad low = Biquad::LowPass(1500);
    for (size_t i = 0; i < knock.size(); ++i) knock[i] = static_cast<float>(low(knock[i]) * std::exp(-double(i) / (0.012 * kRate)));
    Mix(out, knock, 0.7, Samples(0.07));
    return out;
}

Signal Crash(Rng& rng) {
    const double seconds = 1.5;
    const int n = Samples(seconds);
    Signal out(n, 0.f);
    AddThud(out, 0.0, 58, 0.8, 0.07, rng);
    // Crumpling sheet metal: a dense burst of noise grains, harsh and mid-heavy.
    Signal crunch(n, 0.f);
    for (int g = 0; g < 140; ++g) {
        const double t = 0.35 * std::pow(rng.Uniform(), 1.6);
        const double level = rng.Range(0.3, 1.0) * std::exp(-t / 0.15);
        const int len = Samples(rng.Range(0.002, 0.012));
        AddEvent(crunch, Samples(t), len, false, [&](int i) { return level * rng.Bipolar() * std::sin(kPi * i / len); });
    }
    Biquad crunchHigh = Biquad::HighPass(250), crunchMid = Biquad::Peak(1400, 0.8, 9), crunchTop = Biquad::LowPass(7000);
    Process(crunch, [&](double v) { return crunchTop(crunchMid(crunchHigh(v))); });
    Mix(out, crunch, 1.2);
    // The panels clang: many close modes that die quickly, so it reads as metal, not a bell.
    std::vector<Mode> panels;
    for (int m = 0; m < 60; ++m) {
        const double hz = 220 * std::pow(6000.0 / 220, rng.Uniform());
        panels.push_back({hz, rng.Range(0.04, 0.1) + 0.2 * std::pow(220 / hz, 0.8), rng.Range(0.3, 1.0) * std::pow(300 / hz, 0.3)});
    }
    AddModes(out, 0, panels, 0.06, false, seconds);
    AddModes(out, Samples(0.05), panels, 0.03, false, seconds - 0.05);
    // Bits falling off and bouncing.
    double t = 0.25;
    for (int k = 0; k < 8; ++k) {
        t += rng.Range(0.05, 0.14);
        const double hz = rng.Range(2200, 5500);
        AddModes(out, Samples(t), {{hz, 0.025, 1.0}, {hz * 1.47, 0.015, 0.5}}, 0.12 * std::exp(-(t - 0.25) / 0.5), false, 0.15);
    }
    AddReverb(out, 0.18, 0.35, 0.55, 0.4, false);
    Saturate(out, 1.5);
    FadeOut(out, 0.25);
    return out;
}

}  // namespace th::sound
