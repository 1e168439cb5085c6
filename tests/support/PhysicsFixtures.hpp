/*
 * Steps a TestWorld in fixed physics steps and supplies bodies and two probe components for it. A
 * test places bodies, attaches FixedHook to act inside the physics step or ContactLog to record
 * contacts, advances with Steps or Seconds, and then reads the recorded events.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/Physics.hpp"
#include "support/TestWorld.hpp"

namespace th::test {

constexpr double kStep = 0.02;  // one frame is one fixed step

// Steps whole physics steps.
inline void Steps(TestWorld& w, int n) { w.Step(n, kStep); }
// Adding 0.5 rounds to the nearest step, so a quotient just under a whole number loses none: 1.5 s
// gives 75 steps.
inline void Seconds(TestWorld& w, double s) { Steps(w, static_cast<int>(s / kStep + 0.5)); }

GameObject* Ground(TestWorld& w, Vector3 size = {100, 1, 100}, Vector3 top = {});
Rigidbody* Box(TestWorld& w, const std::string& name, Vector3 at, Vector3 size = Vector3::one, float mass = 1);
Rigidbody* Ball(TestWorld& w, const std::string& name, Vector3 at, float radius = 0.5f, float mass = 1);

// Runs a function in every FixedUpdate of its object.
class FixedHook : public MonoBehaviour {
    TH_COMPONENT(FixedHook, MonoBehaviour)
    std::function<void()> fn;
    void FixedUpdate() override {
        if (fn) fn();
    }
};

// Writes down the contact hooks it receives as "Hook:otherName".
class ContactLog : public MonoBehaviour {
    TH_COMPONENT(ContactLog, MonoBehaviour)
    std::vector<std::string> events;
    std::vector<Collision> collisions;
    std::function<void(const Collision&)> onEnter;

    void note(const char* hook, const Collider& other) { events.push_back(std::string(hook) + ":" + other.gameObject()->name()); }
    void OnTriggerEnter(Collider& o) override { note("TriggerEnter", o); }
    void OnTriggerStay(Collider& o) override { note("TriggerStay", o); }
    void OnTriggerExit(Collider& o) override { note("TriggerExit", o); }
    void OnCollisionEnter(const Collision& c) override {
        note("CollisionEnter", *c.collider);
        collisions.push_back(c);
        // Runs after the event and the collision are stored, so the callback already finds them in
        // the log.
        if (onEnter) onEnter(c);
    }
    void OnCollisionStay(const Collision& c) override { note("CollisionStay", *c.collider); }
    void OnCollisionExit(const Collision& c) override { note("CollisionExit", *c.collider); }

    int count(const std::string& e) const {
        int n = 0;
        // Compares the whole entry, hook and name, as in "TriggerEnter:Box".
        for (auto& x : events) n += x == e;
        return n;
    }
    // Events with consecutive repeats folded: Enter, Stay, Stay, Exit -> Enter, Stay, Exit.
    std::vector<std::string> folded() const {
        std::vector<std::string> out;
        for (auto& e : events)
            if (out.empty() || out.back() != e) out.push_back(e);
        return out;
    }
};

}  // namespace th::test
