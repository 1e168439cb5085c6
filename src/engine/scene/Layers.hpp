#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/scene/Reflect.hpp"

namespace th {

// A set of the 32 layers. Scene files write it as a number, a layer name or
// a list of layer names. Layer names come from assets/project.json.
struct LayerMask {
    int value = 0;
    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator int() const { return value; }
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1 << layer)) != 0; }

    static int NameToLayer(std::string_view name);  // -1 when unknown
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<std::string_view> names);
};

template <>
struct TypeOpsFor<LayerMask> {
    static std::string name();
    static void read(void* f, const Value& v, ReadContext& c);
    static Value write(const void* f, WriteContext& c);
    static void copy(void* d, const void* s, CloneContext&) { *static_cast<LayerMask*>(d) = *static_cast<const LayerMask*>(s); }
};

}  // namespace th
