/*
 * Ties the SDK's callbacks to the game's static events and asks for a new advert after each one
 * ends. The first instance to wake becomes Instance and outlives scene changes; Start then sets up
 * the SDK, whose initialised callback subscribes the interstitial and rewarded handlers and
 * requests the first loads. Handlers hold a Ref to the manager and test it, since a callback may
 * come after the manager is gone. With isDebugAds set, the two full-screen show methods open the
 * scene's placeholder canvas instead of calling the SDK.
 */
#include "services/AdsManager.hpp"

#include "engine/ui/EventSystem.hpp"

namespace th {

Ref<AdsManager> AdsManager::Instance;
Event<> AdsManager::IncentivizedCompleted;
Event<> AdsManager::IncentivizedIncomplited;
Event<> AdsManager::InterstitialCompleted;

namespace {
ads::MediationSdk& sdk() { return ads::MediationSdk::Get(); }

}  // namespace

// False until an instance has woken, because the unit id to ask about is kept on it.
bool AdsManager::IsAvailableRewarded() {
    AdsManager* m = Instance.get();
    return m && sdk().IsRewardedReady(m->rewardedUnitId);
}

void AdsManager::Awake() {
    if (!Instance) {
        DontDestroyOnLoad(gameObject());
        Instance = this;
    } else if (Instance.get() != this) {
        // Start() reads this flag, so a duplicate does not initialise the SDK a second time.
        duplicate_ = true;
        // Switched off at once: the destroy comes at the end of the frame,
        // after this frame is drawn, and its canvas must not be in it.
        gameObject()->SetActive(false);
        Destroy(gameObject());
        return;
    }
    // A missing EventSystem is only logged; the set-up goes on.
    if (!FindObjectOfType<EventSystem>(true)) Debug::LogError("It seems that the scene doesn't have EventSystem.");
    // Each lookup may come up empty, so later uses of these three refs test get() first.
    if (Transform* canvas = transform()->Find("AdCanvas")) {
        adCanvasGO = canvas->gameObject();
        if (Transform* t = canvas->FindDeep("FakeMessageText")) fakeAdevertText = t->gameObject()->GetComponent<Text>();
        if (Transform* b = canvas->FindDeep("CloseButton")) fakeAdevertButton = b->gameObject()->GetComponent<Button>();
    }
    if (Button* b = fakeAdevertButton.get())
        b->onClick.AddListener([self = Ref<AdsManager>(this)] {
            if (self) self->CloseFakeAd();
        });
    // Starts with the placeholder hidden; this also raises InterstitialCompleted once.
    CloseFakeAd();
}

void AdsManager::Start() {
    if (!duplicate_ && useMediationSdk) InitMediationSdk();
}

void AdsManager::OnDestroy() {
    for (auto& u : unsubscribe_) u();
    unsubscribe_.clear();
}

void AdsManager::InitMediationSdk() {
    Ref<AdsManager> self(this);
    // Callback and key are set before InitializeSdk(), so they are in place however soon
    // initialisation finishes.
    sdk().SetSdkInitializedCallback([self] {
        if (!self) return;
        self->InitializeInterstitial();
        self->InitializeRewarded();
    });
    sdk().SetSdkKey(ads::SdkKeyFromSettings());
    sdk().InitializeSdk();
}

namespace {
// Adds `fn` to an SDK callback list and keeps how to take it off again.
template <class... A, class F>
void subscribe(std::vector<std::function<void()>>& unsubscribe, Event<A...>& list, F fn) {
    // The list belongs to this SDK object. Removal compares the object's address with the current
    // one first, so that a list of a replaced SDK is not touched.
    ads::MediationSdk* owner = &sdk();
    EventToken t = list.Add(std::move(fn));
    unsubscribe.push_back([owner, &list, t] {
        if (&sdk() == owner) list.Remove(t);
    });
}
}  // namespace

void AdsManager::InitializeInterstitial() {
    Ref<AdsManager> self(this);
    ads::MediationSdk& s = sdk();
    // A failed load is tried again after 3 seconds, with no limit on attempts; a failed display
    // asks for the next advert at once.
    subscribe(unsubscribe_, s.OnInterstitialLoadFailed, [self](const std::string&, int) {
        if (self) self->StartCoroutine(self->After(3, &AdsManager::LoadInterstitial));
    });
    subscribe(unsubscribe_, s.OnInterstitialDisplayFailed, [self](const std::string&, int) {
        if (self) self->LoadInterstitial();
    });
    subscribe(unsubscribe_, s.OnInterstitialHidden, [self](const std::string&) {
        // Sent whether or not the manager still exists. A listener may also destroy it, so self is
        // tested after the event, not before.
        InterstitialCompleted.Invoke();
        if (self) self->LoadInterstitial();
    });
    LoadInterstitial();
}

void AdsManager::InitializeRewarded() {
    Ref<AdsManager> self(this);
    ads::MediationSdk& s = sdk();
    subscribe(unsubscribe_, s.OnRewardedLoadFailed, [self](const std::string&, int) {
        if (self) self->StartCoroutine(self->After(3, &AdsManager::LoadRewardedAd));
    });
    subscribe(unsubscribe_, s.OnRewardedDisplayFailed, [self](const std::string&, int) {
        if (self) self->LoadRewardedAd();
    });
    subscribe(unsubscribe_, s.OnRewardedHidden, [self](const std::string&) {
        // Sent on every close, with or without a reward, so by itself it does not tell that the
        // reward was missed.
        IncentivizedIncomplited.Invoke();
        if (self) self->LoadRewardedAd();
    });
    subscribe(unsubscribe_, s.OnRewardReceived, [self](const std::string&, const ads::Reward&) {
        IncentivizedCompleted.Invoke();
        if (self) self->LoadRewardedAd();
    });
    LoadRewardedAd();
}

Coroutine AdsManager::After(float seconds, void (AdsManager::*call)()) {
    co_await WaitForSecondsRealtime(seconds);
    (this->*call)();
}

void AdsManager::ShowInterstitial() {
    if (isDebugAds) ShowFakeAd("Interstitial");
    else sdk().ShowInterstitial(interstitialUnitId);
}

void AdsManager::ShowRewarded() {
    if (isDebugAds) ShowFakeAd("Incentivized");
    else sdk().ShowRewarded(rewardedUnitId);
}

void AdsManager::ShowBanner() {
    if (isNeedBanner) StartCoroutine(After(2, &AdsManager::CreateBanner));
}

// The banner has to exist before it is coloured and shown, as both calls find it by its unit id.
void AdsManager::CreateBanner() {
    sdk().CreateBanner(bannerUnitId, bannerPosition);
    sdk().SetBannerBackgroundColor(bannerUnitId, Color::white);
    sdk().ShowBanner(bannerUnitId);
}

// Destroys the banner instead of just hiding it, so showing one again goes through CreateBanner().
void AdsManager::HideBanner() { sdk().DestroyBanner(bannerUnitId); }

void AdsManager::ShowFakeAd(const std::string& message) {
    if (GameObject* c = adCanvasGO.get()) c->SetActive(true);
    if (Text* t = fakeAdevertText.get()) t->text = message;
}

// Closing the placeholder ends an "interstitial", whatever it stood for.
void AdsManager::CloseFakeAd() {
    if (GameObject* c = adCanvasGO.get()) c->SetActive(false);
    InterstitialCompleted.Invoke();
}

void AdsManager::LoadInterstitial() { sdk().LoadInterstitial(interstitialUnitId); }
void AdsManager::LoadRewardedAd() { sdk().LoadRewarded(rewardedUnitId); }

void AdsManager::LoadInterstitialAdsTest() {
    if (useMediationSdk) LoadInterstitial();
}
void AdsManager::LoadRewardAdsTest() {
    if (useMediationSdk) LoadRewardedAd();
}

TH_REGISTER(AdsManager)

}  // namespace th
