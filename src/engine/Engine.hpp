#pragma once
// The engine API that game components use: objects, components, time,
// routines, scenes, the log and stored settings. Physics, rendering, UI,
// input and audio have their own headers in their folders.
#include "engine/app/Application.hpp"
#include "engine/app/PlayerPrefs.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/Coroutine.hpp"
#include "engine/loop/MonoBehaviour.hpp"
#include "engine/loop/SceneLoader.hpp"
#include "engine/loop/Time.hpp"
#include "engine/loop/World.hpp"
#include "engine/math/Math.hpp"
#include "engine/scene/ActionList.hpp"
#include "engine/scene/Event.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/Layers.hpp"
#include "engine/scene/Transform.hpp"
