#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/math/Color.hpp"
#include "engine/scene/Event.hpp"
#include "engine/scene/Reflect.hpp"

namespace th::ads {

enum class BannerPosition { TopLeft, TopCenter, TopRight, Centered, BottomLeft, BottomCenter, BottomRight };

struct Reward {
    std::string label;
    int amount = 0;
};

// The ad-mediation SDK the game talks to: initialisation with an account
// key, interstitial and rewarded units that load, show and report back, and
// banners. Callbacks always arrive on the main thread, during a frame.
class MediationSdk {
public:
    virtual ~MediationSdk() = default;

    virtual void SetSdkInitializedCallback(std::function<void()> onInitialized) = 0;
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void InitializeSdk() = 0;
    virtual bool isInitialized() const = 0;

    virtual void LoadInterstitial(const std::string& unitId) = 0;
    virtual void ShowInterstitial(const std::string& unitId) = 0;
    virtual bool IsInterstitialReady(const std::string& unitId) const = 0;
    Event<const std::string&> OnInterstitialLoaded;
    Event<const std::string&, int> OnInterstitialLoadFailed;
    Event<const std::string&, int> OnInterstitialDisplayFailed;
    Event<const std::string&> OnInterstitialHidden;

    virtual void LoadRewarded(const std::string& unitId) = 0;
    virtual void ShowRewarded(const std::string& unitId) = 0;
    virtual bool IsRewardedReady(const std::string& unitId) const = 0;
    Event<const std::string&> OnRewardedLoaded;
    Event<const std::string&, int> OnRewardedLoadFailed;
    Event<const std::string&, int> OnRewardedDisplayFailed;
    Event<const std::string&> OnRewardedDisplayed;
    Event<const std::string&> OnRewardedHidden;
    Event<const std::string&, const Reward&> OnRewardReceived;

    virtual void CreateBanner(const std::string& unitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& unitId, Color color) = 0;
    virtual void ShowBanner(const std::string& unitId) = 0;
    virtual void DestroyBanner(const std::string& unitId) = 0;

    // The SDK in use: the in-game one unless another was installed.
    static MediationSdk& Get();
    static void Install(std::unique_ptr<MediationSdk> sdk);
};

// Deployment settings: assets/config/ads.json {"sdkKey": "..."}, or the
// environment variable TH_AD_SDK_KEY, which wins. Never written into code.
std::string SdkKeyFromSettings();

}  // namespace th::ads

TH_ENUM_NAMES(th::ads::BannerPosition, "TopLeft", "TopCenter", "TopRight", "Centered", "BottomLeft", "BottomCenter",
              "BottomRight")
