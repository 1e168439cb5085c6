#pragma once
#include "engine/Engine.hpp"

namespace th {

// The look of a zone, made in unit size and fitted to the trigger volume of
// its parent. Under a sphere (the mission or free-ride controller's goal
// zone) one unit is the radius, and it shows only while the zone belongs to a
// running mission or task: the free-ride zone waits at the world origin
// between tasks. Under a box (a lose zone) it fills the box. Placed on its
// own it stands as set, `radius` metres wide.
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
    void Fit(Vector3 scale);
    void SetShown(bool on);
};

}  // namespace th
