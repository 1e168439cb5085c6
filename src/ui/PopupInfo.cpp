/*
 * Shows a message on the panel and runs one coroutine that holds it, fades it and switches the
 * panel off.
 */
#include "ui/PopupInfo.hpp"

namespace th {

void PopupInfo::Show(const std::string& text) {
    if (gameObject()->activeSelf()) return;
    Begin(text);
    routine_ = StartCoroutine(Display(false));
}

void PopupInfo::ShowTimeIndependent(const std::string& text) {
    Begin(text);
    routine_ = StartCoroutine(Display(true));
}

void PopupInfo::Begin(const std::string& text) {
    gameObject()->SetActive(true);
    // Stopping the earlier run keeps two fades from writing the same alpha.
    StopCoroutine(routine_);
    if (Text* l = label.get()) l->text = text;
}

void PopupInfo::SetAlpha(float a) {
    if (Text* l = label.get()) l->color = {1, 1, 1, a};
}

Coroutine PopupInfo::Display(bool realTime) {
    SetAlpha(1);
    // With the defaults 2 and 1, game time waits 2 s and then runs the 2 s loop; real time goes to
    // the loop after one frame.
    if (realTime) co_await NextFrame{};
    else co_await WaitForSeconds(show_time);
    // Alpha above 1 looks opaque: the fade shows only in the last flash_time seconds.
    for (float t = show_time; t > 0;) {
        t -= realTime ? Time::unscaledDeltaTime() : Time::deltaTime();
        SetAlpha(flash_time > 0 ? t / flash_time : 0.0f);
        co_await NextFrame{};
    }
    gameObject()->SetActive(false);
}

TH_REGISTER(PopupInfo)

}  // namespace th
