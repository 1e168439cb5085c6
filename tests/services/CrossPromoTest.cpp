// The cross-promotion banner against a promotion server on the loopback
// interface: a good list and picture show it; every bad answer leaves it
// hidden, with nothing left running.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestPictures.hpp"
#include "engine/ui/UI.hpp"
#include "services/CrossPromoBanner.hpp"
#include "services/ServiceSettings.hpp"
#include "support/HttpTestServer.hpp"
#include "support/TestWorld.hpp"
#include "support/UIKit.hpp"

using namespace th;
using th::test::HttpTestServer;
using th::test::Png;
using th::test::PngHeaderClaiming;
using th::test::TestWorld;
using th::test::UIKit;

namespace {

// What the kit's address pattern "/{0}/{1}/games.txt" becomes once the banner fills it in: {0}
// gives "taigahaul" and {1} gives "android".
const std::string kListPath = "/taigahaul/android/games.txt";

// A banner as the menu has it: a canvas switched off inside the interface's
// canvas, with the picture and the button, and its own promotion server.
class BannerKit {
public:
    // Order matters: ui is built on w, so w comes first, and on the way out the server stops
    // before the world is taken down.
    TestWorld w;
    HttpTestServer server;
    UIKit ui{w};
    GameObject* root = nullptr;
    Canvas* canvas = nullptr;
    Image* image = nullptr;
    Button* button = nullptr;
    CrossPromoBanner* banner = nullptr;

    explicit BannerKit(const std::string& name = "Promo") {
        ServiceSettings s;
        s.promoStoreLink = "market://details?id={0}";
        ServiceSettings::Set(s);
        server.Route("/good.png", {200, Png(64, 32, 240, 150, 50), "image/png"});
        server.Route("/other.png", {200, Png(48, 24, 30, 90, 200), "image/png"});
        root = ui.Rect(name, {1500, 200}, {560, 280});
        canvas = root->AddComponent<Canvas>();
        canvas->setEnabled(false);
        image = root->AddComponent<Image>();
        button = root->AddComponent<Button>();
        banner = root->AddComponent<CrossPromoBanner>();
        banner->uiBannerImg = image;
        banner->bannerServerURL = server.Url("/{0}/{1}/games.txt");
        // Kept short so that the stalled and endless replies end within the waits in Settle.
        banner->timeout = 0.5f;
        // Captures the pointer by value. Button and banner sit on the same object, so they go
        // together.
        button->onClick.AddListener([b = banner] { b->BtnBanner(); });
    }
    // The settings are shared by the whole run, so the ones set in the constructor are replaced by
    // the loaded ones.
    ~BannerKit() { ServiceSettings::Reload(); }

    // Runs frames until the display routine has asked for `lastPath` and every download has ended.
    void Settle(const std::string& lastPath = kListPath) {
        // The request has to be seen first: the pending count is also zero before anything was
        // asked. The last frames let the routine act on the final answer. A failed assertion here
        // leaves this helper, not the calling test.
        ASSERT_TRUE(w.StepUntil([&] { return server.Requests(lastPath) > 0; })) << lastPath << " never asked for";
        ASSERT_TRUE(w.StepUntil([] { return Http::pendingCount() == 0; }));
        w.Step(3);
    }
    void ExpectHidden() {
        EXPECT_FALSE(canvas->enabled());
        EXPECT_FALSE(banner->isShowing());
        // A refused picture must leave no trace either: no sprite, no store address and no
        // download still open, besides the canvas being off.
        EXPECT_EQ(image->sprite, nullptr);
        EXPECT_EQ(banner->bannerAppURL, "");
        EXPECT_EQ(Http::pendingCount(), 0);
    }
};

class CrossPromo : public ::testing::Test {
protected:
    // The flag is static and outlives the banner; left set by an earlier test, it would keep a
    // once-only banner from asking for its list.
    void SetUp() override { CrossPromoData::isCrossShowed = false; }
};

}  // namespace

