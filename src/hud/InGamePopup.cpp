/*
 * Runs a floating text from its placing to its return to the pool. Show stores the colour and
 * lifetime, then starts Display, which turns, lifts and fades the text frame by frame.
 */
#include "hud/InGamePopup.hpp"

#include "core/ObjectPool.hpp"
#include "engine/render/Camera.hpp"

namespace th {

void InGamePopup::Show(Vector3 point, Color col, const std::string& val, float ttl) {
    gameObject()->SetActive(true);
    transform()->setPosition(point);
    color = col;
    if (TextMesh* t = text.get()) {
        t->color = col;
        t->text = val;
        t->sortingOrder = 10;
    }
    special_ttl = ttl != 0 ? ttl : TTL;
    // A popup shown again before its end drops its earlier run, so two loops don't lift and fade
    // it at once.
    StopCoroutine(routine_);
    routine_ = StartCoroutine(Display());
}

// Only the heading is kept, turned round so the text reads the right way.
void InGamePopup::FaceCamera() {
    Camera* cam = Camera::main();
    if (!cam) return;
    transform()->LookAt(cam->transform()->position());
    transform()->setEulerAngles({0, transform()->eulerAngles().y + 180, 0});
}

Coroutine InGamePopup::Display() {
    for (float t = 0;;) {
        co_await NextFrame{};
        FaceCamera();
        float dt = Time::deltaTime();
        t += dt;
        transform()->setPosition(transform()->position() + transform()->up() * (speed * dt));
        // With a lifetime of 2 and a fade of 1, alpha stays 1 until 1 s and is 0.5 at 1.5 s. A
        // zero fade_time skips the division.
        float alpha = t < special_ttl - fade_time ? 1.0f : Mathf::Max(0.0f, fade_time > 0 ? (special_ttl - t) / fade_time : 0.0f);
        if (TextMesh* m = text.get()) m->color = {color.r, color.g, color.b, alpha};
        if (t >= special_ttl) {
            if (ObjectPool* pool = ObjectPool::Instance.get()) pool->Return(gameObject(), "Popup");
            else gameObject()->SetActive(false);
            co_return;
        }
    }
}

TH_REGISTER(InGamePopup)

}  // namespace th
