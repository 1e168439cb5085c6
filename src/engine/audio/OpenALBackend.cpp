// OpenAL Soft: a voice is a source playing a clip's buffer. Our world is
// left-handed and OpenAL's right-handed, so z flips on the way in.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <map>

#include "engine/audio/internal/AudioBackend.hpp"

namespace th {

namespace {

// Owns a device, its context, the playing voices by id and one uploaded buffer per clip. Play
// creates a voice and, if needed, its buffer; Advance frees voices that have ended and buffers
// whose clip is gone. In loopback mode nothing reaches a speaker: Advance renders the elapsed time
// into memory instead.
class OpenALBackend : public AudioBackend {
public:
    static std::unique_ptr<OpenALBackend> Open(bool loopback, int frequency, std::string& error) {
        auto b = std::unique_ptr<OpenALBackend>(new OpenALBackend());
        b->loopback_ = loopback;
        b->frequency_ = frequency;
        if (loopback) {
            b->device_ = alcLoopbackOpenDeviceSOFT(nullptr);
            // Early returns may leave the context or device null; the destructor that then runs
            // checks each of them.
            if (!b->device_) {
                error = "no loopback device";
                return nullptr;
            }
            if (!alcIsRenderFormatSupportedSOFT(b->device_, frequency, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
                error = "the loopback device cannot render 16-bit stereo at " + std::to_string(frequency) + " Hz";
                return nullptr;
            }
            // Key and value pairs closed by a 0. They must match the layout that Advance renders:
            // two interleaved 16-bit channels.
            const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                    ALC_FREQUENCY, frequency, 0};
            b->context_ = alcCreateContext(b->device_, attrs);
        } else {
            b->device_ = alcOpenDevice(nullptr);
            if (!b->device_) {
                error = "no sound device could be opened";
                return nullptr;
            }
            b->context_ = alcCreateContext(b->device_, nullptr);
        }
        if (!b->context_) {
            error = "the sound device refused a context";
            return nullptr;
        }
        b->Current();
        // Gain falls as minDistance / distance: with a minimum of 1 it is a half at 2 and a
        // quarter at 4. Past maxDistance it stays constant rather than reaching silence.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        return b;
    }

    ~OpenALBackend() override {
        if (context_) {
            Current();
            // The order matters: OpenAL refuses to delete a buffer still attached to a source, and
            // a context must be released before it is destroyed and its device closed.
            for (auto& [id, v] : voices_) {
                alSourceStop(v.source);
                alDeleteSources(1, &v.source);
            }
            for (auto& [clip, buf] : buffers_) alDeleteBuffers(1, &buf.id);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
        }
        if (device_) alcCloseDevice(device_);
    }

    const char* name() const override { return loopback_ ? "OpenAL loopback" : "OpenAL"; }

    uint32_t Play(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, float startTime) override {
        if (!clip || clip->data.empty()) return 0;
        Current();
        ALuint buffer = BufferFor(clip);
        if (!buffer) return 0;
        // Clears an older error, so the check below speaks for alGenSources alone.
        alGetError();
        Voice v;
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) return 0;  // out of sources: this sound is skipped
        v.clip = clip;
        alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
        Apply(v.source, p);
        if (startTime > 0) alSourcef(v.source, AL_SEC_OFFSET, Mathf::Min(startTime, clip->length()));
        alSourcePlay(v.source);
        // Started during a listener pause, the voice halts at once. Its own `paused` stays false,
        // so SetListener resumes it later.
        if (listenerPaused_) alSourcePause(v.source);
        // Ids start at 1, leaving 0 to mean that nothing was started.
        uint32_t id = ++next_;
        voices_[id] = v;
        return id;
    }

