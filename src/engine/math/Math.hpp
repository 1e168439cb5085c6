#pragma once
#include "engine/math/Color.hpp"
#include "engine/math/Geometry.hpp"
#include "engine/math/Mathf.hpp"
#include "engine/math/Matrix4x4.hpp"
#include "engine/math/Quaternion.hpp"
#include "engine/math/Random.hpp"
#include "engine/math/Vector.hpp"
