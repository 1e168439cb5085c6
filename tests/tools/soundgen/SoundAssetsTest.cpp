// The committed sounds in assets/sounds: what the game's scenes load.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

#include "soundgen/Analysis.hpp"
#include "soundgen/SoundSet.hpp"
#include "soundgen/Wav.hpp"

using namespace th::sound;
namespace fs = std::filesystem;

namespace {

const fs::path kSounds = fs::path(TH_SOURCE_DIR) / "assets" / "sounds";

enum class Use { Loop, OneShot, Ui };

// The clips the game refers to by name, and how it plays them.
const std::map<std::string, Use> kExpected = {
    {"engine_diesel_idle", Use::Loop}, {"engine_diesel_high", Use::Loop}, {"engine_petrol_idle", Use::Loop},
    {"engine_petrol_high", Use::Loop}, {"engine_start", Use::OneShot},    {"engine_stop", Use::OneShot},
    {"hydraulic", Use::Loop},          {"win", Use::OneShot},             {"fail", Use::OneShot},
    {"horn", Use::Loop},               {"saw", Use::Loop},                {"log_fall", Use::OneShot},
    {"tree_break", Use::OneShot},      {"mud", Use::Loop},                {"splash", Use::OneShot},
    {"button_click", Use::Ui},         {"ui_back", Use::Ui},              {"coin", Use::OneShot},
    {"upgrade", Use::OneShot},         {"crash", Use::OneShot},           {"gear_shift", Use::OneShot},
    {"air_brake", Use::OneShot},       {"winch", Use::Loop},              {"rope_tension", Use::Loop},
    {"ambient_forest", Use::Loop},     {"rain", Use::Loop},
};

// Each committed file read once for the whole suite.
class SoundAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const auto& [name, use] : kExpected) {
            std::vector<uint8_t> bytes;
            WavData wav;
            std::string error;
            const fs::path path = kSounds / (name + ".wav");
            if (!ReadFileBytes(path.string(), bytes)) error = "missing";
            else if (DecodeWav(bytes, wav, error)) sounds_[name] = wav.ToSignal();
            if (!error.empty()) errors_[name] = error;
            else formats_[name] = wav;
        }
    }
    static const Signal& Get(const std::string& name) { return sounds_.at(name); }

    static inline std::map<std::string, Signal> sounds_;
    static inline std::map<std::string, WavData> formats_;
    static inline std::map<std::string, std::string> errors_;
};

}  // namespace

TEST_F(SoundAssets, EveryClipIsAPlayableMonoWavOfSaneLengthAndLevel) {
    uintmax_t total = 0;
    for (const auto& [name, use] : kExpected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(errors_.count(name), 0u) << errors_[name];
        const WavData& f = formats_.at(name);
        EXPECT_EQ(f.channels, 1);
        EXPECT_EQ(f.bits, 16);
        EXPECT_GE(f.rate, 22050);
        total += fs::file_size(kSounds / (name + ".wav"));

        const Stats s = Measure(Get(name), f.rate);
        EXPECT_GE(s.seconds, use == Use::Loop ? 0.9 : 0.05);
        EXPECT_LE(s.seconds, 30.0);
        EXPECT_LE(s.peakDb, -1.0) << "clips";
        EXPECT_GE(s.rmsDb, -40.0) << "next to silent";
        if (use == Use::Ui) {
            EXPECT_LE(s.peakDb, -9.0) << "interface clicks must sit under the game";
        } else {
            EXPECT_GE(s.peakDb, -9.0) << "too quiet next to the rest";
        }
    }
    EXPECT_LT(total, 4u << 20) << "the set should stay small";
}

