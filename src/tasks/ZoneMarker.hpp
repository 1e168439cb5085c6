#pragma once
#include "platform/Engine.hpp"

namespace th {

// The visible ring of a goal zone (one unit of the prefab is the radius).
// Under the mission or free-ride controller it takes the size of the zone's
// sphere and shows only while the zone belongs to a running mission or task
// (the free-ride zone waits at the world origin between tasks); placed on
// its own it stands as set, `radius` metres wide.
class ZoneMarker : public MonoBehaviour {
    TH_COMPONENT(ZoneMarker, MonoBehaviour)
    float radius = 8;  // on its own

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("radius", radius);
    }

    void LateUpdate() override;

private:
    void Fit(float r);
};

}  // namespace th
