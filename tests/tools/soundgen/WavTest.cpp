/*
 * Round-trips a tiny in-memory WAV through EncodeWav and DecodeWav, then hands the decoder edited
 * copies of the same bytes. An extra chunk has to be skipped, and broken input has to be refused
 * with the exact error text. The edits use fixed offsets, so they depend on EncodeWav writing a
 * 16-byte fmt body and the data chunk at byte 36.
 */
#include <gtest/gtest.h>

#include "soundgen/Wav.hpp"

using namespace th::sound;

namespace {

std::vector<uint8_t> SmallWav() {
    std::vector<int16_t> pcm = {0, 1000, -1000, 32767, -32768, 5};
    return EncodeWav(pcm, 22050);
}

// Overwrites four existing bytes, low byte first as RIFF stores sizes; the buffer never grows, so
// at + 3 must lie inside it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(Wav, EncodedSamplesReadBackExactly) {
    WavData wav;
    std::string error;
    ASSERT_TRUE(DecodeWav(SmallWav(), wav, error)) << error;
    EXPECT_EQ(wav.rate, 22050);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.pcm, (std::vector<int16_t>{0, 1000, -1000, 32767, -32768, 5}));
    // Full scale either way maps into [-1, 1] and stays there after rounding.
    EXPECT_EQ(Quantize({1.5f, -1.5f, 0.5f}), (std::vector<int16_t>{32767, -32768, 16384}));
}

TEST(Wav, SkipsUnknownChunksIncludingOddSizedOnes) {
    std::vector<uint8_t> b = SmallWav();
    // A 3-byte "LIST" chunk (padded to 4) between fmt and data.
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Byte 36 is 12 of RIFF header, 8 of chunk header and 16 of fmt body. A decoder that stepped 3
    // bytes instead of 4 would read the next chunk's name from the pad byte.
    b.insert(b.begin() + 36, list.begin(), list.end());
    WavData wav;
    std::string error;
    ASSERT_TRUE(DecodeWav(b, wav, error)) << error;
    EXPECT_EQ(wav.pcm.size(), 6u);
}

TEST(Wav, BrokenFilesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<uint8_t> notPcm = SmallWav(), truncated = SmallWav(), noData = SmallWav(), stereo24 = SmallWav();
    notPcm[20] = 3;                          // IEEE float
    truncated.resize(truncated.size() - 4);  // data chunk claims more than is there
    // Keeps the RIFF header and fmt chunk only.
    noData.resize(36);
    stereo24[22] = 2;
    stereo24[34] = 24;
    std::vector<uint8_t> huge = SmallWav();
    // In 32 bits, 20 + 0xFFFFFFF0 wraps to 4, which would slip past a naive end check.
    Put32(huge, 16, 0xFFFFFFF0u);  // a fmt size that would run far past the end
    const std::vector<Case> cases = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"not riff", std::vector<uint8_t>(44, 'x'), "not a RIFF/WAVE file"},
        {"float", notPcm, "not PCM (format 3)"},
        {"truncated", truncated, "chunk 'data' runs past the end of the file"},
        {"no data", noData, "no data chunk"},
        {"24-bit", stereo24, "unsupported layout: 2 channels, 24 bits, 22050 Hz"},
        {"huge chunk", huge, "chunk 'fmt ' runs past the end of the file"},
    };
    for (const Case& c : cases) {
        WavData wav;
        std::string error;
        EXPECT_FALSE(DecodeWav(c.bytes, wav, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}
