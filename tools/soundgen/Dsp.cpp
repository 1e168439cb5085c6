/*
 * Supplies the building blocks for making sounds: seeded randomness, filters, a reverb, a sawtooth
 * and operations on whole buffers. Filters, reverb and oscillator take one sample per call and
 * carry state to the next, so samples must be fed in order and each independent stream needs its
 * own object. The buffer helpers change their target in place and keep its length. Times become
 * sample counts through the fixed kRate, which the filter and oscillator formulas also assume.
 */
#include "soundgen/Dsp.hpp"

#include <algorithm>

namespace th::sound {

// For 100 Hz over 1000 samples, 4.54 cycles round to 5, giving 110.25 Hz. At least one cycle is
// kept, so a very low tone is raised to fit; length must be positive.
double LoopHz(double hz, int length) {
    double cycles = std::max(1.0, std::round(hz * length / kRate));
    return cycles * kRate / length;
}

// The state only steps by a constant and the mixing touches just the output. The arithmetic relies
// on unsigned 64-bit wrap-around.
uint64_t Rng::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::Gauss() {
    // Irwin-Hall: close enough to normal for sound, and no transcendental calls.
    double s = 0;
    for (int i = 0; i < 6; ++i) s += Uniform();
    // Six uniform draws have mean 3 and variance 6/12, so this gives mean 0 and variance 1,
    // bounded at about 4.24 either way. Changing the number of draws shifts all later values of
    // the generator.
    return (s - 3.0) * std::sqrt(2.0);
}

uint64_t SeedOf(const char* name) {
    uint64_t h = 1469598103934665603ull;
    // The cast gives bytes above 127 the same hash whether char is signed or not.
    for (; *name; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
    return h;
}

namespace {

// Keeps the angle above zero and below half a turn, where the filter formulas stay stable; at this
// rate the ceiling is 10804.5 Hz.
double Omega(double hz) { return kTwoPi * std::clamp(hz, 1.0, kRate * 0.49) / kRate; }

}  // namespace

Biquad Biquad::LowPass(double hz, double q) {
    double w = Omega(hz), c = std::cos(w), a = std::sin(w) / (2 * q);
    Biquad f;
    // All coefficients are divided by a0, since the filter's operator() has no place for a leading
    // one. The other shapes do likewise.
    double a0 = 1 + a;
    f.b0_ = (1 - c) / 2 / a0;
    f.b1_ = (1 - c) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - a) / a0;
    return f;
}

Biquad Biquad::HighPass(double hz, double q) {
    double w = Omega(hz), c = std::cos(w), a = std::sin(w) / (2 * q);
    Biquad f;
    double a0 = 1 + a;
    f.b0_ = (1 + c) / 2 / a0;
    f.b1_ = -(1 + c) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - a) / a0;
    return f;
}

Biquad Biquad::BandPass(double hz, double q) {
    double w = Omega(hz), c = std::cos(w), a = std::sin(w) / (2 * q);
    Biquad f;
    double a0 = 1 + a;
    f.b0_ = a / a0;
    f.b1_ = 0;
    f.b2_ = -a / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - a) / a0;
    return f;
}

Biquad Biquad::Peak(double hz, double q, double gainDb) {
    double w = Omega(hz), c = std::cos(w), a = std::sin(w) / (2 * q);
    // Half the gain in dB, because A acts in both numerator and denominator: for 12 dB it is about
    // 2, and the centre gain is A * A, about 4.
    double A = std::pow(10.0, gainDb / 40.0);
    Biquad f;
    double a0 = 1 + a / A;
    f.b0_ = (1 + a * A) / a0;
    f.b1_ = -2 * c / a0;
    f.b2_ = (1 - a * A) / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - a / A) / a0;
    return f;
}

// Leaves z1_ and z2_ alone, so a sweep carries on from the running signal instead of restarting
// from silence.
void Biquad::Retune(const Biquad& s) {
    b0_ = s.b0_;
    b1_ = s.b1_;
    b2_ = s.b2_;
    a1_ = s.a1_;
    a2_ = s.a2_;
}

Reverb::Reverb(double size, double feedback, double damp) : feedback_(feedback), damp_(damp) {
    // Mutually prime lengths (in samples at our rate) keep the echoes from lining up.
    static const int kCombs[] = {557, 593, 641, 677, 709, 743};
    static const int kPasses[] = {277, 221, 171, 113};
    // Runs from 0.35 to 1.65. Even at size 0 the shortest line keeps 39 samples; an empty one
    // would break the indexing and the modulo.
    double scale = 0.35 + 1.3 * size;
    for (int d : kCombs) combs_.push_back({std::vector<float>(static_cast<size_t>(d * scale), 0.f)});
    for (int d : kPasses) passes_.push_back({std::vector<float>(static_cast<size_t>(d * scale), 0.f)});
}

