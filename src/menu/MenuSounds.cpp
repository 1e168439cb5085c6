/*
 * Plays the menu's sounds and keeps money labels current by listening to events. Start hooks the
 * clicks once, while the money listeners live from OnEnable to OnDisable. Both components read the
 * total from PlayerData when GoldChanged fires.
 */
#include "menu/MenuSounds.hpp"

#include "core/PlayerData.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

void MenuSounds::Start() {
    // The listeners hold a Ref and test it, because the buttons may outlive this component.
    // Buttons created after Start get no click.
    Ref<MenuSounds> self(this);
    auto playClick = [self] {
        if (self) self->Play(self->click, 0.8f);
    };
    for (Button* b : FindObjectsOfType<Button>(true)) b->onClick.AddListener(playClick);
    for (Toggle* t : FindObjectsOfType<Toggle>(true)) t->onValueChanged.AddListener([playClick](bool) { playClick(); });
}

void MenuSounds::OnEnable() {
    gold_ = PlayerData::Gold();
    goldToken_ = PlayerData::GoldChanged.Add([self = Ref<MenuSounds>(this)] {
        if (self) self->MoneyChanged();
    });
}

void MenuSounds::OnDisable() { PlayerData::GoldChanged.Remove(goldToken_); }

void MenuSounds::MoneyChanged() {
    int now = PlayerData::Gold();
    bool upgrading = upgradeScreen && upgradeScreen->activeInHierarchy();
    // The event carries no amount, so the change is judged against gold_: 900 to 400 plays the
    // wrench with the upgrade screen up, the coin elsewhere.
    if (now < gold_ && upgrading)
        Play(upgrade);
    else if (now != gold_)
        Play(coin);
    gold_ = now;
}

void MenuSounds::Play(const std::shared_ptr<AudioClip>& clip, float volume) {
    if (AudioSource* s = source.get(); s && clip) s->PlayOneShot(clip, volume);
}

void MoneyLabel::OnEnable() {
    ShowMoney();
    token_ = PlayerData::GoldChanged.Add([self = Ref<MoneyLabel>(this)] {
        if (self) self->ShowMoney();
    });
}

void MoneyLabel::OnDisable() { PlayerData::GoldChanged.Remove(token_); }

void MoneyLabel::ShowMoney() {
    if (Text* t = text ? text.get() : GetComponent<Text>()) t->text = std::to_string(PlayerData::Gold());
}

TH_REGISTER(MenuSounds)
TH_REGISTER(MoneyLabel)

}  // namespace th
