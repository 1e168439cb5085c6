#pragma once
// Platform-internal: the sound of one world. The backend's clock moves on at
// frame start by the frame's real time; after LateUpdate the listener and the
// sources' settings and positions go to the backend.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.hpp"
#include "engine/audio/internal/AudioBackend.hpp"
#include "engine/loop/World.hpp"

namespace th {

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend = MakeSilentBackend());
    // The world's audio, silent when made on first use.
    static AudioSystem* Of(World* w);

    AudioBackend& backend() { return *backend_; }
    void FrameStart() override;
    void AfterLateUpdate() override;
    void CollectStats(FrameStats& s) override;

    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    void Register(AudioListener* l);
    void Unregister(AudioListener* l);

private:
    std::unique_ptr<AudioBackend> backend_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Ref<AudioListener>> listeners_;
};

}  // namespace th