TEST_F(CrossPromo, AGoodListAndPictureShowTheBannerWithThatPicture) {
    BannerKit k;
    // Three games with mixed line ends and separators: this game's own package, one with all three
    // fields, and one with a comma and no third field.
    k.server.Route(kListPath, {200,
                               k.server.Url("/mine.png") + ";org.taigahaul.game;111\r\n" +
                                   k.server.Url("/good.png") + ";com.maker.sawmill;222\r\n\r\n" +
                                   k.server.Url("/other.png") + ",com.maker.ferry\n"});
    k.Settle();
    // Settle waited just for the list, and the pending count may touch zero between the list and
    // the picture, so the showing is awaited on its own.
    ASSERT_TRUE(k.w.StepUntil([&] { return k.banner->isShowing(); }));
    ASSERT_EQ(k.banner->tempBase.size(), 2u);  // this game dropped
    EXPECT_EQ(k.banner->tempBase[1].iosId, "");
    EXPECT_EQ(k.server.Requests("/mine.png"), 0);
    ASSERT_NE(k.image->sprite, nullptr);
    const Sprite& s = *k.image->sprite;
    // Either remaining game may be drawn, so the test reads which one from the store address and
    // holds the picture to it.
    bool sawmill = k.banner->bannerAppURL == "market://details?id=com.maker.sawmill";
    EXPECT_TRUE(sawmill || k.banner->bannerAppURL == "market://details?id=com.maker.ferry") << k.banner->bannerAppURL;
    // The picture shown is the one of the game drawn.
    EXPECT_EQ(s.width, sawmill ? 64 : 48);
    EXPECT_EQ(s.height, sawmill ? 32 : 24);
    ASSERT_FALSE(s.pixels().empty());
    // The first bytes are the first pixel's red, green and blue: 240 and 50 at places 0 and 2 for
    // the sawmill picture, 30 and 200 for the ferry one.
    EXPECT_EQ(s.pixels()[0], sawmill ? 240 : 30);
    EXPECT_EQ(s.pixels()[2], sawmill ? 50 : 200);

    // A tap opens the store page and hides the banner.
    std::string link = k.banner->bannerAppURL;
    k.button->Press();
    EXPECT_EQ(Application::lastOpenedURL(), link);
    EXPECT_TRUE(TestWorld::LogContains("OPEN " + link));
    EXPECT_FALSE(k.banner->isShowing());
}

TEST_F(CrossPromo, EveryBadAnswerLeavesTheBannerHidden) {
    struct Case {
        const char* name;
        HttpTestServer::Reply list;  // at kListPath; "@" in a body stands for the server's address
        // Empty when the run should end at the list, without a picture request.
        std::string picture;         // the path the list points at, asked for last
        HttpTestServer::Reply reply;
    } cases[] = {
        {"an empty list", {200, ""}, "", {}},
        {"no list (404)", {404, "gone"}, "", {}},
        {"a list naming only this game", {200, "@/good.png;org.taigahaul.game\n"}, "", {}},
        {"lines without a package", {200, "@/good.png\n;\n@/good.png;\n"}, "", {}},
        {"a list server that stalls", {.stall = true}, "", {}},
        {"a list that never ends", {.endless = true}, "", {}},
        {"a list redirected to a file", {302, "", "text/plain", "file:///etc/passwd"}, "", {}},
        {"a picture that is not one", {200, "@/pic;com.maker.sawmill"}, "/pic", {200, "<html>not found</html>"}},
        {"a 20000 x 20000 picture",
         {200, "@/pic;com.maker.sawmill"},
         "/pic",
         {200, PngHeaderClaiming(20000, 20000), "image/png"}},
        {"a picture that never ends", {200, "@/pic;com.maker.sawmill"}, "/pic", {.endless = true}},
        {"a picture that stalls", {200, "@/pic;com.maker.sawmill"}, "/pic", {.stall = true}},
        {"a missing picture", {200, "@/pic;com.maker.sawmill"}, "/pic", {404, "no"}},
        {"a picture redirected to a file",
         {200, "@/pic;com.maker.sawmill"},
         "/pic",
         {302, "", "text/plain", "file:///etc/hostname"}},
        {"a picture at a file address", {200, "file:///etc/hostname;com.maker.sawmill"}, "", {}},
    };
    // Taken by plain reference because the list body is rewritten in place.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a run of its own: a set flag would keep the next banner silent, and Settle
        // would then fail on a list that was not asked for.
        CrossPromoData::isCrossShowed = false;
        BannerKit k;
        // Swaps each "@" for the server's address, so "@/pic" points at /pic on this kit's server.
        // The address differs from kit to kit, so this can't be done in the table. The loop ends
        // because the address holds no "@" itself.
        for (size_t at; (at = c.list.body.find('@')) != std::string::npos;) c.list.body.replace(at, 1, k.server.Url(""));
        k.server.Route(kListPath, c.list);
        if (!c.picture.empty()) k.server.Route(c.picture, c.reply);
        // Where a picture is named, waiting for its path also proves that the list was accepted
        // and that the picture, not the list, is what failed.
        k.Settle(c.picture.empty() ? kListPath : c.picture);
        k.ExpectHidden();
    }
}

