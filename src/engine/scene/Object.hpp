#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace th {

class GameObject;
class Object;

// Thrown when game code dereferences a reference to an object that is gone.
// The frame loop catches it per callback and logs it, the way an engine of
// this kind reports a null reference without stopping the game.
struct NullReferenceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {
struct HandleSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
// Slot table of every live engine object; a slot's generation moves on when
// its object dies, so stale handles resolve to null and are never followed.
inline std::vector<HandleSlot>& handleSlots() {
    static std::vector<HandleSlot> slots(1);  // slot 0 is never used: it means null
    return slots;
}
inline Object* resolveHandle(uint32_t index, uint32_t generation) {
    auto& s = handleSlots();
    if (index == 0 || index >= s.size()) return nullptr;
    const HandleSlot& slot = s[index];
    return slot.generation == generation ? slot.object : nullptr;
}
}  // namespace detail

// Base of every engine object that can be referenced: game objects and components.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The game object this is or belongs to.
    virtual Object* ownerObject() = 0;
    virtual const std::string& name() const = 0;
    int GetInstanceID() const { return instanceId_; }
    uint32_t handleIndex() const { return handleIndex_; }
    uint32_t handleGeneration() const { return handleGeneration_; }

private:
    uint32_t handleIndex_ = 0;
    uint32_t handleGeneration_ = 0;
    int instanceId_ = 0;
};

// A weak handle that reads as null once its object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) {
        reset(o.get());
    }

    void reset(T* p = nullptr) {
        if (p) {
            index_ = static_cast<const Object*>(p)->handleIndex();
            generation_ = static_cast<const Object*>(p)->handleGeneration();
        } else {
            index_ = generation_ = 0;
        }
    }
    T* get() const { return static_cast<T*>(detail::resolveHandle(index_, generation_)); }
    T* operator->() const {
        T* p = get();
        if (!p) throw NullReferenceError(index_ ? "reference to a destroyed object" : "reference not set");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    // Comparisons go through the pointer: a dead reference equals nullptr.

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace th
