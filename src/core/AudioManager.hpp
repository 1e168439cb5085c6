#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/audio/AudioSource.hpp"

namespace th {

// Plays the game's short interface and machine sounds by name ("hydraulic",
// "win", "fail"), so other components need no audio references of their own.
class AudioManager : public MonoBehaviour {
    TH_COMPONENT(AudioManager, MonoBehaviour)
    static Ref<AudioManager> instance;  // the one that started last

    Ref<AudioSource> source;  // named sounds and looping machine sounds
    std::vector<std::shared_ptr<AudioClip>> clips;
    Ref<AudioSource> sawSource;
    Ref<AudioSource> logFallSource;

    // The registry lives as long as the application; the first clip of a name wins.
    static std::map<std::string, std::shared_ptr<AudioClip>> sounds;
    static std::shared_ptr<AudioClip> currentClip;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("source", source);
        v.field("clips", clips);
        v.field("sawSource", sawSource);
        v.field("logFallSource", logFallSource);
        v.method("PlaySound", &AudioManager::PlaySound);
        v.method("StopSoundClip", &AudioManager::StopSoundClip);
        v.method("PlaySawClip", &AudioManager::PlaySawClip);
        v.method("PlayLogFallClip", &AudioManager::PlayLogFallClip);
    }

    void Start() override;
    // A one-shot on the shared source; dropped while the source is busy.
    void PlaySound(const std::string& name);
    // The clip as the shared source's own clip, from its beginning.
    void PlaySoundClip(const std::string& name, bool loop);
    void StopSoundClip();
    // Whether the shared source is playing the named clip (a machine's loop).
    bool IsPlayingClip(const std::string& name);
    void PlaySawClip();
    void PlayLogFallClip();

    // PlaySound on the live instance, if there is one.
    static void Play(const std::string& name);
    // Back to the state of a new process (tests).
    static void ResetClassState();

private:
    static std::shared_ptr<AudioClip> Lookup(const std::string& name);
};

}  // namespace th
