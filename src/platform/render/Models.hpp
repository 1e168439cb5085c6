#pragma once
#include <memory>
#include <string>

#include "platform/scene/Mesh.hpp"

namespace th {

// Built-in low-poly trees, in metres, standing on the origin, coloured by
// their vertex colours and flat shaded: "tree:pine", "tree:spruce",
// "tree:birch", "tree:bush". Terrain tree prototypes can name them instead of
// a model file. `distant` gives the same tree in a fifth of the triangles,
// for trees far away and for their shadows.
std::shared_ptr<Mesh> TreeModel(const std::string& name, bool distant = false);

// A model by name: a built-in tree, else Mesh::Load (primitives and mesh files).
std::shared_ptr<Mesh> LoadModel(const std::string& name);

}  // namespace th
