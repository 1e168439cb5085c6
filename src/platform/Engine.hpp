#pragma once
// The engine API that game components use: objects, components, time,
// routines, scenes, the log and stored settings. Physics, rendering, UI,
// input and audio have their own headers in their folders.
#include "platform/app/Application.hpp"
#include "platform/app/Log.hpp"
#include "platform/app/PlayerPrefs.hpp"
#include "platform/loop/Coroutine.hpp"
#include "platform/loop/MonoBehaviour.hpp"
#include "platform/loop/SceneLoader.hpp"
#include "platform/loop/Time.hpp"
#include "platform/loop/World.hpp"
#include "platform/math/Math.hpp"
#include "platform/scene/ActionList.hpp"
#include "platform/scene/Event.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/Layers.hpp"
#include "platform/scene/Transform.hpp"
