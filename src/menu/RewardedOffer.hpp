#pragma once
#include <functional>

#include "engine/scene/Event.hpp"
#include "engine/scene/Object.hpp"

namespace th {

class Button;
class Text;

// The "watch an advert for money" offer that the garage and the upgrade
// screen share: each screen pays for every completed rewarded advert while
// it is open, so two open screens pay twice.
class RewardedOffer {
public:
    static constexpr int kGold = 500;  // paid per completed advert

    RewardedOffer() = default;
    RewardedOffer(const RewardedOffer&) = delete;
    RewardedOffer& operator=(const RewardedOffer&) = delete;
    ~RewardedOffer() { Stop(); }

    // Runs `pay` on every completed rewarded advert until Stop.
    void Start(std::function<void()> pay);
    void Stop();
    // The button works exactly while an advert is ready to be shown.
    static void Sync(const Ref<Button>& earn);
    // Asks the ads manager for a rewarded advert.
    static void Show();
    // The reward: the money, saved, and shown in `moneyText`.
    static void Pay(const Ref<Text>& moneyText);

private:
    EventToken token_ = 0;
};

}  // namespace th
