#pragma once
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/ads/AdMediation.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

// The game's one gateway to advertising: it initialises the ad-mediation
// SDK, keeps an interstitial and a rewarded advert loaded (reloading after
// every display, retrying failed loads) and tells the game when an advert has
// ended. With isDebugAds a placeholder inside the game's own interface (the
// fake advert) stands in for real adverts. It survives scene loads.
class AdsManager : public MonoBehaviour {
    TH_COMPONENT(AdsManager, MonoBehaviour)
    enum class BannerPositionEnum { BottomCenter = 0, TopCenter = 1 };  // kept for old scene data; unused

    bool isDebugAds = false;
    bool isNeedBanner = false;
    std::string interstitialUnitId;
    std::string rewardedUnitId;
    std::string bannerUnitId;
    ads::BannerPosition bannerPosition = ads::BannerPosition::BottomCenter;
    bool useMediationSdk = true;
    static Ref<AdsManager> Instance;
    Ref<GameObject> adCanvasGO;
    Ref<Button> fakeAdevertButton;
    Ref<Text> fakeAdevertText;
    static Event<> IncentivizedCompleted;    // a rewarded advert earned its reward
    static Event<> IncentivizedIncomplited;  // a rewarded advert was closed
    static Event<> InterstitialCompleted;    // an interstitial (or the fake advert) was closed

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("isDebugAds", isDebugAds);
        v.field("isNeedBanner", isNeedBanner);
        v.field("interstitialUnitId", interstitialUnitId);
        v.field("rewardedUnitId", rewardedUnitId);
        v.field("bannerUnitId", bannerUnitId);
        v.field("bannerPosition", bannerPosition);
        v.field("useMediationSdk", useMediationSdk);
        v.method("ShowInterstitial", &AdsManager::ShowInterstitial);
        v.method("ShowRewarded", &AdsManager::ShowRewarded);
        v.method("ShowBanner", &AdsManager::ShowBanner);
        v.method("CreateBanner", &AdsManager::CreateBanner);
        v.method("HideBanner", &AdsManager::HideBanner);
        v.method("ShowFakeAd", &AdsManager::ShowFakeAd);
        v.method("CloseFakeAd", &AdsManager::CloseFakeAd);
        v.method("LoadInterstitial", &AdsManager::LoadInterstitial);
        v.method("LoadRewardedAd", &AdsManager::LoadRewardedAd);
        v.method("LoadInterstitialAdsTest", &AdsManager::LoadInterstitialAdsTest);
        v.method("LoadRewardAdsTest", &AdsManager::LoadRewardAdsTest);
        v.method("LoadBannerAdsTest", &AdsManager::LoadBannerAdsTest);
    }

    static bool IsAvailableRewarded();
    static bool IsAvailableInterstitial() { return true; }
    bool IsAvailableRewardedAds() const { return IsAvailableRewarded(); }
    bool IsAvailableInterstitialAds() const { return IsAvailableInterstitial(); }

    void ShowInterstitial();
    void ShowRewarded();
    void ShowBanner();
    void CreateBanner();
    void HideBanner();
    void ShowFakeAd(const std::string& message);
    void CloseFakeAd();
    void LoadInterstitial();
    void LoadRewardedAd();
    void LoadInterstitialAdsTest();
    void LoadRewardAdsTest();
    void LoadBannerAdsTest() {}

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void InitMediationSdk();
    void InitializeInterstitial();
    void InitializeRewarded();
    // Retries and the banner run on real time: adverts keep loading while the game is stopped.
    Coroutine After(float seconds, void (AdsManager::*call)());
    // SDK callbacks this manager added, removed when it goes.
    std::vector<std::function<void()>> unsubscribe_;
    bool duplicate_ = false;
};

}  // namespace th