// Returns only the reverberated sound, so a caller wanting the direct signal must mix it in.
double Reverb::operator()(double x) {
    double sum = 0;
    for (Line& c : combs_) {
        // Read before being overwritten, so the delay equals the buffer length. The low-passed
        // store is what feeds back, making each repeat duller.
        double out = c.buf[c.pos];
        c.store = out * (1 - damp_) + c.store * damp_;
        c.buf[c.pos] = static_cast<float>(x + c.store * feedback_);
        c.pos = (c.pos + 1) % c.buf.size();
        sum += out;
    }
    double y = sum / static_cast<double>(combs_.size());
    for (Line& p : passes_) {
        double b = p.buf[p.pos];
        p.buf[p.pos] = static_cast<float>(y + b * 0.5);
        p.pos = (p.pos + 1) % p.buf.size();
        y = b - y * 0.5;
    }
    return y;
}

double SawOsc::operator()(double hz) {
    double dt = hz / kRate;
    phase += dt;
    // A single subtraction is enough only while hz stays below kRate.
    if (phase >= 1.0) phase -= 1.0;
    double v = 2.0 * phase - 1.0;
    // PolyBLEP: rounds the step so it does not alias.
    if (phase < dt) {
        double t = phase / dt;
        // Pulls the value just after the step towards 0, as the branch below does just before it,
        // so both sides meet in the middle.
        v -= t + t - t * t - 1.0;
    } else if (phase > 1.0 - dt) {
        double t = (phase - 1.0) / dt;
        v -= t * t + t + t + 1.0;
    }
    return v;
}

void Gain(Signal& x, double g) {
    for (float& v : x) v = static_cast<float>(v * g);
}

void Mix(Signal& into, const Signal& x, double g, int offset) {
    for (size_t i = 0; i < x.size(); ++i) {
        size_t k = i + static_cast<size_t>(offset);
        // What runs past the end is dropped; offset must not be negative.
        if (k >= into.size()) break;
        into[k] = static_cast<float>(into[k] + x[i] * g);
    }
}

double Peak(const Signal& x) {
    double p = 0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

void NormalizePeak(Signal& x, double db) {
    double p = Peak(x);
    // A silent buffer is left as it is, avoiding a division by zero.
    if (p > 0) Gain(x, DbToGain(db) / p);
}

void FadeIn(Signal& x, double seconds) {
    int n = std::min<int>(Samples(seconds), static_cast<int>(x.size()));
    // A quarter sine: over 4 samples the gains are 0, 0.38, 0.71 and 0.92. FadeOut mirrors it,
    // ending on exactly 0.
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(x[i] * std::sin(0.5 * kPi * i / n));
}

void FadeOut(Signal& x, double seconds) {
    int n = std::min<int>(Samples(seconds), static_cast<int>(x.size()));
    size_t end = x.size();
    for (int i = 0; i < n; ++i) x[end - 1 - i] = static_cast<float>(x[end - 1 - i] * std::sin(0.5 * kPi * i / n));
}

void Shape(Signal& x, const std::function<double(double)>& env) {
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(x[i] * env(static_cast<double>(i) / kRate));
}

void RotateToQuietest(Signal& x) {
    const int n = static_cast<int>(x.size());
    const int w = std::min(64, n);
    if (n < 2) return;
    // Running energy over a short window centred on each sample (circularly),
    // plus the sample itself, so the cut lands near a zero in a quiet stretch.
    double e = 0;
    for (int i = -w / 2; i < w / 2; ++i) e += double(x[(i + n) % n]) * x[(i + n) % n];
    double best = 1e300;
    int at = 0;
    for (int i = 0; i < n; ++i) {
        // The sample's own square weighs four times as much as a whole window of equal samples.
        // Otherwise a cut could land on a crest in a quiet stretch.
        double score = e + 4.0 * w * double(x[i]) * x[i];
        if (score < best) best = score, at = i;
        float out = x[(i - w / 2 + n) % n], in = x[(i + w / 2) % n];
        // Slides the window by one sample, sparing a fresh sum at each position.
        e += double(in) * in - double(out) * out;
    }
    std::rotate(x.begin(), x.begin() + at, x.end());
}

// Each mode is cut off after `seconds`, so allow several decays: five leave under 1% of the level.
void AddModes(Signal& out, long start, const std::vector<Mode>& modes, double gain, bool loop, double seconds) {
    int len = Samples(seconds);
    for (const Mode& m : modes) {
        // r^n sin(wn) by its two-term recurrence: cheaper than sin and exp per sample.
        double w = kTwoPi * m.hz / kRate, r = std::exp(-1.0 / (m.decay * kRate));
        double c = 2 * r * std::cos(w), rr = r * r;
        double y2 = 0, y1 = 0, amp = gain * m.gain;
        AddEvent(out, start, len, loop, [&](int i) {
            // The recurrence needs i to run 0, 1, 2 without gaps, with the first two values set by
            // hand. AddEvent skips calls outside a one-shot's buffer, so its start must not be
            // negative.
            double y = (i == 1) ? r * std::sin(w) : c * y1 - rr * y2;
            if (i == 0) y = 0;
            y2 = y1;
            y1 = y;
            return amp * y;
        });
    }
}

// Takes n draws from the caller's generator, so the length affects whatever is drawn next.
Signal Noise(Rng& rng, int n) {
    Signal s(static_cast<size_t>(n));
    for (float& v : s) v = static_cast<float>(rng.Bipolar());
    return s;
}

}  // namespace th::sound