    void Update(uint32_t id, const VoiceParams& p) override {
        // An unknown id is ignored, since Advance may have removed the voice while its owner still
        // held the id.
        if (Voice* v = find(id)) {
            Current();
            Apply(v->source, p);
        }
    }
    void Stop(uint32_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Current();
        alSourceStop(it->second.source);
        alDeleteSources(1, &it->second.source);
        voices_.erase(it);
    }
    void SetPaused(uint32_t id, bool paused) override {
        Voice* v = find(id);
        if (!v) return;
        Current();
        v->paused = paused;
        if (paused) alSourcePause(v->source);
        else if (!listenerPaused_) alSourcePlay(v->source);
    }
    bool Alive(uint32_t id) const override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return false;
        Current();
        ALint state = AL_STOPPED;
        alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
        // Paused counts as alive, so a halted voice keeps its place.
        return state == AL_PLAYING || state == AL_PAUSED;
    }
    float Time(uint32_t id) const override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return 0;
        Current();
        ALfloat t = 0;
        alGetSourcef(it->second.source, AL_SEC_OFFSET, &t);
        return t;
    }
    void SetTime(uint32_t id, float t) override {
        if (Voice* v = find(id)) {
            Current();
            alSourcef(v->source, AL_SEC_OFFSET, Mathf::Clamp(t, 0.0f, v->clip->length()));
        }
    }
    void SetListener(Vector3 p, Vector3 f, Vector3 u, float volume, bool paused) override {
        Current();
        alListener3f(AL_POSITION, p.x, p.y, -p.z);
        // Forward first, then up, each with z flipped like the position.
        const ALfloat orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, Mathf::Max(0.0f, volume));
        // Called every frame, so an unchanged state must stop here: alSourcePlay on a playing
        // source would restart it from the beginning.
        if (paused == listenerPaused_) return;
        listenerPaused_ = paused;
        for (auto& [id, v] : voices_) {
            // A voice paused by its own source is left alone, so ending the listener pause does
            // not wake it.
            if (v.paused) continue;
            if (paused) alSourcePause(v.source);
            else alSourcePlay(v.source);
        }
    }
    void Advance(float dt) override {
        Current();
        if (loopback_) {
            // The fraction of a frame carries over, so rounding does not drift: 1/60 s at 22050 Hz
            // is 367.5 frames, rendered as 367 and then 368.
            double want = dt * frequency_ + carry_;
            auto frames = static_cast<ALCsizei>(want);
            carry_ = want - frames;
            if (frames > 0) {
                size_t at = rendered_.size();
                // Two values per frame, left and right.
                rendered_.resize(at + static_cast<size_t>(frames) * 2);
                alcRenderSamplesSOFT(device_, rendered_.data() + at, frames);
            }
            // Keep the last minute at most; tests look at recent sound.
            const size_t cap = static_cast<size_t>(frequency_) * 2 * 60;
            if (rendered_.size() > cap) rendered_.erase(rendered_.begin(), rendered_.end() - cap);
        }
        // Finished voices give their sources back.
        for (auto it = voices_.begin(); it != voices_.end();) {
            ALint state = AL_STOPPED;
            alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
            // Just stopped voices go; from then on Alive reports false for their ids.
            if (state == AL_STOPPED) {
                alDeleteSources(1, &it->second.source);
                it = voices_.erase(it);
            } else {
                ++it;
            }
        }
        // Comes after the voices: removing one may release the last hold on its clip. An expired
        // clip has no voice left, so its buffer is attached to no source and can be deleted.
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    int voiceCount() const override { return static_cast<int>(voices_.size()); }
    const std::vector<int16_t>& rendered() const { return rendered_; }

private:
    struct Voice {
        ALuint source = 0;
        std::shared_ptr<AudioClip> clip;  // keeps the buffer's clip alive while it plays
        // The pause asked for this voice alone, kept apart from listenerPaused_ so that the two
        // can overlap.
        bool paused = false;
    };
    struct Buffer {
        // Weak, so an uploaded buffer does not keep the clip's samples in memory.
        std::weak_ptr<AudioClip> clip;
        ALuint id = 0;
    };
    OpenALBackend() = default;
    // The current context is shared by the whole process, so methods select their own before
    // calling OpenAL; another backend may have been used in between.
    void Current() const { alcMakeContextCurrent(context_); }
    Voice* find(uint32_t id) {
        auto it = voices_.find(id);
        return it == voices_.end() ? nullptr : &it->second;
    }
    ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers_.find(clip.get());
        // The key is an address, which a new clip can reuse after the old one is freed. Comparing
        // the living clip tells the two apart.
        if (it != buffers_.end() && it->second.clip.lock() == clip) return it->second.id;
        if (it != buffers_.end()) {  // a new clip where a dead one was
            alDeleteBuffers(1, &it->second.id);
            buffers_.erase(it);
        }
        alGetError();
        ALuint id = 0;
        alGenBuffers(1, &id);
        // OpenAL copies the samples, so later changes to clip->data are not heard while this
        // buffer is in use.
        alBufferData(id, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->data.data(),
                     static_cast<ALsizei>(clip->data.size() * sizeof(int16_t)), clip->frequency);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &id);
            return 0;
        }
        buffers_[clip.get()] = {clip, id};
        return id;
    }
    static void Apply(ALuint s, const VoiceParams& p) {
        alSourcef(s, AL_GAIN, Mathf::Max(0.0f, p.volume));
        // Keeps the pitch above zero: 0 or a negative value plays at 0.01, and 10 plays at 4.
        alSourcef(s, AL_PITCH, Mathf::Clamp(p.pitch, 0.01f, 4.0f));
        alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        // Both branches set the relative flag, the position and the rolloff, so a voice can change
        // between flat and positional while it plays.
        if (p.spatial) {
            alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
            alSource3f(s, AL_POSITION, p.position.x, p.position.y, -p.position.z);
            alSourcef(s, AL_REFERENCE_DISTANCE, Mathf::Max(0.01f, p.minDistance));
            // The maximum is at least the minimum: 10 and 5 give 10 for both distances.
            alSourcef(s, AL_MAX_DISTANCE, Mathf::Max(p.minDistance, p.maxDistance));
            alSourcef(s, AL_ROLLOFF_FACTOR, 1);
        } else {
            // Flat sound sits on the listener and moves with it; a rolloff of 0 switches distance
            // attenuation off.
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(s, AL_POSITION, 0, 0, 0);
            alSourcef(s, AL_ROLLOFF_FACTOR, 0);
        }
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    int frequency_ = 44100;
    double carry_ = 0;
    bool listenerPaused_ = false;
    std::map<uint32_t, Voice> voices_;
    std::map<const AudioClip*, Buffer> buffers_;
    std::vector<int16_t> rendered_;
    uint32_t next_ = 0;
};

}  // namespace

// The frequency of 0 has no effect, as just the loopback path reads it.
std::unique_ptr<AudioBackend> MakeOpenALBackend(std::string& error) { return OpenALBackend::Open(false, 0, error); }

std::unique_ptr<AudioBackend> MakeLoopbackBackend(int frequency, std::string& error) {
    return OpenALBackend::Open(true, frequency, error);
}

// Refers to the backend's own storage, which the next Advance may change; copy it to keep it.
// Other backends give a shared empty list.
const std::vector<int16_t>& RenderedSamples(const AudioBackend& b) {
    static const std::vector<int16_t> none;
    auto* al = dynamic_cast<const OpenALBackend*>(&b);
    return al ? al->rendered() : none;
}

}  // namespace th
