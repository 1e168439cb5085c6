/*
 * Builds sound material from pulses, sines and filtered noise, in one-shot or looping form. The
 * Add functions change a buffer the caller owns, while Engine, SweptNoise and BandNoise return a
 * new one. Layers are usually excited through AddEvent or Noise, then shaped by biquads run
 * through Filter, whose flag picks the one-shot or loop pass. Phases and filter states live in
 * variables captured by the per-sample lambdas, so samples must be visited in order. Random values
 * come from the caller's Rng, so adding or reordering draws changes what follows.
 */
#include "soundgen/Voices.hpp"

#include <algorithm>

namespace th::sound {

// 120 is 60 seconds times two turns: at 1200 rpm a cycle lasts 0.1 s, or kRate / 10 samples. The
// rpm must not be zero; Engine skips such samples before calling.
double CycleSamples(double rpm) { return kRate * 120.0 / rpm; }

Signal Engine(const EngineTone& t, int n, bool loop, const Curve& rpm, const Curve& load, Rng& rng) {
    Signal pulses(n, 0.f), knock(n, 0.f), breath(n, 0.f);
    std::vector<double> cylinder(t.cylinders);
    // Drawn once per render, so each cylinder keeps its own level and the unevenness repeats every
    // cycle.
    for (double& c : cylinder) c = 1.0 + t.cylinderSpread * rng.Bipolar();

    const double tau = t.pulseMs * 1e-3 * kRate;  // samples
    // At 14 rise times the pulse shape is down to about 0.00003, so the cut is inaudible.
    const int pulseLen = static_cast<int>(tau * 14);
    const double knockTau = 0.0012 * kRate;
    double phase = 0.5;  // in firings; half a gap in, so a loop never fires on its wrap
    int fired = 0;
    for (int i = 0; i < n; ++i) {
        const double s = static_cast<double>(i) / kRate;
        const double r = rpm(s);
        if (r <= 0) continue;
        const double gap = CycleSamples(r) / t.cylinders;
        // Adding a fraction of a gap per sample lets the rpm change without a jump in the firing
        // pattern. Six cylinders at 1200 rpm give 60 firings per second.
        phase += 1.0 / gap;
        if (phase < 1.0) continue;
        // Subtracting one instead of clearing keeps the leftover fraction, so rounding to samples
        // does not slow the average firing rate.
        phase -= 1.0;
        const double level = load(s) * cylinder[fired++ % t.cylinders] * (1.0 + t.cycleSpread * rng.Gauss());
        // Jitter moves only the placed event, not the phase, so timing errors never add up.
        const long at = i + std::lround(t.jitter * gap * rng.Gauss());
        // Alpha-shaped pressure pulse: a quick rise and a slower fall.
        AddEvent(pulses, at, pulseLen, loop, [&](int k) {
            // u counts rise times: the shape peaks at exactly level when u is 1 and has fallen to
            // 0.41 of it at u = 3.
            double u = k / tau;
            return level * u * std::exp(1.0 - u);
        });
        // Squaring the level makes the clatter fade faster than the pulse: half level leaves a
        // quarter of the knock. A zero knock also skips its random draws.
        if (t.knock > 0) {
            AddEvent(knock, at, static_cast<int>(knockTau * 6), loop,
                     [&](int k) { return t.knock * level * level * rng.Bipolar() * std::exp(-k / knockTau); });
        }
        if (t.intake > 0) {
            AddEvent(breath, at, pulseLen * 3, loop, [&](int k) {
                double u = k / (3 * tau);
                return t.intake * level * rng.Bipolar() * u * std::exp(1.0 - u);
            });
        }
    }

    // The exhaust: the pulses' own thump and the pipe's ringing, driven hard.
    Signal thump = pulses;
    // The thump is copied before Resonate overwrites the pulses. With an empty exhaust bank
    // Resonate yields silence and only this direct part remains.
    Biquad thumpLow = Biquad::LowPass(220);
    Filter(thump, loop, thumpLow);
    Resonate(pulses, t.exhaust, loop);
    Mix(pulses, thump, t.direct);
    // Knock and breath join after this step, so their gains are relative to an exhaust that is
    // already normalised.
    Saturate(pulses, t.drive);
    Biquad knockBand = Biquad::BandPass(t.knockHz, 1.3), knockHigh = Biquad::HighPass(900);
    Filter(knock, loop, [&](double x) { return knockHigh(knockBand(x)); });
    Biquad breathBand = Biquad::BandPass(t.intakeHz, 0.8);
    Filter(breath, loop, breathBand);

    Signal out = pulses;
    Mix(out, knock);
    Mix(out, breath);
    if (t.rumble > 0) {
        Signal rumble = Noise(rng, n);
        Biquad rumbleLow = Biquad::LowPass(160);
        Filter(rumble, loop, rumbleLow);
        Shape(rumble, [&](double s) { return t.rumble * (0.5 + 0.5 * load(s)); });
        Mix(out, rumble);
    }
    if (t.whistle > 0) {
        // In a loop both sines must complete whole cycles over n samples, or the wrap would click.
        const double hz = loop ? LoopHz(t.whistleHz, n) : t.whistleHz;
        const double wobble = loop ? LoopHz(1.3, n) : 1.3;
        for (int i = 0; i < n; ++i) {
            double s = double(i) / kRate;
            out[i] = static_cast<float>(out[i] + t.whistle * (0.8 + 0.2 * std::sin(kTwoPi * wobble * s)) * std::sin(kTwoPi * hz * s));
        }
    }
    // Below ~40 Hz is felt, not heard, and small speakers cannot play it anyway.
    Biquad floor = Biquad::HighPass(40), top = Biquad::LowPass(t.lowpassHz);
    Filter(out, loop, [&](double x) { return top(floor(x)); });
    return out;
}

void AddTone(Signal& out, double start, double seconds, double hz, double gain, const Timbre& tb) {
    const long s0 = Samples(start);
    const int len = Samples(seconds + tb.release * 7);
    // Keeps the top partial within maxHz before bend and vibrato: 9000 / 440 gives 20 partials,
    // the highest at 8800 Hz. A note above maxHz still gets its fundamental.
    const int partials = std::clamp(static_cast<int>(tb.maxHz / hz), 1, 40);
    std::vector<double> weight(partials);
    for (int p = 0; p < partials; ++p) weight[p] = std::pow(p + 1.0, -tb.tilt);
    double phase = 0;
    AddEvent(out, s0, len, false, [&](int i) {
        const double t = double(i) / kRate;
        double env = t < tb.attack ? std::sin(0.5 * kPi * t / tb.attack) : 1.0;
        if (t > seconds) env *= std::exp(-(t - seconds) / tb.release);
        const double fade = std::clamp((t - tb.vibratoDelay) / 0.2, 0.0, 1.0);
        // The bend is complete at `seconds` and holds through the release. Vibrato fades in over
        // 0.2 s after its delay.
        const double cents = tb.bendCents * std::min(t / seconds, 1.0) +
                             tb.vibratoCents * fade * std::sin(kTwoPi * tb.vibratoHz * t);
        // The phase is summed rather than computed from t, because the pitch moves during the
        // note.
        phase += kTwoPi * hz * std::pow(2.0, cents / 1200.0) / kRate;
        // sin(n*phase) by recurrence; upper partials opened by the level.
        const double bright = 1.0 - tb.dark * (1.0 - env);
        const double c2 = 2.0 * std::cos(phase);
        double s1 = std::sin(phase), s0v = 0, sum = 0, open = 1.0;
        for (int p = 0; p < partials; ++p) {
            sum += weight[p] * open * s1;
            // sin((n+1)x) = 2 cos(x) sin(nx) - sin((n-1)x), starting from sin(0) = 0, which saves
            // a sine call per partial.
            double next = c2 * s1 - s0v;
            s0v = s1;
            s1 = next;
            // With dark 0.5 and env 0.5, bright is 0.75: the second partial gets 0.75, the third
            // 0.56, and the fundamental is untouched.
            open *= bright;
        }
        return gain * env * sum;
    });
}

void AddBell(Signal& out, double start, double hz, double gain, double decay) {
    static const double kRatio[] = {1.0, 2.756, 5.404, 8.933};
    static const double kGain[] = {1.0, 0.32, 0.16, 0.07};
    static const double kDecay[] = {1.0, 0.45, 0.25, 0.14};
    std::vector<Mode> modes;
    // Partials close to half the sample rate are left out, since they would alias beyond it.
    for (int i = 0; i < 4; ++i)
        if (hz * kRatio[i] < kRate * 0.45) modes.push_back({hz * kRatio[i], decay * kDecay[i], kGain[i]});
    AddModes(out, Samples(start), modes, gain, false, decay * 6);
}

void AddBubble(Signal& out, long start, double hz, double gain, double decay, bool loop) {
    double phase = 0;
    const double tau = decay * kRate;
    AddEvent(out, start, static_cast<int>(tau * 6), loop, [&](int k) {
        // The frequency is 1.7 times hz after one decay time and 5.2 times at the cut, where the
        // level is about 0.0025.
        phase += kTwoPi * hz * (1.0 + 0.7 * k / tau) / kRate;
        return gain * std::sin(phase) * std::exp(-k / tau);
    });
}

void AddThud(Signal& out, double start, double hz, double gain, double decay, Rng& rng) {
    const long s0 = Samples(start);
    double phase = 0;
    AddEvent(out, s0, Samples(decay * 7), false, [&](int k) {
        const double t = double(k) / kRate;
        // Starts at 1.8 times hz and settles with a 25 ms constant: a 50 Hz thud goes from 90 Hz
        // to about 65 Hz in that time.
        phase += kTwoPi * hz * (1.0 + 0.8 * std::exp(-t / 0.025)) / kRate;
        const double attack = std::min(1.0, t / 0.002);
        return gain * attack * std::sin(phase) * std::exp(-t / decay);
    });
    Signal dust = Noise(rng, Samples(0.12));
    Biquad low = Biquad::LowPass(500);
    Process(dust, low);
    Shape(dust, [](double t) { return std::exp(-t / 0.022); });
    Mix(out, dust, gain * 0.9, static_cast<int>(s0));
}

Signal SweptNoise(Rng& rng, int n, bool loop, const Curve& hz, double q, const Curve& level) {
    Signal x = Noise(rng, n);
    Biquad band = Biquad::BandPass(hz(0), q);
    long i = 0;
    Filter(x, loop, [&](double v) {
        // The modulo keeps the curves aligned with the buffer if a loop pass visits it more than
        // once.
        const long k = i++ % n;
        const double t = double(k) / kRate;
        // Coefficients are refreshed every 16 samples to save work, while the level is read at
        // every sample.
        if (k % 16 == 0) band.Retune(Biquad::BandPass(hz(t), q));
        return band(v) * level(t);
    });
    return x;
}

void AddHarmonics(Signal& out, double hz, const std::vector<double>& levels, double gain) {
    const int n = static_cast<int>(out.size());
    const double f = LoopHz(hz, n);
    for (size_t h = 0; h < levels.size(); ++h) {
        // Whole multiples of a fitted base frequency also close over the buffer. The 0.7 offset
        // per harmonic keeps them from all starting at zero.
        const double w = kTwoPi * f * (h + 1) / kRate;
        for (int i = 0; i < n; ++i) out[i] = static_cast<float>(out[i] + gain * levels[h] * std::sin(w * i + 0.7 * h));
    }
}

double Wander(double t, double seconds, double depth, int a, int b) {
    // The weights add up to 1, so the result stays within 1 plus or minus depth.
    return 1.0 + depth * (0.6 * std::sin(kTwoPi * a * t / seconds) + 0.4 * std::sin(kTwoPi * b * t / seconds + 1.3));
}

Signal BandNoise(Rng& rng, int n, bool loop, double hz, double q, double highHz) {
    Signal x = Noise(rng, n);
    Biquad band = Biquad::BandPass(hz, q), high = Biquad::HighPass(highHz > 0 ? highHz : 20);
    Filter(x, loop, [&](double v) { return band(high(v)); });
    return x;
}

void AddReverb(Signal& x, double wet, double size, double feedback, double damp, bool loop) {
    Reverb room(size, feedback, damp);
    Filter(x, loop, [&](double v) { return v + wet * room(v); });
}

void Saturate(Signal& x, double drive) {
    NormalizePeak(x, 0.0);
    // Dividing by tanh(drive) maps 1 back to 1, so drive must not be zero. At drive 1.5 a sample
    // of 0.5 becomes about 0.70.
    const double norm = std::tanh(drive);
    Process(x, [&](double v) { return std::tanh(drive * v) / norm; });
}

void Resonate(Signal& x, const std::vector<Formant>& bank, bool loop) {
    std::vector<Biquad> f;
    for (const Formant& b : bank) f.push_back(Biquad::BandPass(b.hz, b.q));
    Filter(x, loop, [&](double v) {
        double y = 0;
        for (size_t i = 0; i < f.size(); ++i) y += bank[i].gain * f[i](v);
        return y;
    });
}

}  // namespace th::sound
