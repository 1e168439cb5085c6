#pragma once
#include "platform/math/Color.hpp"
#include "platform/math/Geometry.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/math/Matrix4x4.hpp"
#include "platform/math/Quaternion.hpp"
#include "platform/math/Random.hpp"
#include "platform/math/Vector.hpp"
