/*
 * Connects scene objects to the current FogOfWar: units count down and then ask it to clear a
 * circle round them, and secondary cameras pass it their image to be fogged. Both cache their
 * references in Start, and both look the fog up again on each use, so it may come and go.
 */
#include "map/FogOfWarUnit.hpp"

#include "engine/render/Graphics.hpp"
#include "map/FogOfWar.hpp"

namespace th {

void FogOfWarUnit::Start() {
    _transform = transform();
    // Units start at random points of the interval, so they do not all fire in one frame.
    if (FogOfWar* fog = FogOfWar::current.get()) _nextUpdate = Random::Range(0.0f, fog->updateFrequency);
}

void FogOfWarUnit::Update() {
    _nextUpdate -= Time::deltaTime();
    if (_nextUpdate > 0) return;
    FogOfWar* fog = FogOfWar::current.get();
    // The timer is not reset here, so a unit without a fog tries again each frame and clears as
    // soon as one exists.
    if (!fog || !_transform) return;
    _nextUpdate = fog->updateFrequency;
    fog->Unfog(_transform->position(), radius, lineOfSightMask);
}

void FogOfWarSecondary::Start() {
    _transform = transform();
    _camera = GetComponent<Camera>();
    if (_camera) _camera->depthTextureMode |= DepthTextureMode::Depth;
}

void FogOfWarSecondary::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
    FogOfWar* fog = FogOfWar::current.get();
    if (!fog || !_camera || !_transform) {
        Graphics::Blit(source, destination);
        return;
    }
    fog->RenderFog(source, destination, *_camera, *_transform);
}

TH_REGISTER(FogOfWarUnit)
TH_REGISTER(FogOfWarSecondary)

}  // namespace th
