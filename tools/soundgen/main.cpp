// soundgen: synthesises the game's sounds into a folder of WAV files.
//
//   soundgen [DIR]            write every sound into DIR (default assets/sounds)
//   soundgen --report [DIR]   measure the WAV files found in DIR
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "soundgen/Analysis.hpp"
#include "soundgen/SoundSet.hpp"
#include "soundgen/Wav.hpp"

namespace {

using namespace th::sound;

// A line of extra facts where a number says more than the level does.
std::string Detail(const std::string& name, const Signal& x, int rate, Kind kind) {
    char buf[160] = "";
    // Searching backwards from position 0 makes rfind a prefix test. Sounds that match no branch
    // leave buf empty.
    if (name.rfind("engine_", 0) == 0 && kind == Kind::Loop) {
        std::snprintf(buf, sizeof buf, "firing %.1f Hz", PeriodicityHz(x, rate, 15, 400));
    } else if (name == "horn") {
        std::snprintf(buf, sizeof buf, "fundamental %.0f Hz", LowestStrongPeakHz(x, rate, 60, 2000, 0.3));
    } else if (name == "win" || name == "fail") {
        const Key key = EstimateKey(x, rate);
        const double seconds = double(x.size()) / rate;
        // The melody is sampled in the first quarter second and again from 1.2 to 0.4 s before the
        // end; for a 3 s sound that is 1.8 to 2.6 s.
        std::snprintf(buf, sizeof buf, "%s (%.2f vs %.2f), melody %.0f -> %.0f Hz", key.Name().c_str(), key.score,
                      key.otherMode, StrongestPeakHz(x, rate, 0.0, 0.25, 100, 1200),
                      StrongestPeakHz(x, rate, seconds - 1.2, seconds - 0.4, 100, 1200));
    }
    std::string out = buf;
    // Four characters of the decimal text are kept, so 0.128 shows as 0.12, cut rather than
    // rounded.
    if (kind == Kind::Loop) out += std::string(out.empty() ? "" : ", ") + "wrap " + std::to_string(WrapJump(x)).substr(0, 4);
    return out;
}

// Walks the sound set rather than the folder, so other files in DIR are ignored. A file that fails
// is reported and skipped, and the rest are still measured.
int Report(const std::string& dir) {
    std::printf("%-20s %-8s %7s %8s %8s %9s  %s\n", "sound", "kind", "seconds", "peak dB", "rms dB", "centroid", "notes");
    size_t bytes = 0;
    int bad = 0;
    for (const SoundDef& d : SoundSet()) {
        const std::string path = (std::filesystem::path(dir) / (std::string(d.name) + ".wav")).string();
        std::vector<uint8_t> data;
        WavData wav;
        std::string error;
        // DecodeWav runs only if the read succeeded and sets a message whenever it fails, so an
        // empty error means the file could not be read.
        if (!ReadFileBytes(path, data) || !DecodeWav(data, wav, error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.empty() ? "cannot read" : error.c_str());
            ++bad;
            continue;
        }
        bytes += data.size();
        const Signal x = wav.ToSignal();
        // Uses the rate stored in the file, so files at another rate are still measured in true
        // seconds and hertz.
        const Stats s = Measure(x, wav.rate);
        std::printf("%-20s %-8s %7.2f %8.1f %8.1f %8.0f   %s\n", d.name, d.kind == Kind::Loop ? "loop" : "one-shot",
                    s.seconds, s.peakDb, s.rmsDb, s.centroidHz, Detail(d.name, x, wav.rate, d.kind).c_str());
    }
    std::printf("total %.2f MB\n", bytes / 1048576.0);
    // One failed file is enough for a failing exit code, so a script can detect an incomplete
    // folder.
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool report = false;
    std::string dir = "assets/sounds";
    for (int i = 1; i < argc; ++i) {
        // Must come before the leading-dash test, which would otherwise treat it as an unknown
        // option.
        if (!std::strcmp(argv[i], "--report")) {
            report = true;
        } else if (!std::strcmp(argv[i], "--help") || argv[i][0] == '-') {
            std::printf("usage: soundgen [--report] [DIR]\n"
                        "  writes the game's sounds as WAV files into DIR (default assets/sounds);\n"
                        "  --report measures the files in DIR instead\n");
            // strcmp is zero on a match, so a request for help exits with 0 and an unknown option
            // with 2. Either ends the run before anything is written.
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        } else {
            // If several folders are given, the last one wins.
            dir = argv[i];
        }
    }
    if (report) return Report(dir);
    std::string error;
    if (!WriteSoundSet(dir, error)) {
        std::fprintf(stderr, "soundgen: %s\n", error.c_str());
        return 1;
    }
    std::printf("soundgen: wrote %zu sounds to %s\n", SoundSet().size(), dir.c_str());
    return 0;
}
