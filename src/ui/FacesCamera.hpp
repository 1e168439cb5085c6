#pragma once
#include "engine/Engine.hpp"

namespace th {

// Turns its object about the vertical to face the main camera every frame,
// so a sign or a label over the world reads from any side.
class FacesCamera : public MonoBehaviour {
    TH_COMPONENT(FacesCamera, MonoBehaviour)
    void LateUpdate() override;
};

}  // namespace th
