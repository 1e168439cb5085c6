#pragma once
#include <memory>
#include <string>

#include "engine/scene/Mesh.hpp"

namespace th {

// Built-in low-poly models, in metres, standing on the origin, coloured by
// their vertex colours and flat shaded: the trees "tree:pine", "tree:spruce",
// "tree:birch", "tree:bush", a cut "tree:stump" and a "rock:boulder". Mesh::Load
// knows them by these names, so scene files and terrain tree prototypes can
// use them like model files. `distant` gives a tree in a fifth of the
// triangles, for trees far away and for their shadows (null for the others).
std::shared_ptr<Mesh> BuiltinModel(const std::string& name, bool distant = false);

}  // namespace th
