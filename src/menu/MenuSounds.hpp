#pragma once
#include <memory>

#include "engine/Engine.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

// The menu's interface sounds: a click for every button and switch pressed,
// coins when money comes in or a vehicle is bought, a wrench for an upgrade.
class MenuSounds : public MonoBehaviour {
    TH_COMPONENT(MenuSounds, MonoBehaviour)
    Ref<AudioSource> source;
    std::shared_ptr<AudioClip> click;
    std::shared_ptr<AudioClip> coin;
    std::shared_ptr<AudioClip> upgrade;
    Ref<GameObject> upgradeScreen;  // money spent while it is up was spent on an upgrade

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("source", source);
        v.field("click", click);
        v.field("coin", coin);
        v.field("upgrade", upgrade);
        v.field("upgradeScreen", upgradeScreen);
    }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Play(const std::shared_ptr<AudioClip>& clip, float volume = 1);
    void MoneyChanged();
    EventToken goldToken_ = 0;
    int gold_ = 0;
};

// Shows the money, kept up to date.
class MoneyLabel : public MonoBehaviour {
    TH_COMPONENT(MoneyLabel, MonoBehaviour)
    Ref<Text> text;  // this object's own text when unset

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("text", text);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowMoney();
    EventToken token_ = 0;
};

}  // namespace th
