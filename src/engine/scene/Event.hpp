#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace th {

using EventToken = uint64_t;

// A multicast notification. Handlers run in the order they were added; raising
// works on a copy of the list, so a handler may add or remove handlers.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    EventToken Add(Handler h) {
        EventToken t = ++lastToken_;
        handlers_.push_back({t, std::move(h)});
        return t;
    }
    // Removes one handler; unknown tokens are ignored.
    void Remove(EventToken t) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->token == t) {
                handlers_.erase(it);
                return;
            }
    }
    void Clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    size_t count() const { return handlers_.size(); }

    void Invoke(Args... args) const {
        if (handlers_.empty()) return;
        auto copy = handlers_;
        for (auto& e : copy) e.fn(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Entry {
        EventToken token;
        Handler fn;
    };
    std::vector<Entry> handlers_;
    EventToken lastToken_ = 0;
};

}  // namespace th
