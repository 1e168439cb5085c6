// The shipped menu's title screen with a promotion server on the loopback
// interface: the banner comes up with the server's picture, and the banner,
// the share buttons and the privacy link open their addresses, by touch or key.
#include <gtest/gtest.h>

#include "TestPictures.hpp"
#include "core/PlayerData.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "engine/ui/UI.hpp"
#include "services/CrossPromoBanner.hpp"
#include "services/ServiceSettings.hpp"
#include "support/HttpTestServer.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::HttpTestServer;
using th::test::TestWorld;

namespace {
GameObject* Find(const std::string& path) {
    GameObject* g = Console::FindObject(path);
    EXPECT_TRUE(g) << path;
    return g;
}
// What pressing `path` with a finger opened ("" for nothing).
std::string Opens(const std::string& path) {
    std::string before = Application::lastOpenedURL();
    EventSystem::current()->Click(Find(path));
    return Application::lastOpenedURL() == before ? std::string() : Application::lastOpenedURL();
}
}  // namespace

TEST(MenuServices, TheTitleShowsTheBannerAndOpensTheShareAndPrivacyPages) {
    PlayerData::ResetClassState();
    CrossPromoData::isCrossShowed = false;
    ServiceSettings::Reload();
    TestWorld w;
    HttpTestServer server;
    server.Route("/taigahaul/android/games.txt",
                 {200, server.Url("/ferry.png") + ";com.maker.ferry\n" + server.Url("/self.png") +
                           ";org.taigahaul.game\n"});
    server.Route("/ferry.png", {200, th::test::Png(200, 100, 20, 120, 60), "image/png"});
    w.LoadScene(std::string("menu"));
    auto* banner = Find("/UI/Title/Promo")->GetComponent<CrossPromoBanner>();
    ASSERT_TRUE(banner);
    // The shipped scene takes the deployment setting; this run asks the test server.
    EXPECT_EQ(banner->bannerServerURL, "");
    banner->bannerServerURL = server.Url("/{0}/{1}/games.txt");
    w.Step();
    EXPECT_FALSE(banner->isShowing());
    ASSERT_TRUE(w.StepUntil([&] { return banner->isShowing(); }));
    Image* picture = Find("/UI/Title/Promo/Picture")->GetComponent<Image>();
    ASSERT_TRUE(picture->sprite);
    EXPECT_EQ(picture->sprite->width, 200);
    EXPECT_EQ(server.Requests("/self.png"), 0);

    const ServiceSettings& s = ServiceSettings::Get();
    const std::string store = UrlEncode(s.androidStorePage + "org.taigahaul.game");
    EXPECT_EQ(Opens("/UI/Title/Share/Facebook"), s.facebookShare + "?u=" + store);
    EXPECT_EQ(Opens("/UI/Title/Share/VK"), s.vkShare + "?url=" + store +
                                               "&title=Taiga%20Haul&description=Heavy%20machines.%20Deep%20forest."
                                               "%20Every%20log%20counts.");
    EXPECT_EQ(Opens("/UI/Title/Share/Privacy"), s.privacy.at("org.taigah"));
    EXPECT_FALSE(TestWorld::LogContains("Unknown account"));

    // The banner's key opens the drawn game's store page and puts it away.
    Input::SimulateKey(KeyCode::G, true);
    w.Step(2);
    Input::SimulateKey(KeyCode::G, false);
    w.Step(2);
    EXPECT_EQ(Application::lastOpenedURL(), "market://details?id=com.maker.ferry");
    EXPECT_FALSE(banner->isShowing());
    // Hidden, its key does nothing more.
    Application::OpenURL("https://example.com/elsewhere");
    Input::SimulateKey(KeyCode::G, true);
    w.Step(2);
    Input::SimulateKey(KeyCode::G, false);
    w.Step(2);
    EXPECT_EQ(Application::lastOpenedURL(), "https://example.com/elsewhere");
    EXPECT_EQ(Http::pendingCount(), 0);
}
