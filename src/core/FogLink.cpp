/*
 * Keeps one registered fog map; Get hands it out only while the component that owns it still
 * exists.
 */
#include "core/FogLink.hpp"

#include "engine/scene/Component.hpp"

namespace th {

namespace {
FogValuesHolder* g_map = nullptr;
Ref<Component> g_owner;
}  // namespace

FogValuesHolder* LiveFogMap::Get() { return g_owner ? g_map : nullptr; }

void LiveFogMap::Set(FogValuesHolder* map, Component* owner) {
    g_map = map;
    g_owner = owner;
}

}  // namespace th
