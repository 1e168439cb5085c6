#include "core/SceneLinks.hpp"

namespace th {

Component* FindComponentOfType(GameObject* root, std::string_view typeName) {
    if (!root) return nullptr;
    for (auto& c : root->components())
        if (c->typeDesc().IsA(typeName)) return c.get();
    for (Transform* child : root->transform()->children())
        if (Component* c = FindComponentOfType(child->gameObject(), typeName)) return c;
    return nullptr;
}

}  // namespace th