TEST_F(CrossPromo, OnceShowGivesOneDisplayPerRun) {
    {
        // The inner block ends this kit's world and server before the later one starts; the static
        // flag is what carries over between them.
        BannerKit first;
        first.server.Route(kListPath, {200, first.server.Url("/good.png") + ";com.maker.sawmill\n"});
        // A second banner in the same scene, started after the first: it never asks.
        GameObject* again = first.ui.Rect("Promo2", {300, 200}, {560, 280});
        again->AddComponent<Canvas>()->setEnabled(false);
        auto* second = again->AddComponent<CrossPromoBanner>();
        // A path of its own lets the server tell the two banners apart: "/second/{1}" would be
        // asked for as "/second/android".
        second->bannerServerURL = first.server.Url("/second/{1}");
        first.Settle("/good.png");
        EXPECT_TRUE(first.banner->isShowing());
        EXPECT_EQ(first.server.Requests("/second/android"), 0);
        EXPECT_FALSE(second->isShowing());
    }
    // The menu loaded again later in the run: no second display.
    BannerKit later;
    later.server.Route(kListPath, {200, later.server.Url("/good.png") + ";com.maker.sawmill\n"});
    // Settle can't be used here, as it waits for a request that must not come; a fixed run of
    // frames gives the banner its chance to ask.
    later.w.Step(60);
    EXPECT_EQ(later.server.Requests(kListPath), 0);
    EXPECT_FALSE(later.banner->isShowing());
    EXPECT_EQ(later.banner->delay, -1);
    // A banner not limited to once shows again, and Show() on a waiting one works.
    later.banner->onceShow = false;
    // The static flag isn't reset before this, so it holds back just the banners whose onceShow is
    // set.
    later.banner->Show();
    later.Settle("/good.png");
    EXPECT_TRUE(later.banner->isShowing());
}

TEST_F(CrossPromo, DestroyingTheBannerMidDownloadCancelsIt) {
    BannerKit k;
    k.server.Route(kListPath, {.stall = true});
    // Far longer than the wait below, so the download can end in time just by being cancelled, not
    // by timing out.
    k.banner->timeout = 60;
    ASSERT_TRUE(k.w.StepUntil([&] { return k.server.Requests(kListPath) > 0; }));
    Destroy(k.root);
    EXPECT_TRUE(k.w.StepUntil([] { return Http::pendingCount() == 0; }, 3));
}

TEST(CrossPromoList, ParsesLinesAndFieldsAsTheServerWritesThem) {
    // In the byte-order mark case the literal is split in two because a hex escape takes in all
    // hex digits that follow it: written in one piece, the "a" of "a.png" would become part of
    // \xBF.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> games;  // img, bundle, iosId
    } cases[] = {
        {"line feeds", "a.png;com.a;1\nb.png;com.b;2\n", {{"a.png", "com.a", "1"}, {"b.png", "com.b", "2"}}},
        {"carriage returns and blank lines",
         "a.png;com.a\r\n\r\n\rb.png;com.b\r",
         {{"a.png", "com.a", ""}, {"b.png", "com.b", ""}}},
        {"commas parse as semicolons", "a.png,com.a,1", {{"a.png", "com.a", "1"}}},
        {"mixed separators", "a.png;com.a,1", {{"a.png", "com.a", "1"}}},
        {"a fourth field is ignored", "a.png;com.a;1;extra", {{"a.png", "com.a", "1"}}},
        {"spaces around fields", "  a.png ; com.a\t", {{"a.png", "com.a", ""}}},
        {"a byte-order mark", "\xEF\xBB\xBF" "a.png;com.a", {{"a.png", "com.a", ""}}},
        {"one field", "a.png\n", {}},
        {"empty fields", ";com.a\na.png;\n;;\n", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CrossGame> got = ParseCrossPromoList(c.text);
        // Must stop the test on a mismatch, because the loop below indexes the expected games by
        // the parsed count.
        ASSERT_EQ(got.size(), c.games.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].img, c.games[i][0]);
            EXPECT_EQ(got[i].bundle, c.games[i][1]);
            EXPECT_EQ(got[i].iosId, c.games[i][2]);
        }
    }
}

// The fuzzer's corpus, run in every build: a file named ok-N-... parses to N
// entries; any file parses to entries that hold no separator and no line break.
TEST(CrossPromoList, CorpusFilesParse) {
    const auto dir = std::filesystem::path(TH_SOURCE_DIR) / "fuzz" / "corpus" / "crosspromo";
    // Stops here with the path, since the directory iterator would throw on a missing folder.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // Binary, so that carriage returns and odd bytes reach the parser as they are stored.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<CrossGame> games = ParseCrossPromoList(text);
        if (name.starts_with("ok-")) {
            // Takes the digits between "ok-" and the next dash: in "ok-12-crlf" the dash is at 5,
            // so substr(3, 2) gives "12". The comparison is on text, so "ok-02-" would not match
            // two games.
            EXPECT_EQ(std::to_string(games.size()), name.substr(3, name.find('-', 3) - 3));
        }
        // iosId may be empty, as the third field is optional, so it is checked just for stray
        // separators.
        for (const CrossGame& g : games) {
            EXPECT_FALSE(g.img.empty());
            EXPECT_FALSE(g.bundle.empty());
            for (const std::string* f : {&g.img, &g.bundle, &g.iosId})
                EXPECT_EQ(f->find_first_of(";,\r\n"), std::string::npos) << *f;
        }
    }
    // An empty folder would pass the loop without testing anything.
    EXPECT_GE(files, 5);
}
