#pragma once
// The rendering API for game code: cameras, lights and scene lighting,
// meshes, materials, shaders, textures, render targets, image effects, lines,
// 3D text and particles. None of it needs a GPU in a headless run.
#include "platform/render/Camera.hpp"
#include "platform/render/ColorGrading.hpp"
#include "platform/render/Graphics.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/LineRenderer.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Models.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/render/Screen.hpp"
#include "platform/render/Shader.hpp"
#include "platform/render/TextMesh.hpp"
#include "platform/render/Texture.hpp"
#include "platform/scene/Terrain.hpp"
