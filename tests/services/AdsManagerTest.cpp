#include <gtest/gtest.h>

#include "core/PlayerData.hpp"
#include "engine/ads/LocalAds.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "engine/ui/UI.hpp"
#include "engine/ui/UISystem.hpp"
#include "services/AdsManager.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// An SDK that writes down what it is asked; the test delivers its callbacks.
class RecordingSdk : public ads::MediationSdk {
public:
    // Requests in the order they came. Banner background and ShowBanner calls are left out, so a
    // check on this list says nothing about them.
    std::vector<std::string> calls;
    std::string key;
    // Kept but not called by InitializeSdk: the manager sees no end of initialisation until the
    // test calls this itself.
    std::function<void()> initialized;
    bool rewardedReady = false;

    void SetSdkInitializedCallback(std::function<void()> cb) override { initialized = std::move(cb); }
    void SetSdkKey(const std::string& k) override { key = k; }
    void InitializeSdk() override { calls.push_back("init"); }
    bool isInitialized() const override { return true; }
    void LoadInterstitial(const std::string& u) override { calls.push_back("load " + u); }
    void ShowInterstitial(const std::string& u) override { calls.push_back("show " + u); }
    bool IsInterstitialReady(const std::string&) const override { return false; }
    void LoadRewarded(const std::string& u) override { calls.push_back("load " + u); }
    void ShowRewarded(const std::string& u) override { calls.push_back("show " + u); }
    // Reads the flag at the moment of asking, so a test can make a rewarded advert ready without
    // going through a load.
    bool IsRewardedReady(const std::string&) const override { return rewardedReady; }
    void CreateBanner(const std::string& u, ads::BannerPosition) override { calls.push_back("banner " + u); }
    void SetBannerBackgroundColor(const std::string&, Color) override {}
    void ShowBanner(const std::string&) override {}
    void DestroyBanner(const std::string& u) override { calls.push_back("destroy " + u); }
    // Hands over the log and leaves an empty one, so each check sees just the requests made since
    // the last take.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<std::string>;

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The events are static, so handlers left by earlier tests would still be attached; they
        // go before this fixture adds its own.
        for (Event<>* e : {&AdsManager::IncentivizedCompleted, &AdsManager::IncentivizedIncomplited,
                           &AdsManager::InterstitialCompleted})
            e->Clear();
        AdsManager::InterstitialCompleted.Add([this] { events.push_back("interstitial completed"); });
        AdsManager::IncentivizedCompleted.Add([this] { events.push_back("reward"); });
        AdsManager::IncentivizedIncomplited.Add([this] { events.push_back("rewarded closed"); });
        Time::setTimeScale(1);
    }
    void TearDown() override {
        // Puts an ordinary SDK back for later tests. This destroys a RecordingSdk installed by the
        // test, so its raw pointer is dead from here on.
        ads::MediationSdk::Install(std::make_unique<ads::LocalAds>());
        // The handlers above point into this fixture: a later test's ads manager must not call them.
        for (Event<>* e : {&AdsManager::IncentivizedCompleted, &AdsManager::IncentivizedIncomplited,
                           &AdsManager::InterstitialCompleted})
            e->Clear();
    }

    // MediationSdk owns the object; the pointer returned is a borrowed one, good until the next
    // Install. Call this before the manager starts, or the "init" request goes to the SDK
    // installed earlier.
    RecordingSdk* UseRecordingSdk() {
        auto sdk = std::make_unique<RecordingSdk>();
        RecordingSdk* raw = sdk.get();
        ads::MediationSdk::Install(std::move(sdk));
        return raw;
    }
    // The manager of assets/prefabs/ui/ads_manager.json, with an event system beside it.
    AdsManager* Manager(bool debug = false) {
        // The manager logs a complaint when the scene has no event system. One is added just when
        // none exists, so asking for a second manager in the same world doesn't double it.
        if (!FindObjectOfType<EventSystem>()) w.Add<EventSystem>("EventSystem");
        GameObject* g = InstantiatePrefab("ui/ads_manager");
        auto* m = g->GetComponent<AdsManager>();
        // Set before the caller's first step, so the manager already has its mode when frames
        // begin to run.
        m->isDebugAds = debug;
        return m;
    }

    TestWorld w;
    // Declared after the world and so destroyed before it. TearDown has to detach the handlers
    // first, or an event raised while the world goes down would write into a dead list.
    std::vector<std::string> events;
};
}  // namespace

