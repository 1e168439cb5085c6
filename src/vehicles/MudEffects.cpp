// Mud thrown from the wheels while the player's vehicle is in a mud zone,
// with its sound and, now and then, a splash across the screen.
#include "core/GameManager.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/ui/Tween.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "vehicles/VehicleGameHooks.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

namespace {
// A vehicle at rest still trembles on its springs; below this it stands.
constexpr float kMoving = 0.1f;  // km/h
constexpr float kGasOff = 0.05f;

void stop(const Ref<AudioSource>& s) {
    if (AudioSource* a = s.get()) a->Stop();
}

// Fades the mud image in quickly and out slowly, with a slap of mud heard.
// One splash at a time: a second would fight the first over the image.
void splash(GameManager& gm) {
    Image* dirt = gm.DirtImage.get();
    if (!dirt || dirt->color.a > 0.01f) return;
    Ref<Image> image(dirt);
    Ref<AudioSource> sound = gm.SplashAudioSource;
    DOFade(dirt, 1, 0.2f).OnComplete([image, sound] {
        if (Image* i = image.get()) DOFade(i, 0, 2).SetEase(Ease::InCirc);
        if (AudioSource* s = sound.get()) s->Play();
    });
}
}  // namespace

namespace game_hooks {

void MudEffects(VehicleController& car) {
    GameManager* gm = GameManager::instance.get();
    auto& emitters = car.exhaustParticles;
    if (!gm || !car.engineRunning || emitters.empty()) return;
    float speed = car.speed;
    for (size_t i = 1; i < emitters.size(); ++i) {
        ParticleSystem* mud = emitters[i].get();
        if (!mud) continue;
        if (!gm->inDirt) {
            if (mud->isEmitting()) {
                mud->Stop();
                stop(gm->MudAudioSource);
            }
            continue;
        }
        if (speed >= 40) {
            if (mud->isEmitting()) mud->Stop();
            continue;
        }
        bool moving = speed >= kMoving;
        if (moving && car.gasInput > kGasOff)
            if (AudioSource* s = gm->MudAudioSource.get(); s && !s->isPlaying()) s->Play();
        if (!mud->isEmitting() && moving) {
            mud->Play();
            Debug::Log("+");
            if (Random::value() > 0.5f) splash(*gm);
        }
        bool gas = car.gasInput > kGasOff;
        mud->emission.rateOverTime = gas ? 25.0f : 5.0f;
        mud->main.startSpeed = gas ? 4.0f : 5.0f;
        mud->main.startSize = gas ? 0.5f : 0.7f;
        if (mud->isEmitting() && speed < kMoving) {
            mud->Stop();
            stop(gm->MudAudioSource);
        }
    }
}

}  // namespace game_hooks
}  // namespace th
