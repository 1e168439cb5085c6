/*
 * Gives each engine object a slot in the handle table, taking the most recently freed one first,
 * and raises the slot's generation on destruction so that old handles to it read as null.
 */
#include "engine/scene/Object.hpp"

namespace th {

namespace {
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> free;
    return free;
}
int nextInstanceId = 0;
}  // namespace

Object::Object() {
    auto& slots = detail::handleSlots();
    auto& free = freeSlots();
    if (!free.empty()) {
        handleIndex_ = free.back();
        free.pop_back();
    } else {
        handleIndex_ = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[handleIndex_].object = this;
    handleGeneration_ = slots[handleIndex_].generation;
    instanceId_ = ++nextInstanceId;
}

Object::~Object() {
    auto& slot = detail::handleSlots()[handleIndex_];
    slot.object = nullptr;
    // Zero is skipped on wrap-around, as null references carry generation 0.
    if (++slot.generation == 0) slot.generation = 1;
    freeSlots().push_back(handleIndex_);
}

}  // namespace th
