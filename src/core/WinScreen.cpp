/*
 * Stops the game, brings up the win screen and counts the reward up. Show leads into AE_ShowMoney,
 * which restarts the one count-up coroutine.
 */
#include "core/WinScreen.hpp"

#include "core/AudioManager.hpp"
#include "core/GameManager.hpp"

namespace th {

void WinScreen::Show(int r) {
    if (GameManager* gm = GameManager::instance.get()) gm->Pause();
    else Time::setTimeScale(0);
    // The object must be active before AE_ShowMoney, which does nothing on a hidden one, and the
    // reward must be set before the count starts.
    gameObject()->SetActive(true);
    AudioManager::Play("win");
    reward = r;
    if (Animator* a = anim.get()) a->Play("WinScreen");
    AE_ShowMoney();
}

void WinScreen::Describe(const std::string& heading, const std::string& line, bool more) {
    if (Text* t = title.get()) t->text = heading;
    if (Text* t = subtitle.get()) t->text = line;
    if (GameObject* g = next.get()) g->SetActive(more);
    if (GameObject* g = last.get()) g->SetActive(!more);
}

void WinScreen::AE_ShowMoney() {
    if (!gameObject()->activeInHierarchy()) return;
    // Ends a count still running, so that two never write the same text.
    StopCoroutine(countUp_);
    countUp_ = StartCoroutine(CountUp());
}

// Once per rendered frame on real time, so it runs while the game is stopped.
Coroutine WinScreen::CountUp() {
    float t = 0;
    // With a reward of 500 and a time of 1, half a second in shows 250. A time of 0 skips the loop
    // and its division.
    while (t < money_anim_time) {
        if (Text* m = money.get()) m->text = std::to_string(static_cast<int>(t / money_anim_time * reward)) + "GOLD";
        co_await NextFrame{};
        t += Time::unscaledDeltaTime();
    }
    if (Text* m = money.get()) m->text = std::to_string(reward);
}

TH_REGISTER(WinScreen)

}  // namespace th
