#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace th {

struct CoroutineRecord;

enum class WaitKind { None, NextFrame, Seconds, SecondsRealtime, FixedUpdate, EndOfFrame, Child, Until };

// Return type of a stepped routine: `Coroutine Blink() { co_await WaitForSeconds(1); ... }`.
// It does nothing until a behaviour starts it with StartCoroutine.
class Coroutine {
public:
    struct promise_type {
        CoroutineRecord* record = nullptr;
        std::exception_ptr error;
        Coroutine get_return_object() { return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine(Coroutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Coroutine& operator=(Coroutine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    ~Coroutine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it as a nested routine and resumes when it ends.
    struct ChildAwaiter {
        Handle child;
        uint64_t childId = 0;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    explicit Coroutine(Handle h) : h_(h) {}
    Handle h_;
};

// Identifies a started routine (for StopCoroutine, or to await it).
struct CoroutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool await_ready() const noexcept;
    bool await_suspend(Coroutine::Handle h) const;
    void await_resume() const noexcept {}
};

namespace detail {
void setWait(Coroutine::Handle h, WaitKind kind, double value);
void setWaitUntil(Coroutine::Handle h, std::function<bool()> cond);
}  // namespace detail

// Resumes after this many seconds of game time (frozen while time is stopped).
struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) const { detail::setWait(h, WaitKind::Seconds, seconds); }
    void await_resume() const noexcept {}
};
// Resumes after this many real seconds, whatever the time scale.
struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) const { detail::setWait(h, WaitKind::SecondsRealtime, seconds); }
    void await_resume() const noexcept {}
};
// Resumes in the next frame, after Update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) const { detail::setWait(h, WaitKind::NextFrame, 0); }
    void await_resume() const noexcept {}
};
// Resumes after the next physics step.
struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) const { detail::setWait(h, WaitKind::FixedUpdate, 0); }
    void await_resume() const noexcept {}
};
// Resumes at the end of this frame, after rendering.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) const { detail::setWait(h, WaitKind::EndOfFrame, 0); }
    void await_resume() const noexcept {}
};
// Resumes after Update of the first frame in which the condition holds.
struct WaitUntil {
    std::function<bool()> cond;
    explicit WaitUntil(std::function<bool()> c) : cond(std::move(c)) {}
    bool await_ready() const { return cond(); }
    void await_suspend(Coroutine::Handle h) const { detail::setWaitUntil(h, cond); }
    void await_resume() const noexcept {}
};

}  // namespace th
