/*
 * Plays clips by name through one shared source, while the saw and the falling log have sources of
 * their own. Start fills a static table from the component's clips, and named playback finds its
 * clip there, leaving the result in currentClip. The table outlives the component, so clips of an
 * earlier instance stay available until ResetClassState clears it.
 */
#include "core/AudioManager.hpp"

namespace th {

Ref<AudioManager> AudioManager::instance;
std::map<std::string, std::shared_ptr<AudioClip>> AudioManager::sounds;
std::shared_ptr<AudioClip> AudioManager::currentClip;

void AudioManager::Start() {
    instance = this;
    for (auto& c : clips)
        if (c) sounds.emplace(c->name, c);  // an existing name keeps its clip
}

std::shared_ptr<AudioClip> AudioManager::Lookup(const std::string& name) {
    auto it = sounds.find(name);
    currentClip = it == sounds.end() ? nullptr : it->second;
    return currentClip;
}

void AudioManager::PlaySound(const std::string& name) {
    AudioSource* s = source.get();
    if (!s || s->isPlaying()) return;
    s->volume = 1;
    if (auto clip = Lookup(name)) s->PlayOneShot(clip);
}

void AudioManager::PlaySoundClip(const std::string& name, bool loop) {
    AudioSource* s = source.get();
    if (!s) return;
    s->loop = loop;
    // An unknown name puts a null clip on the source, replacing the one before.
    s->clip = Lookup(name);
    s->Play();
}

void AudioManager::StopSoundClip() {
    if (AudioSource* s = source.get()) {
        s->loop = false;
        s->Stop();
    }
}

bool AudioManager::IsPlayingClip(const std::string& name) {
    AudioSource* s = source.get();
    // The source's clip is tested for null first, since an unknown name also looks up as null and
    // would otherwise match.
    return s && s->isPlaying() && s->clip && s->clip == Lookup(name);
}

void AudioManager::PlaySawClip() {
    if (AudioSource* s = sawSource.get()) s->Play();
}

void AudioManager::PlayLogFallClip() {
    if (AudioSource* s = logFallSource.get()) s->Play();
}

void AudioManager::Play(const std::string& name) {
    if (AudioManager* a = instance.get()) a->PlaySound(name);
}

void AudioManager::ResetClassState() {
    instance = nullptr;
    sounds.clear();
    currentClip.reset();
}

TH_REGISTER(AudioManager)

}  // namespace th
