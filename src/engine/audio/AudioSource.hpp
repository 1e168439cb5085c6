#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/scene/Component.hpp"

namespace th {

class AudioBackend;
struct VoiceParams;

// Plays a clip from its object. Play() starts `clip` from the beginning
// (again, if it was playing); PlayOneShot() plays another clip on top,
// however busy the source is. isPlaying() is true while the clip or any
// one-shot has not reached its end (a looping clip never does), also in
// runs without sound. spatialBlend 0 is heard flat, 1 from the object's
// position, fading between minDistance and maxDistance.
class AudioSource : public Behaviour {
    TH_COMPONENT(AudioSource, Behaviour)
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0;
    float minDistance = 1;
    float maxDistance = 500;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("clip", clip);
        v.field("volume", volume);
        v.field("pitch", pitch);
        v.field("loop", loop);
        v.field("playOnAwake", playOnAwake);
        v.field("mute", mute);
        v.field("spatialBlend", spatialBlend);
        v.field("minDistance", minDistance);
        v.field("maxDistance", maxDistance);
        v.method("Play", &AudioSource::Play);
        v.method("Stop", &AudioSource::Stop);
        v.method("Pause", &AudioSource::Pause);
        v.method("UnPause", &AudioSource::UnPause);
    }

    void Play();
    void PlayOneShot(const std::shared_ptr<AudioClip>& shot, float volumeScale = 1);
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    // Seconds into the clip.
    float time() const;
    void setTime(float seconds);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Pushes volume, pitch, loop and position to the playing voices (once a frame).
    void Sync(AudioBackend& b);

private:
    AudioBackend* backend() const;
    VoiceParams Params(float scale, bool looping) const;
    uint32_t voice_ = 0;
    struct Shot {
        uint32_t voice;
        float scale;
    };
    std::vector<Shot> shots_;
    bool paused_ = false;
};

// Hears for the game: put it on the camera's object. `volume` is the
// master volume (the settings screen), `pause` silences and halts every sound.
class AudioListener : public Behaviour {
    TH_COMPONENT(AudioListener, Behaviour)
    static inline float volume = 1;
    static inline bool pause = false;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace th
