/*
 * Shows the advert card for LocalAds and holds the game's controls while it is up. Sync drives it
 * all: it builds the card on first need, refreshes it through Show on each call while an advert
 * runs, then hides it and releases the lock. The card is kept between adverts, and its close
 * button acts on LocalAds, not on the panel.
 */
#include "engine/ads/internal/AdPanel.hpp"

#include <cmath>

#include "engine/ads/LocalAds.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/SceneLoader.hpp"
#include "engine/loop/World.hpp"
#include "engine/ui/UI.hpp"
#include "engine/ui/UISystem.hpp"

namespace th::ads {

namespace {
// Gives null when the path is missing, so Show tests each part before using it.
template <class T>
T* findIn(GameObject* root, const char* path) {
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
}  // namespace

bool AdPanel::Build() {
    // A failed build is remembered, so the error is logged once and not on each Sync.
    if (buildFailed_) return false;
    GameObject* g = nullptr;
    try {
        g = InstantiatePrefab("ui/local_advert");
    } catch (const std::exception& e) {
        Debug::LogError(Str("The advert panel could not be built: ", e.what()));
    }
    if (!g) {
        buildFailed_ = true;
        return false;
    }
    DontDestroyOnLoad(g);
    root_ = g;
    kind_ = findIn<Text>(g, "Card/Kind");
    tagline_ = findIn<Text>(g, "Card/Tagline");
    countdown_ = findIn<Text>(g, "Card/CloseButton/Countdown");
    close_ = findIn<Button>(g, "Card/CloseButton");
    if (Transform* icon = g->transform()->Find("Card/CloseButton/Icon")) closeIcon_ = icon->gameObject();
    if (close_) close_->onClick.AddListener([] {
            // Looks the service up at the click, so the button holds no pointer that could go
            // stale.
            if (LocalAds* l = Local()) l->Close();
        });
    return true;
}

void AdPanel::Show(const LocalAds& sdk) {
    if (kind_) kind_->text = sdk.showingRewarded() ? "REWARDED ADVERT" : "ADVERT";
    bool ready = sdk.canClose();
    if (tagline_) {
        if (!sdk.showingRewarded()) tagline_->text = "Heavy machines. Deep taiga. Every log counts.";
        else tagline_->text = ready ? "Reward earned! Close to collect it." : "Watch to the end to earn your reward.";
    }
    if (countdown_) {
        countdown_->gameObject()->SetActive(!ready);
        // Rounds up, so 0.2 s left still reads 1.
        countdown_->text = std::to_string(static_cast<int>(std::ceil(sdk.secondsLeft())));
    }
    if (closeIcon_) closeIcon_->SetActive(ready);
    if (close_) close_->interactable = ready;
}

void AdPanel::Sync(LocalAds& sdk) {
    if (sdk.showing()) {
        if (!root_ && !Build()) return;
        if (!shown_) {
            root_->SetActive(true);
            shown_ = true;
        }
        Show(sdk);
        LockGameControls();
    } else if (shown_) {
        // Guarded by shown_, so the lock is released once per advert.
        shown_ = false;
        if (root_) root_->SetActive(false);
        UnlockGameControls();
    }
}

void AdPanel::LockGameControls() { lock_.Lock(root_.get(), INT_MAX); }

void AdPanel::UnlockGameControls() { lock_.Unlock(); }

}  // namespace th::ads
