#include "services/AdsManager.hpp"

#include "engine/ui/EventSystem.hpp"

namespace th {

Ref<BrindleAdsManager> BrindleAdsManager::Instance;
Event<> BrindleAdsManager::IncentivizedComplited;
Event<> BrindleAdsManager::IncentivizedIncomplited;
Event<> BrindleAdsManager::InterstitialCompleted;

namespace {
ads::MediationSdk& sdk() { return ads::MediationSdk::Get(); }

}  // namespace

bool BrindleAdsManager::IsAvailableRewarded() {
    BrindleAdsManager* m = Instance.get();
    return m && sdk().IsRewardedReady(m->rewardedUnitId);
}

void BrindleAdsManager::Awake() {
    if (!Instance) {
        DontDestroyOnLoad(gameObject());
        Instance = this;
    } else if (Instance.get() != this) {
        duplicate_ = true;
        // Switched off at once: the destroy comes at the end of the frame,
        // after this frame is drawn, and its canvas must not be in it.
        gameObject()->SetActive(false);
        Destroy(gameObject());
        return;
    }
    if (!FindObjectOfType<EventSystem>(true)) Debug::LogError("It seems that the scene doesn't have EventSystem.");
    if (Transform* canvas = transform()->Find("AdCanvas")) {
        adCanvasGO = canvas->gameObject();
        if (Transform* t = canvas->FindDeep("FakeMessageText")) fakeAdevertText = t->gameObject()->GetComponent<Text>();
        if (Transform* b = canvas->FindDeep("CloseButton")) fakeAdevertButton = b->gameObject()->GetComponent<Button>();
    }
    if (Button* b = fakeAdevertButton.get())
        b->onClick.AddListener([self = Ref<BrindleAdsManager>(this)] {
            if (self) self->CloseFakeAd();
        });
    CloseFakeAd();
}

void BrindleAdsManager::Start() {
    if (!duplicate_ && useMediationSdk) InitMediationSdk();
}

void BrindleAdsManager::OnDestroy() {
    for (auto& u : unsubscribe_) u();
    unsubscribe_.clear();
}

void BrindleAdsManager::InitMediationSdk() {
    Ref<BrindleAdsManager> self(this);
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
    ads::MediationSdk* owner = &sdk();
    EventToken t = list.Add(std::move(fn));
    unsubscribe.push_back([owner, &list, t] {
        if (&sdk() == owner) list.Remove(t);
    });
}
}  // namespace

void BrindleAdsManager::InitializeInterstitial() {
    Ref<BrindleAdsManager> self(this);
    ads::MediationSdk& s = sdk();
    subscribe(unsubscribe_, s.OnInterstitialLoadFailed, [self](const std::string&, int) {
        if (self) self->StartCoroutine(self->After(3, &BrindleAdsManager::LoadInterstitial));
    });
    subscribe(unsubscribe_, s.OnInterstitialDisplayFailed, [self](const std::string&, int) {
        if (self) self->LoadInterstitial();
    });
    subscribe(unsubscribe_, s.OnInterstitialHidden, [self](const std::string&) {
        InterstitialCompleted.Invoke();
        if (self) self->LoadInterstitial();
    });
    LoadInterstitial();
}

void BrindleAdsManager::InitializeRewarded() {
    Ref<BrindleAdsManager> self(this);
    ads::MediationSdk& s = sdk();
    subscribe(unsubscribe_, s.OnRewardedLoadFailed, [self](const std::string&, int) {
        if (self) self->StartCoroutine(self->After(3, &BrindleAdsManager::LoadRewardedAd));
    });
    subscribe(unsubscribe_, s.OnRewardedDisplayFailed, [self](const std::string&, int) {
        if (self) self->LoadRewardedAd();
    });
    subscribe(unsubscribe_, s.OnRewardedHidden, [self](const std::string&) {
        IncentivizedIncomplited.Invoke();
        if (self) self->LoadRewardedAd();
    });
    subscribe(unsubscribe_, s.OnRewardReceived, [self](const std::string&, const ads::Reward&) {
        IncentivizedComplited.Invoke();
        if (self) self->LoadRewardedAd();
    });
    LoadRewardedAd();
}

Coroutine BrindleAdsManager::After(float seconds, void (BrindleAdsManager::*call)()) {
    co_await WaitForSecondsRealtime(seconds);
    (this->*call)();
}

void BrindleAdsManager::ShowInterstitial() {
    if (isDebugAds) ShowFakeAd("Interstitial");
    else sdk().ShowInterstitial(interstitialUnitId);
}

void BrindleAdsManager::ShowRewarded() {
    if (isDebugAds) ShowFakeAd("Incentivized");
    else sdk().ShowRewarded(rewardedUnitId);
}

void BrindleAdsManager::ShowBanner() {
    if (isNeedBanner) StartCoroutine(After(2, &BrindleAdsManager::CreateBanner));
}

void BrindleAdsManager::CreateBanner() {
    sdk().CreateBanner(bannerUnitId, bannerPosition);
    sdk().SetBannerBackgroundColor(bannerUnitId, Color::white);
    sdk().ShowBanner(bannerUnitId);
}

void BrindleAdsManager::HideBanner() { sdk().DestroyBanner(bannerUnitId); }

void BrindleAdsManager::ShowFakeAd(const std::string& message) {
    if (GameObject* c = adCanvasGO.get()) c->SetActive(true);
    if (Text* t = fakeAdevertText.get()) t->text = message;
}

// Closing the placeholder ends an "interstitial", whatever it stood for.
void BrindleAdsManager::CloseFakeAd() {
    if (GameObject* c = adCanvasGO.get()) c->SetActive(false);
    InterstitialCompleted.Invoke();
}

void BrindleAdsManager::LoadInterstitial() { sdk().LoadInterstitial(interstitialUnitId); }
void BrindleAdsManager::LoadRewardedAd() { sdk().LoadRewarded(rewardedUnitId); }

void BrindleAdsManager::LoadInterstitialAdsTest() {
    if (useMediationSdk) LoadInterstitial();
}
void BrindleAdsManager::LoadRewardAdsTest() {
    if (useMediationSdk) LoadRewardedAd();
}

TH_REGISTER(BrindleAdsManager)

}  // namespace th
