#include "menu/RewardedOffer.hpp"

#include "engine/ui/Selectable.hpp"
#include "services/AdsManager.hpp"
#include "menu/MenuHelpers.hpp"

namespace th {

void RewardedOffer::Start(std::function<void()> pay) {
    Stop();
    token_ = BrindleAdsManager::IncentivizedComplited.Add(std::move(pay));
}

void RewardedOffer::Stop() {
    if (token_) BrindleAdsManager::IncentivizedComplited.Remove(token_);
    token_ = 0;
}

void RewardedOffer::Sync(const Ref<Button>& earn) {
    if (Button* b = earn.get()) b->interactable = BrindleAdsManager::IsAvailableRewarded();
}

void RewardedOffer::Pay(const Ref<Text>& moneyText) {
    PlayerData::SetGold(PlayerData::Gold() + kGold);
    screens::Save();
    screens::ShowMoney(moneyText);
}

void RewardedOffer::Show() {
    if (BrindleAdsManager* ads = BrindleAdsManager::Instance.get()) ads->ShowRewarded();
}

}  // namespace th
