// The world: wood, mud, water, wind and rain.
#include <algorithm>

#include "soundgen/SoundSet.hpp"
#include "soundgen/Voices.hpp"

namespace th::sound {

namespace {

// A heavy log's body: damped resonances, low and woody.
const std::vector<Formant> kLogBody = {{150, 5, 1.0}, {340, 6, 0.8}, {620, 6, 0.55}, {1000, 5, 0.35}, {1600, 4, 0.2}};

// A knock on a resonant body: a short burst of noise rung through its resonances.
Signal Struck(Rng& rng, const std::vector<Formant>& body, double seconds, double burstMs) {
    Signal x(static_cast<size_t>(Samples(seconds)), 0.f);
    const double tau = burstMs * 1e-3 * kRate;
    for (int i = 0; i < static_cast<int>(tau * 5) && i < static_cast<int>(x.size()); ++i)
        x[i] = static_cast<float>(rng.Bipolar() * std::exp(-i / tau));
    Resonate(x, body, false);
    return x;
}

// The same body struck a little differently, so repeated hits do not sound copied.
std::vector<Formant> Vary(const std::vector<Formant>& body, Rng& rng, double spread) {
    std::vector<Formant> out = body;
    for (Formant& f : out) {
        f.hz *= 1.0 + spread * rng.Bipolar();
        f.gain *= rng.Range(0.6, 1.0);
    }
    return out;
}

// Sharp clicks: cracking fibres, bark, twigs (to be rung through a body).
void AddCrackle(Signal& out, long at, double level, Rng& rng) {
    const int len = Samples(0.003);
    AddEvent(out, at, len, false, [&](int i) { return level * rng.Bipolar() * (1.0 - double(i) / len); });
}

// Leaves and needles brushing: fine high grains.
void AddRustle(Signal& out, double from, double to, int grains, const Curve& level, Rng& rng) {
    for (int g = 0; g < grains; ++g) {
        const double t = rng.Range(from, to);
        const double a = level(t) * rng.Range(0.2, 1.0);
        const int len = Samples(rng.Range(0.002, 0.008));
        AddEvent(out, Samples(t), len, false, [&](int i) { return a * rng.Bipolar() * std::sin(kPi * i / len); });
    }
}

}  // namespace

Signal LogFall(Rng& rng) {
    const int n = Samples(1.6);
    Signal out(n, 0.f);
    // The first hit, two bounces, then it rolls to rest.
    const double hits[][2] = {{0.02, 1.0}, {0.21, 0.45}, {0.33, 0.22}};
    for (const auto& h : hits) {
        AddThud(out, h[0], 65, 0.6 * h[1], 0.06, rng);
        Mix(out, Struck(rng, Vary(kLogBody, rng, 0.05), 0.4, 3), 1.4 * h[1], Samples(h[0]));
    }
    Signal grit(n, 0.f);
    for (int k = 0; k < 40; ++k) AddCrackle(grit, Samples(0.02 + 0.45 * std::pow(rng.Uniform(), 2)), rng.Range(0.1, 0.6), rng);
    Resonate(grit, {{1800, 1.2, 1.0}, {3600, 1.5, 0.6}}, false);
    Mix(out, grit, 0.5);
    Signal roll = Noise(rng, n);
    Biquad rollBand = Biquad::BandPass(260, 1.2);
    Process(roll, rollBand);
    Shape(roll, [](double t) {
        return std::clamp((t - 0.34) / 0.05, 0.0, 1.0) * std::exp(-std::max(0.0, t - 0.34) / 0.22) * (0.7 + 0.3 * std::sin(kTwoPi * 9 * t));
    });
    Mix(out, roll, 0.6);
    AddReverb(out, 0.12, 0.5, 0.6, 0.5, false);
    FadeOut(out, 0.3);
    return out;
}

Signal TreeBreak(Rng& rng) {
    const double breakAt = 1.1, landAt = 2.9, seconds = 4.4;
    const int n = Samples(seconds);
    Signal out(n, 0.f);
    const std::vector<Formant> trunk = {{210, 4, 1.0}, {480, 5, 0.8}, {1050, 5, 0.6}, {2200, 4, 0.4}};

    // Fibres giving way, faster and louder towards the break, then the snap:
    // a burst of cracks in a fifth of a second.
    Signal fibres(n, 0.f);
    for (int k = 0; k < 90; ++k) {
        const double u = std::sqrt(rng.Uniform());
        AddCrackle(fibres, Samples(breakAt * u), 0.2 + 0.8 * u * u * rng.Uniform(), rng);
    }
    for (int k = 0; k < 16; ++k) AddCrackle(fibres, Samples(breakAt + 0.2 * std::pow(rng.Uniform(), 2)), rng.Range(1.5, 3.0), rng);
    Resonate(fibres, {{750, 2, 1.0}, {1550, 2.5, 0.8}, {2900, 2, 0.5}}, false);
    Mix(out, fibres, 0.8);
    // The trunk groans as it leans.
    Signal groan(n, 0.f);
    double phase = 0;
    for (int i = Samples(0.2); i < Samples(breakAt); ++i) {
        const double u = (double(i) / kRate - 0.2) / (breakAt - 0.2);
        phase += (30 + 45 * u) / kRate;
        if (phase < 1.0) continue;
        phase -= 1.0;
        groan[i] = static_cast<float>(std::sin(kPi * u) * rng.Range(0.5, 1.0));
    }
    Resonate(groan, {{190, 7, 1.0}, {430, 8, 0.6}, {870, 6, 0.25}}, false);
    Mix(out, groan, 2.0);
    Mix(out, Struck(rng, trunk, 0.5, 4), 2.0, Samples(breakAt));

    // The crown sweeping down through the air, leaves thrashing.
    auto falling = [&](double t) { return t < breakAt || t > landAt ? 0.0 : std::pow((t - breakAt) / (landAt - breakAt), 2.0); };
    Signal whoosh = SweptNoise(
        rng, n, false, [&](double t) { return 450 + 1100 * falling(t); }, 0.7,
        [&](double t) { return t > landAt ? std::max(0.0, 1.0 - (t - landAt) / 0.08) : falling(t); });
    Mix(out, whoosh, 0.6);
    Signal leaves(n, 0.f);
    AddRustle(leaves, breakAt, landAt + 0.6, 900, [&](double t) { return t > landAt ? std::exp(-(t - landAt) / 0.25) : falling(t); }, rng);
    Biquad leafHigh = Biquad::HighPass(2500);
    Process(leaves, leafHigh);
    Mix(out, leaves, 0.35);

    // It lands: the trunk's thud, a bounce, and branches breaking under it.
    AddThud(out, landAt, 48, 1.0, 0.09, rng);
    AddThud(out, landAt + 0.26, 55, 0.35, 0.06, rng);
    Mix(out, Struck(rng, Vary(kLogBody, rng, 0.1), 0.5, 5), 2.0, Samples(landAt));
    Mix(out, Struck(rng, Vary(kLogBody, rng, 0.1), 0.4, 4), 0.7, Samples(landAt + 0.26));
    Signal branches(n, 0.f);
    for (int k = 0; k < 50; ++k) AddCrackle(branches, Samples(landAt + 0.6 * std::pow(rng.Uniform(), 1.5)), rng.Range(0.2, 1.0), rng);
    Resonate(branches, {{900, 1.5, 1.0}, {2100, 2, 0.7}}, false);
    Mix(out, branches, 1.2);

    AddReverb(out, 0.2, 0.6, 0.7, 0.45, false);
    FadeOut(out, 0.6);
    return out;
}

Signal Mud(Rng& rng) {
    const double seconds = 3.0;
    const int n = Samples(seconds);
    // Slosh: low noise pulsing with the tyre lugs.
    Signal out = Noise(rng, n);
    Biquad sloshLow = Biquad::LowPass(420);
    ProcessLoop(out, sloshLow);
    const double lugs = LoopHz(7, n);
    Shape(out, [&](double t) { return 0.8 * (0.6 + 0.4 * std::sin(kTwoPi * lugs * t)) * Wander(t, seconds, 0.2, 1, 2); });
    // Squelches (suction as the tread lets go) and bubbles bursting.
    Signal wet(n, 0.f);
    for (int k = 0; k < 42; ++k) {
        const long at = rng.Int(0, n);
        const double hz = rng.Range(250, 850), a = rng.Range(0.4, 1.0);
        const int len = Samples(rng.Range(0.03, 0.07));
        Biquad band = Biquad::BandPass(hz, 4);
        AddEvent(wet, at, len, true, [&](int i) {
            const double u = double(i) / len;
            band.Retune(Biquad::BandPass(hz * (1 + 0.8 * u), 4));
            return a * band(rng.Bipolar()) * std::sin(kPi * u) * 3.0;
        });
    }
    for (int k = 0; k < 60; ++k) AddBubble(wet, rng.Int(0, n), rng.Range(130, 420), rng.Range(0.2, 0.6), rng.Range(0.008, 0.025), true);
    Mix(out, wet, 0.8);
    // Clods thrown at the wheel arches.
    Signal splat(n, 0.f);
    for (int k = 0; k < 24; ++k) {
        const double a = rng.Range(0.2, 0.6);
        const int len = Samples(rng.Range(0.01, 0.025));
        AddEvent(splat, rng.Int(0, n), len, true, [&](int i) { return a * rng.Bipolar() * std::exp(-4.0 * i / len); });
    }
    Resonate(splat, {{1400, 1.5, 1.0}, {2700, 2, 0.5}}, true);
    Mix(out, splat, 0.6);
    return out;
}

Signal Splash(Rng& rng) {
    const int n = Samples(1.8);
    Signal out(n, 0.f);
    AddThud(out, 0.0, 70, 0.8, 0.08, rng);
    // The sheet of water thrown up, then what falls back.
    Signal sheet = SweptNoise(
        rng, n, false, [](double t) { return 700 + 1800 * (1 - std::exp(-t / 0.12)); }, 0.6,
        [](double t) { return std::min(1.0, t / 0.01) * std::exp(-t / 0.25); });
    Mix(out, sheet, 1.2);
    Signal spray = Noise(rng, n);
    Biquad sprayHigh = Biquad::HighPass(3000);
    Process(spray, sprayHigh);
    Shape(spray, [](double t) { return std::min(1.0, t / 0.02) * std::exp(-t / 0.15); });
    Mix(out, spray, 0.3);
    // Air dragged under bubbles up; drops rain back for a second.
    for (int k = 0; k < 60; ++k)
        AddBubble(out, Samples(0.02 + 0.45 * rng.Uniform()), rng.Range(300, 1500), rng.Range(0.15, 0.5), rng.Range(0.005, 0.02), false);
    for (int k = 0; k < 45; ++k) {
        const double t = 0.3 + 1.2 * std::pow(rng.Uniform(), 1.6);
        AddBubble(out, Samples(t), rng.Range(800, 3000), 0.25 * std::exp(-(t - 0.3) / 0.5) * rng.Range(0.3, 1.0), rng.Range(0.003, 0.008), false);
    }
    AddReverb(out, 0.1, 0.4, 0.55, 0.5, false);
    FadeOut(out, 0.3);
    return out;
}

namespace {

// Birds, placed in a loop. Each call is a handful of sine chirps.
struct Chirp {
    double at, seconds, fromHz, toHz, gain;
};

void AddChirps(Signal& out, long start, const std::vector<Chirp>& chirps) {
    for (const Chirp& c : chirps) {
        const int len = Samples(c.seconds);
        double phase = 0;
        AddEvent(out, start + Samples(c.at), len, true, [&](int i) {
            const double u = double(i) / len;
            phase += kTwoPi * (c.fromHz + (c.toHz - c.fromHz) * u) / kRate;
            const double env = std::pow(std::sin(kPi * u), 2);
            return c.gain * env * (std::sin(phase) + 0.08 * std::sin(2 * phase));
        });
    }
}

// "Tee-cher, tee-cher": a tit's two-note call.
std::vector<Chirp> TitCall(Rng& rng) {
    std::vector<Chirp> c;
    const double hi = rng.Range(4900, 5400), lo = rng.Range(3500, 3900);
    for (int k = 0; k < 3 + rng.Int(0, 2); ++k) {
        c.push_back({k * 0.26, 0.09, hi, hi * 0.97, 1.0});
        c.push_back({k * 0.26 + 0.11, 0.1, lo * 1.03, lo, 0.8});
    }
    return c;
}

// A finch-like trill: quick falling chirps that speed up, then a flourish.
std::vector<Chirp> Trill(Rng& rng) {
    std::vector<Chirp> c;
    double t = 0, hz = rng.Range(5200, 5800), gap = 0.085;
    for (int k = 0; k < 12; ++k) {
        c.push_back({t, 0.045, hz, hz * 0.85, 0.7 + 0.03 * k});
        t += gap;
        gap *= 0.94;
        hz *= 0.975;
    }
    c.push_back({t + 0.03, 0.16, 2900, 4300, 1.0});
    c.push_back({t + 0.2, 0.1, 4300, 3100, 0.8});
    return c;
}

// A cuckoo far off: two falling notes, twice.
std::vector<Chirp> Cuckoo() {
    std::vector<Chirp> c;
    for (double at : {0.0, 0.85}) {
        c.push_back({at, 0.2, 690, 670, 1.0});
        c.push_back({at + 0.28, 0.3, 565, 545, 0.9});
    }
    return c;
}

}  // namespace

Signal AmbientForest(Rng& rng) {
    const double seconds = 20.0;
    const int n = Samples(seconds);
    // Gusts: a slow, looping swell shared by every wind layer.
    auto gust = [&](double t) {
        double g = 0.55 + 0.22 * std::sin(kTwoPi * 1 * t / seconds + 0.4) + 0.14 * std::sin(kTwoPi * 3 * t / seconds + 2.1) +
                   0.08 * std::sin(kTwoPi * 7 * t / seconds + 4.0);
        return std::max(0.12, g);
    };
    Signal wind = SweptNoise(rng, n, true, [&](double t) { return 380 + 420 * gust(t); }, 0.55, gust);
    Signal needles = SweptNoise(
        rng, n, true, [&](double t) { return 2200 + 1200 * gust(t); }, 1.2, [&](double t) { return 0.1 * std::pow(gust(t), 1.6); });
    Signal low = BandNoise(rng, n, true, 90, 0.7);
    Shape(low, gust);
    // Pine wind is a soft roar: the hiss of the needles rides on top, not in front.
    Signal out = wind;
    Mix(out, low, 0.8);
    Biquad soft = Biquad::LowPass(1800, 0.6);
    ProcessLoop(out, soft);
    Mix(out, needles);

    // Distant birds, softened by the trees between.
    Signal birds(n, 0.f);
    AddChirps(birds, Samples(2.4 + rng.Range(0, 0.5)), TitCall(rng));
    AddChirps(birds, Samples(6.2 + rng.Range(0, 0.5)), Trill(rng));
    AddChirps(birds, Samples(9.3), Cuckoo());
    AddChirps(birds, Samples(12.8 + rng.Range(0, 0.5)), TitCall(rng));
    AddChirps(birds, Samples(16.1 + rng.Range(0, 0.5)), Trill(rng));
    // A woodpecker's drumming, far away.
    for (int k = 0; k < 16; ++k)
        AddModes(birds, Samples(18.4 + k / 17.0), {{880, 0.01, 1.0}, {1650, 0.006, 0.5}}, 0.5 * std::exp(-k / 10.0), true, 0.05);
    Biquad soften = Biquad::LowPass(6500);
    ProcessLoop(birds, soften);
    AddReverb(birds, 0.5, 0.7, 0.7, 0.5, true);
    Mix(out, birds, 0.22 * Peak(out) / std::max(1e-9, Peak(birds)));
    return out;
}

Signal Rain(Rng& rng) {
    const double seconds = 8.0;
    const int n = Samples(seconds);
    // The wash of rain everywhere, then drops near by.
    Signal out = BandNoise(rng, n, true, 2400, 0.35, 400);
    Signal roar = BandNoise(rng, n, true, 500, 0.6);
    Shape(out, [&](double t) { return 0.5 * Wander(t, seconds, 0.1, 1, 3); });
    Mix(out, roar, 0.5);
    Signal drops(n, 0.f);
    for (int k = 0; k < 2200; ++k) {
        const double a = 0.6 * std::exp(-4.0 * rng.Uniform());
        if (rng.Uniform() < 0.5) {
            AddBubble(drops, rng.Int(0, n), rng.Range(1500, 5000), a, rng.Range(0.002, 0.006), true);
        } else {
            const int len = Samples(rng.Range(0.0006, 0.002));
            AddEvent(drops, rng.Int(0, n), len, true, [&](int i) { return a * rng.Bipolar() * (1.0 - double(i) / len); });
        }
    }
    // Big drips off the branches.
    for (int k = 0; k < 24; ++k) AddBubble(drops, rng.Int(0, n), rng.Range(700, 1500), rng.Range(0.3, 0.6), 0.01, true);
    Biquad dropHigh = Biquad::HighPass(500);
    ProcessLoop(drops, dropHigh);
    Mix(out, drops, 0.9);
    Biquad top = Biquad::LowPass(8000);
    ProcessLoop(out, top);
    return out;
}

}  // namespace th::sound
