#pragma once
#include <map>
#include <string>

#include "engine/ads/AdMediation.hpp"

namespace th {
class World;
}

namespace th::ads {

// The ad SDK that ships with the game: it "loads" an advert after a short
// delay and shows it inside the game as a full-screen panel with a countdown
// and a close button (the player closes it; in a rewarded advert the reward
// comes once the countdown has run out). Like an ad network it has no fill
// for a brand-new install's first minutes, and each kind of advert fills
// again only some minutes after the last one shown. It keeps time in seconds
// of play since the install, kept in the stored settings with those moments:
// a run that starts from the same settings (a replay) sees the same adverts.
// It can be told to fail, so the game's retry rules can be seen working.
class LocalAds : public MediationSdk {
public:
    struct Settings {
        float loadSeconds = 1.5f;        // real time from a load request to "loaded"
        float interstitialSeconds = 3;   // countdown before the close button works
        float rewardedSeconds = 5;       // watch this long to earn the reward
        float newInstallSeconds = 300;   // no fill at all while the install is younger
        float interstitialGapSeconds = 120;  // no interstitial fill this long after one was shown
        float rewardedGapSeconds = 240;      // no rewarded fill this long after one was shown
        bool failLoads = false;
        bool failDisplays = false;
    };
    Settings settings;
    // Stored settings, in whole seconds of play since the install.
    static constexpr const char* kPlayedKey = "AdsPlayedSeconds";
    static constexpr const char* kLastInterstitialKey = "AdsLastInterstitial";
    static constexpr const char* kLastRewardedKey = "AdsLastRewarded";

    void SetSdkInitializedCallback(std::function<void()> cb) override { onInit_ = std::move(cb); }
    void SetSdkKey(const std::string& key) override { key_ = key; }
    void InitializeSdk() override;
    bool isInitialized() const override { return initialized_; }
    void LoadInterstitial(const std::string& unitId) override;
    void ShowInterstitial(const std::string& unitId) override;
    bool IsInterstitialReady(const std::string& unitId) const override;
    void LoadRewarded(const std::string& unitId) override;
    void ShowRewarded(const std::string& unitId) override;
    bool IsRewardedReady(const std::string& unitId) const override;
    void CreateBanner(const std::string& unitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& unitId, Color color) override;
    void ShowBanner(const std::string& unitId) override;
    void DestroyBanner(const std::string& unitId) override;

    // Moves the clock on by `realSeconds` and delivers due callbacks.
    void Tick(float realSeconds);
    // The advert on screen, if any.
    bool showing() const { return showing_.active; }
    bool showingRewarded() const { return showing_.rewarded; }
    float secondsLeft() const { return showing_.left; }
    bool canClose() const { return showing_.active && showing_.left <= 0; }
    // The player's close (the panel's button, Escape, the gamepad's B).
    void Close();
    bool bannerVisible(const std::string& unitId) const;
    BannerPosition bannerPosition(const std::string& unitId) const;
    const std::string& sdkKey() const { return key_; }
    // Seconds of play since the install: the stored count when the SDK
    // started, moved on by Tick.
    double now();
    // Makes the install `seconds` of play old (scripts, tests).
    void SetInstallAge(double seconds);

private:
    struct Unit {
        bool loaded = false;
        float loadIn = -1;  // seconds until a pending load completes
    };
    struct Showing {
        bool active = false;
        bool rewarded = false;
        std::string unit;
        float left = 0;
    };
    struct Banner {
        BannerPosition position = BannerPosition::BottomCenter;
        Color color = Color::white;
        bool visible = false;
    };
    std::function<void()> onInit_;
    std::string key_;
    bool initialized_ = false;
    bool initPending_ = false;
    std::map<std::string, Unit> interstitials_, rewarded_;
    std::map<std::string, Banner> banners_;
    Showing showing_;
    double clock_ = -1;   // unset until first read
    double storedAt_ = 0;  // the clock when it was last stored
    // Whether the network has an advert of this kind for the player now.
    bool HasFill(bool rewarded);
    void NoteShown(bool rewarded);
    void Store(const char* key);
};

// The local SDK when it is the one installed, else null.
LocalAds* Local();
// Runs the local SDK's clock in this world (once per frame, on real time).
void StartClock(World& w);

}  // namespace th::ads
