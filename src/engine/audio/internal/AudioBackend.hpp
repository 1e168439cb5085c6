#pragma once
// Platform-internal: where voices play. OpenAL Soft on a device or on a
// loopback device (rendered on demand, for tests), or a silent backend that
// only keeps time, so that a sound counts as playing for exactly its length.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/math/Math.hpp"

namespace th {

struct VoiceParams {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool spatial = false;
    Vector3 position;
    float minDistance = 1;
    float maxDistance = 500;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // A voice id, or 0 when nothing could be started.
    virtual uint32_t Play(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, float startTime) = 0;
    virtual void Update(uint32_t voice, const VoiceParams& p) = 0;
    virtual void Stop(uint32_t voice) = 0;
    virtual void SetPaused(uint32_t voice, bool paused) = 0;
    // Not yet at its end (a paused voice still is).
    virtual bool Alive(uint32_t voice) const = 0;
    virtual float Time(uint32_t voice) const = 0;
    virtual void SetTime(uint32_t voice, float seconds) = 0;
    // The listener in world space (left-handed, Y up), the master volume, a global pause.
    virtual void SetListener(Vector3 position, Vector3 forward, Vector3 up, float volume, bool paused) = 0;
    // Moves time on by a frame's real seconds.
    virtual void Advance(float dt) = 0;
    virtual int voiceCount() const = 0;
};

std::unique_ptr<AudioBackend> MakeSilentBackend();
// The default output device; null with `error` when there is none.
std::unique_ptr<AudioBackend> MakeOpenALBackend(std::string& error);
// Renders `frequency` stereo 16-bit frames a second into memory as time advances.
std::unique_ptr<AudioBackend> MakeLoopbackBackend(int frequency, std::string& error);
// What a loopback backend has rendered so far (interleaved stereo); empty for other backends.
const std::vector<int16_t>& RenderedSamples(const AudioBackend& b);

}  // namespace th
