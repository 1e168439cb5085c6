// The rate dialogue over several runs of the game: when it is offered, and
// how "later", "never" and "rate" are remembered in the stored settings.
#include <gtest/gtest.h>

#include "core/PlayerData.hpp"
#include "menu/RateUsDialog.hpp"
#include "services/ServiceSettings.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {

const char* kScene = R"({"objects": [
  {"name": "Panels", "components": [{"component": "MenuPanels", "screens": [
     {"name": "Title", "panel": "/Title"}, {"name": "Garage", "panel": "/Garage"}, {"name": "Rate", "panel": "/Rate"}]}]},
  {"name": "Title"}, {"name": "Garage", "active": false},
  {"name": "Rate", "active": false, "children": [{"name": "Feedback", "components": [{"component": "Text"}]}]},
  {"name": "Asker", "components": [{"component": "RateUsDialog", "panels": "/Panels", "feedbackText": "/Rate/Feedback",
     "launchesBeforeOffer": 3, "winsBeforeOffer": 2, "launchesAfterLater": 3, "offerDelay": 0.5}]}
]})";

class RateUs : public ::testing::Test {
protected:
    TestWorld w;
    int savedHighest = PlayerData::highestLevel;

    void SetUp() override {
        ServiceSettings s;
        s.androidStorePage = "https://store.test/details?id=";
        ServiceSettings::Set(s);
    }
    void TearDown() override {
        PlayerData::highestLevel = savedHighest;
        ServiceSettings::Reload();
        RateUsDialog::launchCounted = RateUsDialog::offeredThisRun = false;
    }

    // Starts the game again (the stored settings read back from disk), with
    // `won` missions won, and shows the menu for two seconds, `screen` up.
    // Whether the dialogue came up.
    bool Run(int won, const std::string& screen = "Title") {
        RateUsDialog::launchCounted = RateUsDialog::offeredThisRun = false;
        PlayerPrefs::Reload();
        PlayerData::highestLevel = won + 1;
        w.LoadScene(Value::Parse(kScene));
        w.Step();
        panels()->Show(screen);
        w.StepSeconds(2);
        return panels()->current == "Rate";
    }
    MenuPanels* panels() { return GameObject::Find("Panels")->GetComponent<MenuPanels>(); }
    RateUsDialog* dialog() { return GameObject::Find("Asker")->GetComponent<RateUsDialog>(); }
};

}  // namespace

TEST_F(RateUs, OfferedOnceEnoughLaunchesAndWinsAreReached) {
    EXPECT_FALSE(Run(5));  // launch 1
    EXPECT_EQ(RateUsDialog::launches(), 1);
    EXPECT_FALSE(Run(5));  // launch 2
    EXPECT_FALSE(Run(1));  // launch 3, one win short
    EXPECT_EQ(RateUsDialog::launches(), 3);
    // Not over another screen, and a menu shown again in the same run is no new launch.
    EXPECT_FALSE(Run(2, "Garage"));
    EXPECT_EQ(RateUsDialog::launches(), 4);
    w.LoadScene(Value::Parse(kScene));
    w.StepSeconds(2);
    EXPECT_EQ(RateUsDialog::launches(), 4);
    EXPECT_EQ(panels()->current, "Rate");  // the title is up now: offered
    EXPECT_EQ(GameObject::Find("/Rate/Feedback")->GetComponent<Text>()->text,
              "Ideas or trouble? Write to support@example.com");
    // Once a run: back on the title, it does not come again.
    dialog()->Later();
    EXPECT_EQ(panels()->current, "Title");
    w.StepSeconds(2);
    EXPECT_EQ(panels()->current, "Title");
}

TEST_F(RateUs, LaterWaitsSomeLaunchesAndNeverIsForGood) {
    Run(2);
    Run(2);
    ASSERT_TRUE(Run(2));  // launch 3
    dialog()->Later();
    EXPECT_EQ(PlayerPrefs::GetInt(RateUsDialog::kNextOfferKey), 6);
    EXPECT_FALSE(Run(2));  // 4
    EXPECT_FALSE(Run(2));  // 5
    ASSERT_TRUE(Run(2));   // 6
    dialog()->Never();
    EXPECT_EQ(panels()->current, "Title");
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Run(10));
    EXPECT_EQ(RateUsDialog::launches(), 10);
}

TEST_F(RateUs, RateOpensTheStorePageAndEndsTheAsking) {
    Run(3);
    Run(3);
    ASSERT_TRUE(Run(3));
    dialog()->Rate();
    EXPECT_EQ(Application::lastOpenedURL(), "https://store.test/details?id=org.taigahaul.game");
    EXPECT_EQ(panels()->current, "Title");
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Run(10));
}
