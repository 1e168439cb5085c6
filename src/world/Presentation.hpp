#pragma once
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class GameManager;
class Text;

// A sprite that turns to the camera once a second: facing the way the camera
// looks (the default, for flat signs) or looking straight at it.
class BillboardSprite : public MonoBehaviour {
    TH_COMPONENT(BillboardSprite, MonoBehaviour)
    static bool alignNotLook;
    Ref<Transform> cameraTransform, objectTransform;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
    void Start() override;
    void Align();

private:
    Coroutine Follow();
};

// A smooth wandering value in about -1..1 from a random place of a noise field.
class Noise {
public:
    explicit Noise(float speed);
    float Update(float dt);
    Vector2 seed;
    float speed = 0;
};

// Lets its object wander round where it started: a slow wide sway and a
// quick small one, in x and y.
class CameraShake : public MonoBehaviour {
    TH_COMPONENT(CameraShake, MonoBehaviour)
    float bigRadius = 3, bigSpeed = 0.5f, smallRadius = 0.5f, smallSpeed = 2;
    Ref<Transform> myTransform;
    Vector3 initPos;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("bigRadius", bigRadius);
        v.field("bigSpeed", bigSpeed);
        v.field("smallRadius", smallRadius);
        v.field("smallSpeed", smallSpeed);
    }
    void Start() override;
    void Update() override;

private:
    std::vector<Noise> noise_;  // big x, big y, small x, small y
};

// Machine sounds started and stopped by animation events.
class PlayerAnimSounds : public MonoBehaviour {
    TH_COMPONENT(PlayerAnimSounds, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.method("PlayTowSound", &PlayerAnimSounds::PlayTowSound);
        v.method("StopTowSound", &PlayerAnimSounds::StopTowSound);
    }
    void PlayTowSound();
    void StopTowSound();
};

// Puts its object at the world's origin, unturned, whenever it is switched on.
class AlignCar : public MonoBehaviour {
    TH_COMPONENT(AlignCar, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
    void OnEnable() override;
};

// Makes the last child of its second child the game manager's second reset point.
class RefreshResetPosition : public MonoBehaviour {
    TH_COMPONENT(RefreshResetPosition, MonoBehaviour)
    Ref<GameManager> manager;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("manager", manager);
    }
    void Start() override;
};

struct InactiveObjects {
    TH_RECORD(InactiveObjects)
    std::vector<Ref<GameObject>> objects;
    template <class V>
    void Reflect(V& v) {
        v.field("objects", objects);
    }
};

// Per mission level: an object to show and a set of objects to hide.
class SetObjActiveOnLevel : public MonoBehaviour {
    TH_COMPONENT(SetObjActiveOnLevel, MonoBehaviour)
    std::vector<Ref<GameObject>> setActiveObj;
    std::vector<InactiveObjects> setInactiveObj;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("setActiveObj", setActiveObj);
        v.field("setInactiveObj", setInactiveObj);
    }
    void Start() override;
};

// Development builds: the level's start point (the last two characters of
// its name) on screen.
class DebugLevelShow : public MonoBehaviour {
    TH_COMPONENT(DebugLevelShow, MonoBehaviour)
    Ref<Text> debugText;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("debugText", debugText);
    }
    void Awake() override;
    void Update() override;
};

}  // namespace th