TEST_F(SoundAssets, LoopsWrapWithoutAClickAndOneShotsStartAndEndInSilence) {
    for (const auto& [name, use] : kExpected) {
        SCOPED_TRACE(name);
        const Signal& x = Get(name);
        if (use == Use::Loop) {
            // The file starts at a quiet point of the loop, so its recipe's own
            // seam now lies inside it: both must be smooth.
            EXPECT_LT(WrapJump(x), 3.0) << "at the file's wrap";
            const SoundDef* def = FindSound(name);
            ASSERT_NE(def, nullptr);
            EXPECT_LT(WrapJump(Synthesize(*def)), 3.0) << "at the recipe's seam";
        } else {
            EXPECT_LT(std::fabs(x.front()), 0.01f);
            EXPECT_LT(std::fabs(x.back()), 0.01f);
            const Signal tail(x.end() - Samples(0.01), x.end());
            EXPECT_LT(Measure(tail, kRate).rmsDb, -45.0) << "cut off while still sounding";
        }
    }
}

TEST_F(SoundAssets, TheyCarryTheCharacterTheirNamesPromise) {
    // A heavy horn: bottom note low and brassy, not a car's beep.
    const double horn = LowestStrongPeakHz(Get("horn"), kRate, 60, 2000, 0.3);
    EXPECT_GE(horn, 150);
    EXPECT_LE(horn, 400);

    // Engines: idle firing rates of real idle speeds (a six at 500-1200 rpm
    // fires 25-60 times a second, a four at 600-1800 rpm 20-60), and high rpm
    // well above, so pitching one towards the other stays believable.
    for (const char* kind : {"diesel", "petrol"}) {
        SCOPED_TRACE(kind);
        const double idle = PeriodicityHz(Get(std::string("engine_") + kind + "_idle"), kRate, 15, 400);
        const double high = PeriodicityHz(Get(std::string("engine_") + kind + "_high"), kRate, 15, 400);
        EXPECT_GE(idle, 20);
        EXPECT_LE(idle, 60);
        EXPECT_GE(high / idle, 2.0);
        EXPECT_LE(high / idle, 6.0);
    }

    // Jingles: victory is major and climbs, failure is minor and falls.
    for (const char* name : {"win", "fail"}) {
        SCOPED_TRACE(name);
        const Signal& x = Get(name);
        const double seconds = double(x.size()) / kRate;
        const Key key = EstimateKey(x, kRate);
        const double first = StrongestPeakHz(x, kRate, 0.0, 0.25, 100, 1200);
        const double last = StrongestPeakHz(x, kRate, seconds - 1.2, seconds - 0.4, 100, 1200);
        const bool win = std::string(name) == "win";
        EXPECT_EQ(key.major, win) << key.Name();
        EXPECT_GT(key.score - key.otherMode, 0.1) << "the mode should be clear";
        EXPECT_EQ(last > first * 1.2, win) << first << " -> " << last << " Hz";
        EXPECT_EQ(last < first / 1.2, !win) << first << " -> " << last << " Hz";
    }

    // Hisses are bright, bodies are low.
    EXPECT_GT(Measure(Get("air_brake"), kRate).centroidHz, 3000);
    EXPECT_LT(Measure(Get("engine_diesel_idle"), kRate).centroidHz, 2500);
    EXPECT_LT(Measure(Get("log_fall"), kRate).centroidHz, 2500);
}

TEST(SoundGenerator, RebuildsTheCommittedFilesByteForByte) {
    const fs::path dir = fs::temp_directory_path() / ("th-soundgen-" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(WriteSoundSet(dir.string(), error)) << error;
    std::set<std::string> made;
    for (const SoundDef& d : SoundSet()) {
        SCOPED_TRACE(d.name);
        made.insert(d.name);
        std::vector<uint8_t> fresh, committed;
        ASSERT_TRUE(ReadFileBytes((dir / (std::string(d.name) + ".wav")).string(), fresh));
        ASSERT_TRUE(ReadFileBytes((kSounds / (std::string(d.name) + ".wav")).string(), committed)) << "not committed";
        EXPECT_TRUE(fresh == committed) << "assets/sounds is out of date: run `ninja -C build sounds`";
    }
    fs::remove_all(dir);
    // Nothing in the folder that the generator no longer makes.
    for (const auto& entry : fs::directory_iterator(kSounds))
        if (entry.path().extension() == ".wav") {
            EXPECT_TRUE(made.count(entry.path().stem().string())) << entry.path();
        }
}
