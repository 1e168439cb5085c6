/*
 * Small scene components for looks, sound and per-level setup, each working alone on its own
 * object. The sprite and the shaking object take their references or starting place in Start and
 * work from them afterwards. The level components read the mission level or the game manager and
 * quietly do nothing when a reference or list entry is absent.
 */
#include "world/Presentation.hpp"

#include "core/AudioManager.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "core/SceneLinks.hpp"
#include "core/Task.hpp"
#include "engine/app/Application.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

TH_REGISTER(BillboardSprite)
TH_REGISTER(CameraShake)
TH_REGISTER(PlayerAnimSounds)
TH_REGISTER(AlignCar)
TH_REGISTER(RefreshResetPosition)
TH_REGISTER(SetObjActiveOnLevel)
TH_REGISTER(DebugLevelShow)

bool BillboardSprite::alignNotLook = true;

void BillboardSprite::Start() {
    objectTransform = transform();
    if (Camera* c = Camera::main()) cameraTransform = c->transform();
    StartCoroutine(Follow());
}

// Both references are checked on each call, so a sprite whose camera was absent at Start simply
// keeps its rotation.
void BillboardSprite::Align() {
    Transform* cam = cameraTransform.get();
    Transform* self = objectTransform.get();
    if (!cam || !self) return;
    if (alignNotLook) self->setRotation(Quaternion::LookRotation(cam->forward(), Vector3::up));
    else self->LookAt(cam->position(), Vector3::up);
}

Coroutine BillboardSprite::Follow() {
    for (;;) {
        Align();
        co_await WaitForSeconds(1);
    }
}

Noise::Noise(float s) : seed(Random::value(), Random::value()), speed(s) {}

float Noise::Update(float dt) {
    // Both coordinates advance by the same amount, so the value follows a diagonal through the
    // field; at speed 0.5, a 0.02 s step moves it by 0.01.
    seed += Vector2(1, 1) * (speed * dt);
    return 2 * Mathf::PerlinNoise(seed.x, seed.y) - 1;
}

void CameraShake::Start() {
    myTransform = transform();
    initPos = transform()->position();
    noise_ = {Noise(bigSpeed), Noise(bigSpeed), Noise(smallSpeed), Noise(smallSpeed)};
}

void CameraShake::Update() {
    if (noise_.size() != 4) return;
    float dt = Time::deltaTime();
    float bx = noise_[0].Update(dt), by = noise_[1].Update(dt), sx = noise_[2].Update(dt), sy = noise_[3].Update(dt);
    // The offset is added to the starting place, not the current one, so it cannot build up. With
    // the default radii it stays within about 3.5 on each axis.
    transform()->setPosition(initPos + Vector3(bx * bigRadius + sx * smallRadius, by * bigRadius + sy * smallRadius, 0));
}

void PlayerAnimSounds::PlayTowSound() {
    if (AudioManager* a = AudioManager::instance.get()) {
        a->StopSoundClip();
        a->PlaySoundClip("hydraulic", true);
    }
}

void PlayerAnimSounds::StopTowSound() {
    if (AudioManager* a = AudioManager::instance.get()) a->StopSoundClip();
}

void AlignCar::OnEnable() { transform()->SetPositionAndRotation(Vector3::zero, Quaternion::Euler(0, 0, 0)); }

void RefreshResetPosition::Start() {
    GameManager* gm = manager.get();
    Transform* t = transform();
    if (!gm || t->childCount() < 2) return;
    Transform* group = t->GetChild(1);
    // Growing the list keeps an existing first point and makes index 1 valid for the loop below.
    if (gm->resPoints.size() < 2) gm->resPoints.resize(2);
    // Each child overwrites the one before, so the last wins; an empty group leaves the point as
    // it was.
    for (int i = 0; i < group->childCount(); ++i) gm->resPoints[1] = group->GetChild(i);
}

void SetObjActiveOnLevel::Start() {
    int m = PlayerData::missionLevel;
    if (m < 0) return;
    size_t i = static_cast<size_t>(m);
    // The two lists are bounded separately, since they may differ in length.
    if (i < setActiveObj.size())
        if (GameObject* g = setActiveObj[i].get()) g->SetActive(true);
    if (i < setInactiveObj.size())
        for (auto& o : setInactiveObj[i].objects)
            if (GameObject* g = o.get()) g->SetActive(false);
}

void DebugLevelShow::Awake() {
    if (!Application::isDebugBuild()) {
        setEnabled(false);
        return;
    }
    if (Text* t = debugText.get()) t->gameObject()->SetActive(true);
}

void DebugLevelShow::Update() {
    Text* t = debugText.get();
    GameManager* gm = GameManager::instance.get();
    IMissions* missions = gm ? gm->missions() : nullptr;
    Transform* start = missions ? missions->CurrentTask().startPosition.get() : nullptr;
    if (!t || !start) return;
    const std::string& name = start->gameObject()->name();
    // "Start12" shows as "12"; a name of one or two characters is shown whole.
    t->text = name.size() > 2 ? name.substr(name.size() - 2) : name;
}

}  // namespace th