TEST_F(AdsTest, OneManagerLivesAcrossScenesAndALaterOneRemovesItselfUntouched) {
    RecordingSdk* sdk = UseRecordingSdk();
    GameObject* g = w.Create("Lonely ads");
    auto* first = g->AddComponent<AdsManager>();
    EXPECT_TRUE(TestWorld::LogContains("It seems that the scene doesn't have EventSystem."));
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial completed"}));  // the canvas starts hidden
    w.Step();
    // No loads yet: they wait for the initialized callback, which this test leaves uncalled.
    EXPECT_EQ(sdk->take(), Calls{"init"});
    EXPECT_EQ(sdk->key.size(), 86u);  // the deployment setting, not code

    w->ResetActiveScene("game");
    EXPECT_TRUE(AdsManager::Instance == first);
    events.clear();
    AdsManager* second = Manager();
    // A Ref turns false once its object is destroyed, which the raw pointer can't show; second
    // must not be used after the step.
    Ref<GameObject> secondObject = second->gameObject();
    w.Step();
    EXPECT_FALSE(secondObject);
    EXPECT_TRUE(AdsManager::Instance == first);
    // A second manager that had started as the first did would have logged "init" here and raised
    // "interstitial completed" by hiding its canvas.
    EXPECT_TRUE(sdk->take().empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(AdsTest, LoadsAreKeptUpAndFailuresRetriedOnRealTime) {
    RecordingSdk* sdk = UseRecordingSdk();
    AdsManager* m = Manager();
    w.Step();
    // The SDK's own IsInterstitialReady returns false here, so this answer doesn't rest on it,
    // while the rewarded one follows the SDK's flag.
    EXPECT_TRUE(AdsManager::IsAvailableInterstitial());
    EXPECT_FALSE(AdsManager::IsAvailableRewarded());
    // Stands for the SDK finishing its start; this is what sets off the first load of both kinds.
    sdk->initialized();
    EXPECT_EQ(sdk->take(), (Calls{"init", "load taiga-interstitial", "load taiga-rewarded"}));
    sdk->rewardedReady = true;
    EXPECT_TRUE(m->IsAvailableRewardedAds());

    // A failed load waits three seconds, also while the game is stopped; a failed display reloads at once.
    Time::setTimeScale(0);
    sdk->OnInterstitialLoadFailed.Invoke("taiga-interstitial", 204);
    sdk->OnRewardedLoadFailed.Invoke("taiga-rewarded", 204);
    // The two waits bracket the delay: nothing at 2.9 seconds, both retries by 3.1. With the time
    // scale at 0, a timer on game time would not get there.
    w.StepSeconds(2.9);
    EXPECT_TRUE(sdk->take().empty());
    w.StepSeconds(0.2);
    EXPECT_EQ(sdk->take(), (Calls{"load taiga-interstitial", "load taiga-rewarded"}));
    Time::setTimeScale(1);
    sdk->OnInterstitialDisplayFailed.Invoke("taiga-interstitial", -1);
    sdk->OnRewardedDisplayFailed.Invoke("taiga-rewarded", -1);
    EXPECT_EQ(sdk->take(), (Calls{"load taiga-interstitial", "load taiga-rewarded"}));

    // Every end of an advert tells the game and loads the next one.
    events.clear();
    sdk->OnInterstitialHidden.Invoke("taiga-interstitial");
    sdk->OnRewardReceived.Invoke("taiga-rewarded", {"coins", 1});
    sdk->OnRewardedHidden.Invoke("taiga-rewarded");
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial completed", "reward", "rewarded closed"}));
    // One interstitial load for the hidden interstitial, then two rewarded loads for the two
    // rewarded callbacks, reward and close.
    EXPECT_EQ(sdk->take(), (Calls{"load taiga-interstitial", "load taiga-rewarded", "load taiga-rewarded"}));

    // Gone with its object, the manager hears nothing more.
    DestroyImmediate(m->gameObject());
    // The SDK belongs to MediationSdk, so it outlives the manager and can still raise the event; a
    // handler left attached would show up as one more load.
    sdk->OnInterstitialHidden.Invoke("taiga-interstitial");
    EXPECT_TRUE(sdk->take().empty());
}

TEST_F(AdsTest, DebugModeShowsTheFakeAdvertAndClosingItOnlyEndsAnInterstitial) {
    RecordingSdk* sdk = UseRecordingSdk();
    AdsManager* m = Manager(true);
    w.Step();
    GameObject* canvas = m->adCanvasGO.get();
    ASSERT_TRUE(canvas);
    EXPECT_FALSE(canvas->activeSelf());
    // Drops the "interstitial completed" raised when the canvas was hidden at the start, so the
    // list below holds just what closing the fake advert sends.
    events.clear();

    m->ShowRewarded();
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_EQ(m->fakeAdevertText->text, "Incentivized");
    w.Step();
    ConsoleResult r = Console::Execute("click /AdsManager/AdCanvas/Card/CloseButton");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(canvas->activeSelf());
    // Closing it ran the interstitial's ending although the text said "Incentivized": no reward
    // and no "rewarded closed" is sent.
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial completed"}));

    m->ShowInterstitial();
    EXPECT_EQ(m->fakeAdevertText->text, "Interstitial");
    // Covers the rewarded request as well, since the log hasn't been taken since the start.
    EXPECT_EQ(sdk->take(), Calls{"init"});  // nothing went to the SDK
}

TEST_F(AdsTest, BannerComesTwoSecondsAfterTheAskOnlyWhenWanted) {
    ads::MediationSdk::Install(std::make_unique<ads::LocalAds>());
    ads::LocalAds* sdk = ads::Local();
    AdsManager* m = Manager();
    m->bannerPosition = ads::BannerPosition::TopRight;
    w.Step();
    m->ShowBanner();
    // Longer than the two-second delay, so a banner that was merely late would be seen here.
    w.StepSeconds(3);
    EXPECT_FALSE(sdk->bannerVisible("taiga-banner"));
    m->isNeedBanner = true;
    m->ShowBanner();
    w.StepSeconds(1.9);
    EXPECT_FALSE(sdk->bannerVisible("taiga-banner"));
    // Brings the wait to 2.1 seconds, so the banner has to appear between 1.9 and 2.1.
    w.StepSeconds(0.2);
    EXPECT_TRUE(sdk->bannerVisible("taiga-banner"));
    EXPECT_EQ(sdk->bannerPosition("taiga-banner"), ads::BannerPosition::TopRight);
    m->HideBanner();
    EXPECT_FALSE(sdk->bannerVisible("taiga-banner"));
}

TEST_F(AdsTest, TheInGameSdkShowsItsAdvertOverTheGameAndPaysARewardWatchedToTheEnd) {
    ads::MediationSdk::Install(std::make_unique<ads::LocalAds>());
    // A new install gets no adverts at first, as the next test shows; this age puts the install
    // past that time.
    ads::Local()->SetInstallAge(3600);
    AdsManager* m = Manager();
    // A game screen with a button bound to Escape, under where the advert will be.
    GameObject* hud = w.Create("HUD");
    hud->AddComponent<Canvas>();
    GameObject* b = w.Create("Pause");
    b->transform()->SetParent(hud->transform(), false);
    b->AddComponent<Image>();
    auto* pause = b->AddComponent<Button>();
    pause->keyBinding = "Pause";
    int paused = 0;
    pause->onClick.AddListener([&] { ++paused; });

    w.StepSeconds(1);
    EXPECT_FALSE(AdsManager::IsAvailableRewarded());
    w.StepSeconds(1);  // loaded after its delay
    ASSERT_TRUE(AdsManager::IsAvailableRewarded());
    m->ShowRewarded();
    w.Step();
    GameObject* panel = Console::FindObject("/LocalAdvert");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->transform()->Find("Card/Kind")->gameObject()->GetComponent<Text>()->text, "REWARDED ADVERT");
    auto* close = panel->transform()->Find("Card/CloseButton")->gameObject()->GetComponent<Button>();
    EXPECT_FALSE(close->interactable);  // the countdown first
    EXPECT_EQ(panel->transform()->Find("Card/CloseButton/Countdown")->gameObject()->GetComponent<Text>()->text, "5");
    // The button is there and enabled, so the click can fail just because the panel lies over it.
    EXPECT_FALSE(Console::Execute("click /HUD/Pause").ok);  // the advert covers the game

    // Holds the key for one frame and releases it for another, so each call counts as a fresh
    // press.
    auto press = [&](KeyCode k) {
        Input::SimulateKey(k, true);
        w.Step();
        Input::SimulateKey(k, false);
        w.Step();
    };
    press(KeyCode::Escape);  // too early: closes nothing, and the game's button under it ignores it
    EXPECT_TRUE(ads::Local()->showing());
    EXPECT_EQ(paused, 0);
    w.StepSeconds(5);
    EXPECT_TRUE(close->interactable);
    // The same press that closes the advert must not reach the Pause button too, hence paused
    // still 0 below.
    press(KeyCode::Escape);
    EXPECT_FALSE(ads::Local()->showing());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(paused, 0);
    // The first entry comes from the manager hiding its canvas at the start, as this test doesn't
    // clear the list; the other two come from the advert.
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial completed", "reward", "rewarded closed"}));

    // The game's controls are its own again; the next rewarded advert comes
    // only after the network's rest of a few minutes.
    press(KeyCode::Escape);
    EXPECT_EQ(paused, 1);
    w.StepSeconds(2);
    EXPECT_FALSE(AdsManager::IsAvailableRewarded());
    // With the two seconds above this makes about 232 since the close, and the next wait about
    // 247; the rest has to end between them.
    w.StepSeconds(230, 0.5);
    EXPECT_FALSE(AdsManager::IsAvailableRewarded());
    w.StepSeconds(15, 0.5);
    EXPECT_TRUE(AdsManager::IsAvailableRewarded());
}

TEST_F(AdsTest, ABrandNewInstallGetsNoAdvertInItsFirstMinutes) {
    ads::MediationSdk::Install(std::make_unique<ads::LocalAds>());
    ads::LocalAds* sdk = ads::Local();
    AdsManager* m = Manager();
    w.StepSeconds(60, 0.5);  // the loads come back empty and are retried
    EXPECT_FALSE(AdsManager::IsAvailableRewarded());
    m->ShowInterstitial();
    w.Step();
    EXPECT_FALSE(sdk->showing());
    // The minutes of play are kept: a new start goes on counting from about here.
    EXPECT_GE(PlayerPrefs::GetInt(ads::LocalAds::kPlayedKey), 30);

    // With the first 60 seconds this makes 305 of play, just over five minutes. No install age is
    // set here, so the limit has to run out by playing.
    w.StepSeconds(245, 0.5);
    EXPECT_TRUE(AdsManager::IsAvailableRewarded());
    m->ShowInterstitial();
    w.Step();
    EXPECT_TRUE(sdk->showing());
}

namespace {
// Counts, every frame just before it is drawn, the advert canvases that would be drawn.
class AdvertCanvasesDrawn : public EngineSystem {
public:
    int frames = 0;
    void AfterLateUpdate() override {
        // A world may have no UI system yet, in which case the frame counts as drawing nothing.
        if (UISystem* ui = UISystem::Of(World::current()))
            for (Canvas* c : ui->canvases())
                if (c->gameObject()->name() == "AdCanvas" && c->gameObject()->activeInHierarchy()) {
                    // Leaves after the first match, so a frame with two such canvases still counts
                    // once.
                    ++frames;
                    return;
                }
    }
};
}  // namespace

TEST(AdsInShippedScenes, NoPlaceholderIsDrawnWhenTheGameSceneBringsItsOwnManager) {
    // This test runs outside the fixture, so it clears the static events itself.
    for (Event<>* e : {&AdsManager::IncentivizedCompleted, &AdsManager::IncentivizedIncomplited,
                       &AdsManager::InterstitialCompleted})
        e->Clear();
    PlayerData::ResetClassState();
    Time::setTimeScale(1);
    TestWorld w;
    // Created before the first scene loads, so even that scene's first frame is watched.
    auto& drawn = w->GetOrCreateSystem<AdvertCanvasesDrawn>();
    w.LoadScene(std::string("menu"));
    w.Step(3);
    // Visits the game twice, with the menu between, so the scene also loads while a manager from
    // earlier may be alive.
    for (const char* scene : {"game", "menu", "game"}) {
        SCOPED_TRACE(scene);
        SceneManager::LoadScene(scene);
        w.Step(5);
        EXPECT_EQ(SceneManager::activeSceneName(), scene);
        // The count isn't reset between scenes: once a canvas is drawn, later rounds fail too, and
        // the first scene traced is the guilty one.
        EXPECT_EQ(drawn.frames, 0);
    }
}
