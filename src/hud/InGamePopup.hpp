#pragma once
#include <string>

#include "core/SceneLinks.hpp"
#include "engine/Engine.hpp"
#include "engine/render/TextMesh.hpp"

namespace th {

// A floating text in the world, taken from the pool group "Popup": it faces
// the camera, rises, fades out and goes back to the pool ("Damaged", "-30 sec").
class InGamePopup : public MonoBehaviour, public IPopup {
    TH_COMPONENT(InGamePopup, MonoBehaviour)
    Ref<TextMesh> text;
    float TTL = 2;       // default lifetime in seconds
    float speed = 1;     // rising speed, units per second
    float fade_time = 1; // the fade at the end of the lifetime
    Color color = Color::white;
    float special_ttl = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("text", text);
        v.field("TTL", TTL);
        v.field("speed", speed);
        v.field("fade_time", fade_time);
        v.field("color", color);
        v.field("special_ttl", special_ttl);
    }

    // ttl 0 takes TTL.
    void Show(Vector3 point, Color col, const std::string& val, float ttl) override;

private:
    Coroutine Display();
    void FaceCamera();
    CoroutineHandle routine_;
};

}  // namespace th
