/*
 * Searches scene objects for the game manager: a component by type name down a hierarchy, and a
 * tag on a collider or its body.
 */
#include "core/SceneLinks.hpp"

#include "engine/physics/Physics.hpp"

namespace th {

Component* FindComponentOfType(GameObject* root, std::string_view typeName) {
    if (!root) return nullptr;
    for (auto& c : root->components())
        if (c->typeDesc().IsA(typeName)) return c.get();
    // Depth first: a child's whole subtree is searched before its next sibling, so the first match
    // is not always the one nearest the root.
    for (Transform* child : root->transform()->children())
        if (Component* c = FindComponentOfType(child->gameObject(), typeName)) return c;
    return nullptr;
}

bool HasBodyTag(const Collider& c, std::string_view tag) {
    if (c.gameObject()->CompareTag(tag)) return true;
    Rigidbody* body = c.attachedRigidbody();
    return body && body->gameObject()->CompareTag(tag);
}

}  // namespace th
