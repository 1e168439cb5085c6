/*
 * Turns a buffer of samples into numbers: levels, brightness, loop seam, pitch and musical key.
 * The frequency measures mostly start from Spectrum, which averages windowed frames put through
 * Fft, and then weigh or search its bins. PeriodicityHz and WrapJump work on the samples directly.
 * Bins become Hz through rate over frame size, and PeakBin recovers the fraction of a bin. Nothing
 * is kept between calls, so their order is free.
 */
#include "soundgen/Analysis.hpp"

#include <algorithm>
#include <complex>

namespace th::sound {

namespace {

// In-place radix-2 transform, unscaled. The length must be a power of two, since each pass doubles
// the block size until it reaches n.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // The butterflies below need bit-reversed input: with n = 8, index 1 trades places with 4.
    // Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -kTwoPi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Silence gets a finite floor, the same one Stats starts from, instead of minus infinity.
double ToDb(double v) { return v > 0 ? 20.0 * std::log10(v) : -300.0; }

// Refines a peak at bin k with its neighbours (parabola through three points).
double PeakBin(const std::vector<double>& m, size_t k) {
    // An edge bin lacks a neighbour and stays whole. Heights 1, 4, 3 give d = -4 and an offset of
    // 0.5 * (1 - 3) / -4 = 0.25 bin, towards the taller side.
    if (k == 0 || k + 1 >= m.size()) return static_cast<double>(k);
    const double a = m[k - 1], b = m[k], c = m[k + 1], d = a - 2 * b + c;
    return static_cast<double>(k) + (d != 0 ? 0.5 * (a - c) / d : 0.0);
}

// The uneven comparison makes a flat top of equal bins count once, at its last bin.
bool IsLocalMax(const std::vector<double>& m, size_t k) { return k > 0 && k + 1 < m.size() && m[k] >= m[k - 1] && m[k] > m[k + 1]; }

constexpr int kSpectrumSize = 8192;

}  // namespace

std::vector<double> Spectrum(const Signal& x, int size, long from, long to) {
    if (to < 0 || to > static_cast<long>(x.size())) to = static_cast<long>(x.size());
    from = std::clamp(from, 0L, to);
    std::vector<double> power(static_cast<size_t>(size / 2 + 1), 0.0), window(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) window[i] = 0.5 - 0.5 * std::cos(kTwoPi * i / size);
    std::vector<std::complex<double>> buf(static_cast<size_t>(size));
    int frames = 0;
    // Frames overlap by half. The first one runs even when the range is shorter than a frame,
    // padded with zeros, so frames is never 0 in the division below. A tail that fills no further
    // frame is ignored: 10000 samples at size 8192 give one frame, and the last 1808 go
    // unmeasured.
    for (long start = from; frames == 0 || start + size <= to; start += size / 2) {
        for (int i = 0; i < size; ++i) {
            const long k = start + i;
            buf[i] = k < to ? x[k] * window[i] : 0.0;
        }
        Fft(buf);
        for (size_t k = 0; k < power.size(); ++k) power[k] += std::norm(buf[k]);
        ++frames;
    }
    // Frames are averaged as power and only then rooted, so differing phases cannot cancel each
    // other.
    for (double& p : power) p = std::sqrt(p / frames);
    return power;
}

Stats Measure(const Signal& x, int rate) {
    Stats s;
    if (x.empty() || rate <= 0) return s;
    s.seconds = static_cast<double>(x.size()) / rate;
    double peak = 0, sum = 0;
    for (float v : x) {
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
        sum += double(v) * v;
    }
    s.peakDb = ToDb(peak);
    s.rmsDb = ToDb(std::sqrt(sum / static_cast<double>(x.size())));
    const std::vector<double> m = Spectrum(x, kSpectrumSize);
    double weighted = 0, total = 0;
    // Bin 0 is left out: it would add to total but nothing to weighted, and so drag the centroid
    // down.
    for (size_t k = 1; k < m.size(); ++k) {
        weighted += m[k] * k * rate / kSpectrumSize;
        total += m[k];
    }
    s.centroidHz = total > 0 ? weighted / total : 0;
    return s;
}

double WrapJump(const Signal& x) {
    if (x.size() < 2) return 0;
    double sum = 0;
    for (size_t i = 1; i < x.size(); ++i) sum += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    // Samples 0, 1, 2, 3 have a typical step of 1 and a wrap step of 3, so they score 3.
    const double typical = std::sqrt(sum / static_cast<double>(x.size() - 1));
    const double step = std::fabs(double(x.front()) - x.back());
    return typical > 0 ? step / typical : (step > 0 ? 1e9 : 0);
}

double PeriodicityHz(const Signal& x, int rate, double minHz, double maxHz) {
    // Lags run opposite to frequency: maxHz sets the shortest and minHz the longest. At a rate of
    // 22050 and a minHz of 50, hi is 442, and the sound must then be longer than 884 samples or
    // the result is 0.
    const int lo = std::max(2, static_cast<int>(rate / maxHz)), hi = static_cast<int>(rate / minHz) + 1;
    // One second from the middle is plenty and keeps this quick.
    const long w = std::min<long>(static_cast<long>(x.size()), rate);
    const long off = (static_cast<long>(x.size()) - w) / 2;
    if (w <= 2L * hi) return 0;
    std::vector<double> nsdf(static_cast<size_t>(hi + 2), 0.0);
    // Goes one lag past hi, because IsLocalMax and PeakBin read the right-hand neighbour.
    for (int tau = 0; tau <= hi + 1; ++tau) {
        double r = 0, m = 0;
        for (long j = 0; j + tau < w; ++j) {
            const double a = x[off + j], b = x[off + j + tau];
            r += a * b;
            m += a * a + b * b;
        }
        // Dividing by the energy of both overlapping stretches keeps values within -1 to 1 and
        // stops long lags, which sum fewer products, from scoring low for that reason.
        nsdf[tau] = m > 0 ? 2 * r / m : 0;
    }
    // Key maxima: the highest point of each positive lobe inside the range.
    std::vector<size_t> keys;
    double best = 0;
    for (size_t t = static_cast<size_t>(lo); t <= static_cast<size_t>(hi); ++t) {
        if (nsdf[t] > 0 && IsLocalMax(nsdf, t)) {
            keys.push_back(t);
            best = std::max(best, nsdf[t]);
        }
    }
    if (best < 0.3) return 0;
    // The shortest lag close to the best wins, not the best itself. With 0.9 at lag 100 and 0.95
    // at lag 200 the bar is 0.8075, so lag 100 is taken, not the octave below.
    for (size_t t : keys)
        if (nsdf[t] >= 0.85 * best) return rate / PeakBin(nsdf, t);
    return 0;
}

double LowestStrongPeakHz(const Signal& x, int rate, double minHz, double maxHz, double fraction) {
    const std::vector<double> m = Spectrum(x, kSpectrumSize);
    const double binHz = double(rate) / kSpectrumSize;
    const size_t a = static_cast<size_t>(minHz / binHz), b = std::min(m.size() - 1, static_cast<size_t>(maxHz / binHz));
    // The bar comes from the loudest bin in the range, peak or not, so the slope of a louder tone
    // just outside can raise it. With no peak above the bar the result is 0.
    double strongest = 0;
    for (size_t k = a; k <= b; ++k) strongest = std::max(strongest, m[k]);
    for (size_t k = a; k <= b; ++k)
        if (IsLocalMax(m, k) && m[k] >= fraction * strongest) return PeakBin(m, k) * binHz;
    return 0;
}

double StrongestPeakHz(const Signal& x, int rate, double fromSec, double toSec, double minHz, double maxHz) {
    const int size = 4096;
    const std::vector<double> m = Spectrum(x, size, static_cast<long>(fromSec * rate), static_cast<long>(toSec * rate));
    const double binHz = double(rate) / size;
    // Zero means nothing chosen yet, so bin 0 cannot win while a later bin is in range, and an
    // empty range returns 0 Hz. The winner may be an edge bin that is no true peak.
    size_t best = 0;
    for (size_t k = static_cast<size_t>(minHz / binHz); k <= std::min(m.size() - 1, static_cast<size_t>(maxHz / binHz)); ++k)
        if (m[k] > m[best] || best == 0) best = k;
    return PeakBin(m, best) * binHz;
}

// Expects a tonic of 0 or more; EstimateKey gives 0 to 11.
std::string Key::Name() const {
    static const char* kNames[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    return std::string(kNames[tonic % 12]) + (major ? " major" : " minor");
}

// Folds the spectrum into twelve pitch classes, then correlates them with both profiles at each of
// the twelve tonics.
Key EstimateKey(const Signal& x, int rate) {
    static const double kMajor[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
    static const double kMinor[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
    const std::vector<double> m = Spectrum(x, kSpectrumSize);
    const double binHz = double(rate) / kSpectrumSize;
    double chroma[12] = {};
    // Fundamentals of tunes live here; higher up the harmonics blur the picture.
    for (size_t k = 1; k < m.size(); ++k) {
        const double hz = k * binHz;
        if (hz < 90 || hz > 1400) continue;
        // Semitones from middle C, folded to 0..11. The second modulo is for notes below it: 220
        // Hz gives -3, which becomes 9, an A.
        const int pc = static_cast<int>(std::lround(12.0 * std::log2(hz / 261.6256)) % 12 + 12) % 12;
        chroma[pc] += m[k];
    }
    auto correlate = [&](const double* profile, int tonic) {
        double ma = 0, mb = 0;
        for (int i = 0; i < 12; ++i) ma += chroma[i] / 12, mb += profile[i] / 12;
        double num = 0, da = 0, db = 0;
        for (int i = 0; i < 12; ++i) {
            // Rotates the sound rather than the profile, so that profile entry 0 meets the tonic's
            // own class. Removing both means makes the score independent of loudness.
            const double a = chroma[(i + tonic) % 12] - ma, b = profile[i] - mb;
            num += a * b, da += a * a, db += b * b;
        }
        return da > 0 && db > 0 ? num / std::sqrt(da * db) : 0.0;
    };
    Key best;
    // Below the lowest possible correlation of -1, so the first candidate is always taken. Ties
    // keep the earlier one, and silence, which scores 0 throughout, comes out as C major.
    best.score = -2;
    double bestMajor = -2, bestMinor = -2;
    for (int t = 0; t < 12; ++t) {
        for (bool major : {true, false}) {
            const double c = correlate(major ? kMajor : kMinor, t);
            (major ? bestMajor : bestMinor) = std::max(major ? bestMajor : bestMinor, c);
            if (c > best.score) best.tonic = t, best.major = major, best.score = c;
        }
    }
    best.otherMode = best.major ? bestMinor : bestMajor;
    return best;
}

}  // namespace th::sound
