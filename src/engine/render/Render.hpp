#pragma once
// The rendering API for game code: cameras, lights and scene lighting,
// meshes, materials, shaders, textures, render targets, image effects, lines,
// 3D text and particles. None of it needs a GPU in a headless run.
#include "engine/app/Screen.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ColorGrading.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/LineRenderer.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/Models.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Shader.hpp"
#include "engine/render/TextMesh.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Terrain.hpp"
