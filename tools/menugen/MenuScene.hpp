#pragma once
#include "engine/scene/Value.hpp"

namespace th::menugen {

// assets/scenes/menu.json as a description.
Value MenuScene();

}  // namespace th::menugen
