/*
 * Ties a screen's payment to the ads manager's completion event, and holds the shared steps for
 * the button, the advert and the payout.
 */
#include "menu/RewardedOffer.hpp"

#include "engine/ui/Selectable.hpp"
#include "menu/MenuHelpers.hpp"
#include "services/AdsManager.hpp"

namespace th {

void RewardedOffer::Start(std::function<void()> pay) {
    // Drops an earlier subscription first; otherwise its token would be overwritten and it could
    // no longer be removed.
    Stop();
    token_ = AdsManager::IncentivizedCompleted.Add(std::move(pay));
}

void RewardedOffer::Stop() {
    if (token_) AdsManager::IncentivizedCompleted.Remove(token_);
    token_ = 0;
}

void RewardedOffer::Sync(const Ref<Button>& earn) {
    if (Button* b = earn.get()) b->interactable = AdsManager::IsAvailableRewarded();
}

void RewardedOffer::Pay(const Ref<Text>& moneyText) {
    PlayerData::SetGold(PlayerData::Gold() + kGold);
    screens::Save();
    screens::ShowMoney(moneyText);
}

void RewardedOffer::Show() {
    if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowRewarded();
}

}  // namespace th
