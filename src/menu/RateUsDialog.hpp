#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"
#include "menu/MenuPanels.hpp"
#include "services/RateUsData.hpp"

namespace th {

// Asks the player to rate the game: a menu screen of its own, offered over
// the title screen (never during play) once the game has been launched
// `launchesBeforeOffer` times and `winsBeforeOffer` missions have been won,
// at most once a run. "Later" waits `launchesAfterLater` more launches;
// "Never" and "Rate" (which opens the store page) end the asking. The counts
// and the answers live in the stored settings. Fed by RateUsData.
class RateUsDialog : public MonoBehaviour {
    TH_COMPONENT(RateUsDialog, MonoBehaviour)
    static constexpr const char* kLaunchesKey = "RateUsLaunches";
    static constexpr const char* kNextOfferKey = "RateUsNextOffer";  // the launch from which to ask again
    static constexpr const char* kNeverKey = "RateUsNever";

    Ref<MenuPanels> panels;
    std::string screen = "Rate";     // the dialogue's own screen
    std::string offerOver = "Title";  // the screen it is offered over and goes back to
    int launchesBeforeOffer = 3;
    int winsBeforeOffer = 2;
    int launchesAfterLater = 3;
    float offerDelay = 1.5f;  // real seconds of `offerOver` before asking
    Ref<Text> feedbackText;   // shows the support address
    // Process-wide: this run's launch is counted, the dialogue offered.
    static bool launchCounted;
    static bool offeredThisRun;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("panels", panels);
        v.field("screen", screen);
        v.field("offerOver", offerOver);
        v.field("launchesBeforeOffer", launchesBeforeOffer);
        v.field("winsBeforeOffer", winsBeforeOffer);
        v.field("launchesAfterLater", launchesAfterLater);
        v.field("offerDelay", offerDelay);
        v.field("feedbackText", feedbackText);
        v.method("Rate", &RateUsDialog::Rate);
        v.method("Later", &RateUsDialog::Later);
        v.method("Never", &RateUsDialog::Never);
    }

    void Start() override;
    void Update() override;

    static int launches() { return PlayerPrefs::GetInt(kLaunchesKey); }
    // Missions won so far: each first win opens the next mission.
    static int missionsWon();
    bool ShouldOffer() const;
    // The answers.
    void Rate();
    void Later();
    void Never();
    // The game's page in the store, from RateUsData.
    std::string StorePageURL() const;

private:
    void Close();
    RateUsData data_;
    float shownFor_ = 0;
};

}  // namespace th
