#pragma once
#include <algorithm>
#include <vector>

#include "engine/scene/Object.hpp"

namespace th {

// Lists of live components that systems keep (sources, canvases...): an
// entry is added once, and removing one also drops entries whose object died.
template <class T>
void AddOnce(std::vector<Ref<T>>& list, T* x) {
    for (auto& r : list)
        if (r.get() == x) return;
    list.push_back(Ref<T>(x));
}
template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, T* x) {
    std::erase_if(list, [&](const Ref<T>& r) { return !r || r.get() == x; });
}

}  // namespace th
