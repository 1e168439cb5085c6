#pragma once
#include "engine/Engine.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Material.hpp"

namespace th {

// Clears the fog in a circle round its object every fog update, optionally
// only where nothing on `lineOfSightMask` blocks the view.
class FogOfWarUnit : public MonoBehaviour {
    TH_COMPONENT(FogOfWarUnit, MonoBehaviour)
    float radius = 5;  // world units
    LayerMask lineOfSightMask = 0;
    float _nextUpdate = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("radius", radius);
        v.field("lineOfSightMask", lineOfSightMask);
        v.field("_nextUpdate", _nextUpdate);
    }

    void Start() override;
    void Update() override;

private:
    Ref<Transform> _transform;
};

// A unit paired with where it is headed; nothing in the game moves it.
struct FOWUnit {
    TH_RECORD(FOWUnit)
    Vector3 destination;
    Ref<FogOfWarUnit> unit;
    Ref<Transform> transform;

    FOWUnit() = default;
    explicit FOWUnit(FogOfWarUnit& u) : unit(&u), transform(u.transform()) {
        destination = u.transform()->position();
    }
    Vector3 position() const { return transform ? transform->position() : Vector3(); }
    void setPosition(Vector3 p) {
        if (transform) transform->setPosition(p);
    }

    template <class V>
    void Reflect(V& v) {
        v.field("destination", destination);
        v.field("unit", unit);
        v.field("transform", transform);
    }
};

// Draws the fog over a further camera's image (the map screen's).
class FogOfWarSecondary : public MonoBehaviour {
    TH_COMPONENT(FogOfWarSecondary, MonoBehaviour)

    void Start() override;
    bool HasImageEffect() const override { return true; }
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;

private:
    Ref<Transform> _transform;
    Ref<Camera> _camera;
};

}  // namespace th
