/*
 * Counts launches and, after an unbroken wait on one menu screen, brings up the rating dialogue
 * through MenuPanels. Start counts the launch, Update runs the timer and asks ShouldOffer, and
 * each answer is stored before Close goes back to the screen underneath.
 */
#include "menu/RateUsDialog.hpp"

#include <algorithm>

#include "core/PlayerData.hpp"
#include "engine/app/Http.hpp"
#include "services/ServiceSettings.hpp"

namespace th {

TH_REGISTER(RateUsDialog)

bool RateUsDialog::launchCounted = false;
bool RateUsDialog::offeredThisRun = false;

void RateUsDialog::Start() {
    data_ = RateUsData::Load();
    if (Text* t = feedbackText.get(); t && !data_.Get_E_Mail().empty())
        t->text = "Ideas or trouble? Write to " + data_.Get_E_Mail();
    // The flag is static, so coming back to the menu in the same run doesn't count another launch.
    if (!launchCounted) {
        launchCounted = true;
        PlayerPrefs::SetInt(kLaunchesKey, launches() + 1);
        PlayerPrefs::Save();
    }
}

// A highestLevel of 3 means two wins; 0 and 1 both mean none.
int RateUsDialog::missionsWon() { return std::max(0, PlayerData::highestLevel - 1); }

bool RateUsDialog::ShouldOffer() const {
    if (PlayerPrefs::GetInt(kNeverKey) != 0) return false;
    // The later threshold rules: with launchesBeforeOffer 3 and a stored 7, launch 6 is too early.
    int from = std::max(launchesBeforeOffer, PlayerPrefs::GetInt(kNextOfferKey));
    return launches() >= from && missionsWon() >= winsBeforeOffer;
}

void RateUsDialog::Update() {
    MenuPanels* p = panels.get();
    if (offeredThisRun || !p || p->current != offerOver) {
        // Leaving the screen restarts the wait.
        shownFor_ = 0;
        return;
    }
    shownFor_ += Time::unscaledDeltaTime();
    if (shownFor_ < offerDelay || !ShouldOffer()) return;
    offeredThisRun = true;
    p->Show(screen);
}

std::string RateUsDialog::StorePageURL() const {
    const std::string& bundle = data_.Get_Bundle_ID_Android();
    return bundle.empty() ? std::string() : ServiceSettings::Get().androidStorePage + UrlEncode(bundle);
}

void RateUsDialog::Rate() {
    PlayerPrefs::SetInt(kNeverKey, 1);
    PlayerPrefs::Save();
    if (std::string url = StorePageURL(); !url.empty()) Application::OpenURL(url);
    Close();
}

void RateUsDialog::Later() {
    // Choosing this on launch 4 with launchesAfterLater 3 stores 7.
    PlayerPrefs::SetInt(kNextOfferKey, launches() + launchesAfterLater);
    PlayerPrefs::Save();
    Close();
}

void RateUsDialog::Never() {
    PlayerPrefs::SetInt(kNeverKey, 1);
    PlayerPrefs::Save();
    Close();
}

void RateUsDialog::Close() {
    if (MenuPanels* p = panels.get()) p->Show(offerOver);
}

}  // namespace th
