#pragma once
#include "engine/scene/Reflect.hpp"

namespace th {

// Where a text sits relative to its position: shared by 3D text and UI text.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };

}  // namespace th
TH_ENUM_NAMES(th::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight")
