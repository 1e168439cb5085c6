#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace th {

class Component;

// The fog-of-war grid's bytes. The save code and the live map share one
// array (not copies), so a shared pointer stands for the array reference.
using FogBytes = std::shared_ptr<std::vector<uint8_t>>;

// What the save needs of the live fog-of-war map. The map component
// implements it and registers itself while it lives.
class FogValuesHolder {
public:
    virtual ~FogValuesHolder() = default;
    virtual FogBytes GetFogValues() = 0;
    virtual void SetFogValues(FogBytes values) = 0;
};

struct LiveFogMap {
    // The live map, or null (none registered, or its object is gone).
    static FogValuesHolder* Get();
    static void Set(FogValuesHolder* map, Component* owner);
};

}  // namespace th
