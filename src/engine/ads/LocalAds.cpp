/*
 * Stands in for an ad network inside the game: requests only set flags or timers, and Tick turns
 * these into load results and a running countdown. One SDK sits in a process-wide slot; the frame
 * system and the console command look it up at each use and leave their work undone when another
 * SDK is installed. An advert goes from load request to loaded, is spent when shown, and ends in
 * Close once its countdown reaches zero. Whether a load succeeds depends on a play-time clock,
 * read from PlayerPrefs at first use and written back with the moments of past adverts.
 */
#include "engine/ads/LocalAds.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/ads/internal/AdPanel.hpp"
#include "engine/app/PlayerPrefs.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/Console.hpp"
#include "engine/loop/World.hpp"
#include "engine/scene/Asset.hpp"

namespace th::ads {

namespace {
// Built at the first call, so the default SDK exists whatever order static objects start in. The
// reference to the pointer itself lets Install swap the SDK.
std::unique_ptr<MediationSdk>& slot() {
    static std::unique_ptr<MediationSdk> sdk = std::make_unique<LocalAds>();
    return sdk;
}

// Keeps the local SDK's clock going on real time, so adverts load and count
// down while the game is paused behind them.
// The panel follows the advert before any Update, so the game's controls are
// locked before they read their keys, and again before drawing, so an advert
// opened or closed during a frame shows so in that frame.
class LocalAdsClock : public EngineSystem {
public:
    void FrameStart() override {
        // Fetched anew each frame, because Install destroys the SDK it replaces and a kept pointer
        // would dangle.
        LocalAds* l = Local();
        if (!l) return;
        l->Tick(World::current()->time.unscaledDeltaTime);
        // Follows Tick, so an advert shown from a load handler and the shortened countdown reach
        // the panel in this frame.
        panel_.Sync(*l);
    }
    void AfterLateUpdate() override {
        if (LocalAds* l = Local()) panel_.Sync(*l);
    }
    int Order() const override { return -40; }  // after the input of this frame

private:
    AdPanel panel_;
};

// The local SDK keeps time in whichever world uses it.
void ensureClock() {
    if (World* w = World::current()) StartClock(*w);
}

// The initialiser runs at program start and registers the command; the bool only gives it
// something to initialise.
const bool g_console = [] {
    static const char* usage =
        "ad close | ad fail-loads on|off | ad fail-displays on|off | ad age SECONDS | ad gap interstitial|rewarded SECONDS";
    Console::Register("ad", usage, [](const std::vector<std::string>& a) {
        LocalAds* l = Local();
        if (!l) return ConsoleResult::Fail("the local ad SDK is not in use");
        if (a.size() == 2 && a[1] == "close") {
            l->Close();
            return ConsoleResult{};
        }
        // Exactly "on" sets the switch; other words, "off" included, clear it.
        if (a.size() == 3 && (a[1] == "fail-loads" || a[1] == "fail-displays")) {
            (a[1] == "fail-loads" ? l->settings.failLoads : l->settings.failDisplays) = a[2] == "on";
            return ConsoleResult{};
        }
        if (a.size() == 3 && a[1] == "age") {
            l->SetInstallAge(std::atof(a[2].c_str()));
            return ConsoleResult{};
        }
        if (a.size() == 4 && a[1] == "gap" && (a[2] == "interstitial" || a[2] == "rewarded")) {
            float seconds = static_cast<float>(std::atof(a[3].c_str()));
            (a[2] == "rewarded" ? l->settings.rewardedGapSeconds : l->settings.interstitialGapSeconds) = seconds;
            return ConsoleResult{};
        }
        return ConsoleResult::Fail(std::string("usage: ") + usage);
    });
    Console::RegisterValue("adShowing", [] { return Value(Local() && Local()->showing()); });
    return true;
}();

constexpr int kNoFill = 204;        // nothing to show right now
constexpr int kNotReady = -5201;    // shown before it loaded
}  // namespace

MediationSdk& MediationSdk::Get() { return *slot(); }
void MediationSdk::Install(std::unique_ptr<MediationSdk> sdk) {
    // A null pointer is ignored, so the slot never becomes empty and Get can dereference it.
    if (sdk) slot() = std::move(sdk);
}
LocalAds* Local() { return dynamic_cast<LocalAds*>(slot().get()); }
void StartClock(World& w) { w.GetOrCreateSystem<LocalAdsClock>(); }

std::string SdkKeyFromSettings() {
    // The environment wins over the config file, and a variable set to nothing counts as unset.
    if (const char* env = std::getenv("TH_AD_SDK_KEY"); env && *env) return env;
    std::string text;
    if (!Assets::ReadText("config/ads.json", text)) return {};
    Value v = Value::Parse(text);
    const Value* k = v.find("sdkKey");
    return k && k->isString() ? k->asString() : std::string();
}

namespace {
// The fallback is for an absent key only: a stored 0 is a real moment and differs from "no advert
// shown yet".
double stored(const char* key, double fallback) {
    return PlayerPrefs::HasKey(key) ? static_cast<double>(PlayerPrefs::GetInt(key)) : fallback;
}
}  // namespace

double LocalAds::now() {
    // A negative clock means "not read yet". Raising a stored negative to zero keeps it from
    // looking unset again.
    if (clock_ < 0) clock_ = storedAt_ = std::max(0.0, stored(kPlayedKey, 0));
    return clock_;
}

// The clock goes to the stored settings with every moment kept, and every
// half minute of play, so a new start goes on from about where this one stopped.
void LocalAds::Store(const char* key) {
    // Goes through now(), so a call before the first Tick loads the saved count instead of writing
    // -1. Fractions are cut in the settings: 95.7 is stored as 95. A null key stores the clock
    // alone.
    storedAt_ = now();
    PlayerPrefs::SetInt(kPlayedKey, static_cast<int>(storedAt_));
    if (key) PlayerPrefs::SetInt(key, static_cast<int>(storedAt_));
    PlayerPrefs::Save();
}

void LocalAds::SetInstallAge(double seconds) {
    // The moments of past adverts stay as they are, so gaps are then measured from them to the new
    // age.
    clock_ = std::max(0.0, seconds);
    Store(nullptr);
}

bool LocalAds::HasFill(bool rewarded) {
    double t = now();
    if (t < settings.newInstallSeconds) return false;
    const char* last = rewarded ? kLastRewardedKey : kLastInterstitialKey;
    float gap = rewarded ? settings.rewardedGapSeconds : settings.interstitialGapSeconds;
    // With the default gap of 120, an interstitial shown at second 400 blocks fill at 519 and
    // allows it at 520. The huge negative fallback makes a kind that was not shown yet pass the
    // gap.
    return t - stored(last, -1e12) >= gap;
}

void LocalAds::NoteShown(bool rewarded) { Store(rewarded ? kLastRewardedKey : kLastInterstitialKey); }

void LocalAds::InitializeSdk() {
    ensureClock();
    if (initialized_ || initPending_) return;
    // Completion waits for the next Tick, so the callback never runs inside this call and may
    // still be set after it.
    initPending_ = true;
}

void LocalAds::LoadInterstitial(const std::string& unitId) {
    ensureClock();
    Unit& u = interstitials_[unitId];
    // A pending load keeps its timer and a loaded unit stays loaded, so repeated requests change
    // nothing.
    if (!u.loaded && u.loadIn < 0) u.loadIn = settings.loadSeconds;
}
void LocalAds::LoadRewarded(const std::string& unitId) {
    ensureClock();
    Unit& u = rewarded_[unitId];
    if (!u.loaded && u.loadIn < 0) u.loadIn = settings.loadSeconds;
}
bool LocalAds::IsInterstitialReady(const std::string& unitId) const {
    auto it = interstitials_.find(unitId);
    return it != interstitials_.end() && it->second.loaded;
}
bool LocalAds::IsRewardedReady(const std::string& unitId) const {
    auto it = rewarded_.find(unitId);
    return it != rewarded_.end() && it->second.loaded;
}

void LocalAds::ShowInterstitial(const std::string& unitId) {
    if (showing_.active) return;
    Unit& u = interstitials_[unitId];
    if (!u.loaded) return;  // nothing loaded shows nothing
    // The load is spent even when the display then fails, so the game has to request another.
    u.loaded = false;
    if (settings.failDisplays) {
        OnInterstitialDisplayFailed.Invoke(unitId, kNotReady);
        return;
    }
    showing_ = {true, false, unitId, settings.interstitialSeconds};
    // The gap counts from the showing, not from the close.
    NoteShown(false);
}

void LocalAds::ShowRewarded(const std::string& unitId) {
    if (showing_.active) return;
    Unit& u = rewarded_[unitId];
    if (!u.loaded) {
        OnRewardedDisplayFailed.Invoke(unitId, kNotReady);
        return;
    }
    u.loaded = false;
    if (settings.failDisplays) {
        OnRewardedDisplayFailed.Invoke(unitId, kNotReady);
        return;
    }
    showing_ = {true, true, unitId, settings.rewardedSeconds};
    NoteShown(true);
    // Raised last, so a handler already finds showing() true.
    OnRewardedDisplayed.Invoke(unitId);
}

void LocalAds::Close() {
    if (!showing_.active || showing_.left > 0) return;
    // Copied and cleared before the events, so a handler can show the next advert at once; with
    // the old one still active it would be refused.
    Showing s = showing_;
    showing_ = {};
    if (s.rewarded) {
        OnRewardReceived.Invoke(s.unit, Reward{"coins", 1});
        OnRewardedHidden.Invoke(s.unit);
    } else {
        OnInterstitialHidden.Invoke(s.unit);
    }
}

void LocalAds::Tick(float dt) {
    clock_ = now() + dt;
    if (clock_ - storedAt_ >= 30) Store(nullptr);
    if (initPending_) {
        // Both flags change before the callback, which may then request loads. Those already lose
        // this frame's dt below: 1.5 becomes 1.4 when dt is 0.1.
        initPending_ = false;
        initialized_ = true;
        if (onInit_) onInit_();
    }
    auto advance = [&](std::map<std::string, Unit>& units, bool rewarded) {
        for (auto& [id, u] : units) {
            if (u.loadIn < 0) continue;
            u.loadIn -= dt;
            if (u.loadIn > 0) continue;
            // Back to "no load pending" before the handlers run, so a failure handler can request
            // the same unit again.
            u.loadIn = -1;
            std::string unit = id;  // handlers may touch the map
            // Fill is judged when the load ends, not when it was requested.
            if (settings.failLoads || !HasFill(rewarded)) {
                if (rewarded) OnRewardedLoadFailed.Invoke(unit, kNoFill);
                else OnInterstitialLoadFailed.Invoke(unit, kNoFill);
            } else {
                // Set before the event, so the handler can show the advert straight away.
                u.loaded = true;
                if (rewarded) OnRewardedLoaded.Invoke(unit);
                else OnInterstitialLoaded.Invoke(unit);
            }
        }
    };
    advance(interstitials_, false);
    advance(rewarded_, true);
    // Stops at exactly zero, which is what Close and canClose wait for.
    if (showing_.active && showing_.left > 0) showing_.left = std::max(0.0f, showing_.left - dt);
}

void LocalAds::CreateBanner(const std::string& unitId, BannerPosition position) {
    // Creating an existing banner again moves it and keeps its colour and visibility.
    banners_[unitId].position = position;
}
void LocalAds::SetBannerBackgroundColor(const std::string& unitId, Color color) { banners_[unitId].color = color; }
void LocalAds::ShowBanner(const std::string& unitId) {
    auto it = banners_.find(unitId);
    if (it != banners_.end()) it->second.visible = true;
}
void LocalAds::DestroyBanner(const std::string& unitId) { banners_.erase(unitId); }
bool LocalAds::bannerVisible(const std::string& unitId) const {
    auto it = banners_.find(unitId);
    return it != banners_.end() && it->second.visible;
}
BannerPosition LocalAds::bannerPosition(const std::string& unitId) const {
    auto it = banners_.find(unitId);
    return it == banners_.end() ? BannerPosition::BottomCenter : it->second.position;
}

}  // namespace th::ads
