// The notice banner of the shipped scenes: what happened to the player's
// files is shown over the menu and goes on showing across a scene load.
#include <gtest/gtest.h>

#include <fstream>

#include "core/PlayerData.hpp"
#include "engine/loop/Console.hpp"
#include "support/TestWorld.hpp"
#include "ui/Notices.hpp"

using namespace th;
using th::test::TestWorld;

TEST(NoticeBanner, ShowsEachNoticeForItsTimeOverTheMenuAndTheGame) {
    TestWorld w;
    PlayerData::ResetClassState();
    Notices::Clear();
    Time::setTimeScale(1);
    std::ofstream(PlayerPrefs::filePath()) << R"({"ints": {"GoldCurrent": "x"}})";
    std::ofstream(PlayerPrefs::backupPath()) << R"({"ints": {"GoldCurrent": 3300}})";
    w.LoadScene(std::string("menu"));
    w.Step();
    GameObject* box = Console::FindObject("/PlayerData/Notices/Box");
    ASSERT_TRUE(box);
    Text* label = Console::FindObject("/PlayerData/Notices/Box/Label")->GetComponent<Text>();
    EXPECT_TRUE(box->activeInHierarchy());
    EXPECT_NE(label->text.find("restored from the last good copy"), std::string::npos) << label->text;
    EXPECT_EQ(PlayerData::Gold(), 3300);

    // A second notice waits for the first; a paused game does not hold the banner.
    Notices::Post("Second");
    Time::setTimeScale(0);
    w.StepSeconds(5);
    EXPECT_NE(label->text.find("restored"), std::string::npos);
    w.LoadScene(std::string("game"));  // the banner goes with the player state
    w.StepSeconds(2.5);
    ASSERT_EQ(Console::FindObject("/PlayerData/Notices/Box"), box);
    EXPECT_TRUE(box->activeInHierarchy());
    EXPECT_EQ(label->text, "Second");
    w.StepSeconds(7.5);
    EXPECT_FALSE(box->activeInHierarchy());
    Time::setTimeScale(1);
}
