/*
 * Checks how WAV bytes become clips and how sources play them. Helpers build the WAV bytes,
 * sine-wave clips and a ready source; the tests then step a TestWorld and look at what the source
 * reports. The timing tests run the same body on a silent and on a loopback backend, while the
 * loudness test measures the samples the loopback device rendered. The asset root and the listener
 * volume are shared by the whole process, so a test that changes one must put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/app/Application.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/internal/AudioBackend.hpp"
#include "engine/audio/internal/AudioSystem.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {

// WAV bytes: a fmt chunk, optional chunks before the data, the data.
std::string wav(int format, int channels, int rate, int bits, const std::string& data, const std::string& before = "",
                bool extensible = false) {
    // Gives the low n bytes of v, least significant first, as RIFF files store numbers: le(8000,
    // 2) is 0x40 0x1F.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // These fields come to 16 bytes. The last three are bytes per second, bytes per frame and bits
    // per sample: for 16-bit mono at 8000 Hz, 16000, 2 and 16.
    std::string fmt = le(extensible ? 0xFFFE : format, 2) + le(channels, 2) + le(rate, 4) +
                      le(rate * channels * bits / 8, 4) + le(channels * bits / 8, 2) + le(bits, 2);
    // In the extensible form the format field holds 0xFFFE and the real format moves to the first
    // two bytes of a 16-byte identifier. The 22 bytes announced are 2 for valid bits, 4 for the
    // speaker mask and 16 for that identifier, whose other 14 stay zero here.
    if (extensible) fmt += le(22, 2) + le(bits, 2) + le(3, 4) + le(format, 2) + std::string(14, '\0');
    // The text in "before" is inserted as it is, so the caller supplies the chunk's id, size and
    // any pad byte.
    std::string body = "WAVE" + std::string("fmt ") + le(static_cast<uint32_t>(fmt.size()), 4) + fmt + before + "data" +
                       le(static_cast<uint32_t>(data.size()), 4) + data;
    // The RIFF size counts what follows the first eight bytes, including the "WAVE" mark.
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

// A mono sine with a peak of 12000, well under the 16-bit limit so it doesn't clip. It is mono
// because OpenAL by default applies distance only to mono sounds, which the loudness test needs.
std::shared_ptr<AudioClip> tone(float seconds, float hz = 440, int rate = 22050) {
    std::vector<int16_t> d(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<int16_t>(12000 * std::sin(2 * Mathf::PI * hz * i / rate));
    return AudioClip::Create("tone", 1, rate, std::move(d));
}

// Runs `body` once with the silent backend and once through OpenAL's loopback
// device: what a source reports must not depend on whether sound is heard.
void withEachBackend(const std::function<void(TestWorld&, const char*)>& body) {
    for (int i = 0; i < 2; ++i) {
        // A new world for each round keeps voices and time of the first backend out of the second.
        TestWorld w;
        std::unique_ptr<AudioBackend> b;
        std::string error;
        b = i == 0 ? MakeSilentBackend() : MakeLoopbackBackend(44100, error);
        ASSERT_TRUE(b) << error;
        // Has to be read before the backend is moved into the audio system, which leaves b empty.
        const char* name = b->name();
        w->AddSystem<AudioSystem>(std::move(b));
        body(w, name);
    }
}

// Root mean square of the newest samples. They are interleaved stereo at 44100 Hz, hence the
// factor 2: 0.05 s is 4410 values. If less has been rendered, what there is gets used, and with
// nothing rendered the result is 0.
double rmsOfLast(const AudioBackend& b, float seconds) {
    const auto& s = RenderedSamples(b);
    size_t n = std::min(s.size(), static_cast<size_t>(seconds * 44100) * 2);
    double sum = 0;
    for (size_t i = s.size() - n; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0;
}

// The object is inactive while the component is added, so playOnAwake is already off and the clip
// in place when the source wakes.
AudioSource* makeSource(TestWorld& w, std::shared_ptr<AudioClip> clip = nullptr) {
    GameObject* g = w.Create("Speaker");
    g->SetActive(false);
    auto* s = g->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = std::move(clip);
    g->SetActive(true);
    return s;
}

}  // namespace

TEST(AudioClip, ReadsPcmWavAndRefusesWhatItCannotPlay) {
    std::string err;
    // 16-bit mono at 8 kHz, half a second, after an odd-sized chunk with its pad byte.
    std::string pcm16(8000, '\0');
    // Bytes 2 and 3 are the second sample, low byte first: 0x2710.
    pcm16[2] = '\x10';
    pcm16[3] = '\x27';  // 10000
    // The LIST chunk declares 3 bytes and carries a fourth as padding, since RIFF chunks start at
    // even offsets. A reader that skipped only 3 would miss the "data" mark by one byte.
    auto c = AudioClip::Decode(wav(1, 1, 8000, 16, pcm16, std::string("LIST") + '\x03' + std::string(3, '\0') + "abc" +
                                                              std::string(1, '\0')),
                               "beep", err);
    ASSERT_TRUE(c) << err;
    EXPECT_EQ(c->name, "beep");
    EXPECT_EQ(c->samples(), 4000);
    EXPECT_FLOAT_EQ(c->length(), 0.5f);
    EXPECT_EQ(c->data[1], 10000);

    // 8-bit stereo: unsigned samples around 128.
    c = AudioClip::Decode(wav(1, 2, 11025, 8, std::string("\x00\x80\xff\x80", 4)), "b", err);
    ASSERT_TRUE(c) << err;
    EXPECT_EQ(c->channels, 2);
    // Samples are counted per channel: four values in stereo make two.
    EXPECT_EQ(c->samples(), 2);
    // Each byte b becomes (b - 128) * 256, so 0 gives -32768, 0x80 gives 0 and 0xFF gives 127 *
    // 256 = 32512.
    EXPECT_EQ(c->data, (std::vector<int16_t>{-32768, 0, 32512, 0}));

    c = AudioClip::Decode(wav(1, 2, 44100, 16, std::string(8, '\0'), "", true), "ext", err);
    ASSERT_TRUE(c) << err;
    EXPECT_EQ(c->samples(), 2);

    // The first 12 bytes are the RIFF header and the next 24 the format chunk. Cutting at 20
    // therefore leaves a format chunk with a header and no content, and cutting at 36 ends the
    // file just before the data chunk.
    std::string good = wav(1, 1, 8000, 16, std::string(100, '\0'));
    struct Case {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"", "not a WAV file"},
        {good.substr(0, 20), "the format chunk is cut short"},
        {std::string("RIFF\x04\0\0\0WAVE", 12), "no format chunk"},
        {wav(3, 1, 8000, 32, std::string(8, '\0')), "unsupported sample format 3 (only PCM)"},
        {wav(1, 1, 8000, 24, std::string(6, '\0')), "unsupported 24-bit samples"},
        {wav(1, 6, 8000, 16, std::string(12, '\0')), "unsupported channel count 6"},
        {wav(1, 1, 0, 16, std::string(2, '\0')), "unsupported sample rate 0"},
        {good.substr(0, 36), "no data chunk"},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(AudioClip::Decode(k.bytes, "x", err)) << k.error;
        EXPECT_NE(err.find(k.error), std::string::npos) << err;
    }
    // A data chunk longer than the file (a stream cut off): what is there plays.
    std::string cut = good.substr(0, good.size() - 51);
    c = AudioClip::Decode(cut, "cut", err);
    ASSERT_TRUE(c) << err;
    // 49 of the 100 data bytes are left: 24 whole samples, and the odd byte is dropped.
    EXPECT_EQ(c->samples(), 24);
}

TEST(AudioSource, PlaysForTheClipsLengthWithOrWithoutSound) {
    withEachBackend([](TestWorld& w, const char* backend) {
        AudioSource* s = makeSource(w, tone(0.5f));
        s->Play();
        EXPECT_TRUE(s->isPlaying()) << backend;
        w.StepSeconds(0.45);
        EXPECT_TRUE(s->isPlaying()) << backend;
        EXPECT_NEAR(s->time(), 0.45f, 0.03f) << backend;
        w.StepSeconds(0.1);
        EXPECT_FALSE(s->isPlaying()) << backend;

        // Paused: not playing, and the rest is still to come.
        s->Play();
        w.StepSeconds(0.2);
        s->Pause();
        EXPECT_FALSE(s->isPlaying()) << backend;
        // Longer than the 0.3 s still to play, so a pause that let the clock run on would end the
        // sound here.
        w.StepSeconds(1);
        s->UnPause();
        w.StepSeconds(0.2);
        EXPECT_TRUE(s->isPlaying()) << backend;
        // Played time is now 0.2 + 0.2 + 0.15 = 0.55 s, past the clip's 0.5 s; the paused second
        // doesn't count.
        w.StepSeconds(0.15);
        EXPECT_FALSE(s->isPlaying()) << backend;

        // No clip: nothing plays.
        s->clip = nullptr;
        s->Play();
        EXPECT_FALSE(s->isPlaying()) << backend;
    });
}

TEST(AudioSource, OneShotsOverlapOnABusySourceAndStopEndsThemAll) {
    withEachBackend([](TestWorld& w, const char* backend) {
        AudioSource* s = makeSource(w, tone(0.3f));
        s->loop = true;
        s->Play();
        auto shot = tone(0.2f, 880);
        s->PlayOneShot(shot, 0.5f);
        s->PlayOneShot(shot);
        w.Step();
        // One voice for the looping clip and one for each of the two one-shots.
        EXPECT_EQ(w->GetSystem<AudioSystem>()->backend().voiceCount(), 3) << backend;

        // The loop goes round and round; the one-shots end on their own.
        w.StepSeconds(1.0);
        EXPECT_TRUE(s->isPlaying()) << backend;
        // The position wraps at the clip's end: after about a second of a 0.3 s loop it is near
        // 0.1, not 1.
        EXPECT_LT(s->time(), 0.3f) << backend;
        EXPECT_EQ(w->GetSystem<AudioSystem>()->backend().voiceCount(), 1) << backend;

        s->PlayOneShot(shot);
        s->Stop();
        EXPECT_FALSE(s->isPlaying()) << backend;
        w.Step();
        EXPECT_EQ(w->GetSystem<AudioSystem>()->backend().voiceCount(), 0) << backend;

        // A one-shot alone counts as playing until it ends.
        s->PlayOneShot(shot);
        EXPECT_TRUE(s->isPlaying()) << backend;
        // The source's loop flag is still set, yet the 0.2 s one-shot ends: looping applies to the
        // clip started by Play only.
        w.StepSeconds(0.25);
        EXPECT_FALSE(s->isPlaying()) << backend;
    });
}

// playOnAwake is left at its default, so switching the object on is what starts the clip. The clip
// must be set while the object is still off, or there would be nothing to play at that moment.
TEST(AudioSource, PlaysOnAwakeAndStopsWhenSwitchedOff) {
    TestWorld w;
    GameObject* g = w.Create("Siren");
    g->SetActive(false);
    auto* s = g->AddComponent<AudioSource>();
    s->clip = tone(2);
    EXPECT_FALSE(s->isPlaying());
    g->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    g->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->Play();  // switched off: refused with a warning
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(TestWorld::LogContains("Can not play a disabled audio source ('Siren')"));
}

TEST(AudioLoopback, SoundIsReallyProducedAtTheVolumeAndDistanceAsked) {
    TestWorld w;
    std::string error;
    auto backend = MakeLoopbackBackend(44100, error);
    ASSERT_TRUE(backend) << error;
    AudioSystem* audio = w->AddSystem<AudioSystem>(std::move(backend));
    const AudioBackend& out = audio->backend();

    w.Create("Camera")->AddComponent<AudioListener>();
    AudioSource* s = makeSource(w, tone(0.3f));
    // Rendering some time first means the check below measures real output and not an empty
    // buffer, which would also read as 0.
    w.StepSeconds(0.1);
    EXPECT_LT(rmsOfLast(out, 0.05f), 1.0);  // silence before

    s->Play();
    w.StepSeconds(0.15);
    // The window covers 0.10 to 0.15 s, well inside the 0.3 s tone, so neither its start nor its
    // end lowers the figure.
    double flat = rmsOfLast(out, 0.05f);
    EXPECT_GT(flat, 1500.0);  // a 440 Hz tone at about a third of full scale
    w.StepSeconds(0.3);
    EXPECT_LT(rmsOfLast(out, 0.05f), 1.0);  // and silence after

    s->volume = 0.25f;
    s->Play();
    w.StepSeconds(0.15);
    // Compared with the full-volume figure, so whatever gain the mixer applies cancels out.
    EXPECT_NEAR(rmsOfLast(out, 0.05f) / flat, 0.25, 0.05);

    AudioListener::volume = 0;
    s->Play();
    w.StepSeconds(0.15);
    // Put back before the check, which is unaffected because the samples are already rendered.
    AudioListener::volume = 1;
    EXPECT_LT(rmsOfLast(out, 0.05f), 1.0);

    // In the world: quieter far away than next to the listener.
    s->volume = 1;
    s->spatialBlend = 1;
    s->minDistance = 1;
    s->maxDistance = 100;
    s->transform()->setPosition({0, 0, 2});
    s->Play();
    w.StepSeconds(0.15);
    double near = rmsOfLast(out, 0.05f);
    s->transform()->setPosition({0, 0, 40});
    // Played again from the new place, so that both measurements take the same stretch of the
    // tone.
    s->Play();
    w.StepSeconds(0.15);
    double far = rmsOfLast(out, 0.05f);
    // Only a factor of 3 is asked for, which leaves the exact falloff curve open; the next check
    // makes sure the far sound hasn't vanished.
    EXPECT_GT(near, 3 * far);
    EXPECT_GT(far, 1.0);
}

TEST(AudioClip, LoadsFromTheAssetsFolderByPathAndNamesItByItsFile) {
    TestWorld w;
    std::string saved = Assets::Root();
    std::string root = w.tempPath("assets");
    ASSERT_TRUE(WriteFileAtomically(root + "/sounds/hydraulic.wav", wav(1, 1, 8000, 16, std::string(1600, '\0'))));
    ASSERT_TRUE(WriteFileAtomically(root + "/sounds/broken.wav", "RIFF...."));
    Assets::SetRoot(root);
    auto c = AudioClip::Load("sounds/hydraulic.wav");
    auto broken = AudioClip::Load("sounds/broken.wav");
    auto missing = AudioClip::Load("sounds/none.wav");
    // Restored before the first assertion that could leave the test, or a failure would send later
    // tests to the temporary folder.
    Assets::SetRoot(saved);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "hydraulic");
    // 1600 bytes are 800 samples, which at 8000 Hz last 0.1 s.
    EXPECT_FLOAT_EQ(c->length(), 0.1f);
    EXPECT_EQ(c->path, "sounds/hydraulic.wav");
    EXPECT_FALSE(broken);
    EXPECT_TRUE(TestWorld::LogContains("AudioClip sounds/broken.wav: not a WAV file"));
    EXPECT_FALSE(missing);
}

TEST(AudioClip, EveryShippedSoundLoads) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(Assets::Root() + "/sounds")) {
        if (e.path().extension() != ".wav") continue;
        std::string rel = "sounds/" + e.path().filename().string();
        auto c = AudioClip::Load(rel);
        ASSERT_TRUE(c) << rel;
        EXPECT_GT(c->length(), 0.01f) << rel;
        EXPECT_EQ(c->name, e.path().stem().string());
        ++n;
    }
    // Without this, a folder holding no WAV files would pass with nothing checked.
    EXPECT_GT(n, 0);
}
