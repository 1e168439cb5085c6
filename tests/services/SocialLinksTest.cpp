// The share and privacy buttons: the addresses they open, with what goes into
// them encoded, and only through Application::OpenURL.
#include <gtest/gtest.h>

#include "engine/ui/UI.hpp"
#include "services/ServiceSettings.hpp"
#include "services/SocialButtons.hpp"
#include "support/TestWorld.hpp"
#include "support/UIKit.hpp"

using namespace th;
using th::test::TestWorld;
using th::test::UIKit;

namespace {

// The store page from TestSettings with the identifier org.taigahaul.game appended,
// percent-encoded as a single query value: ':' is %3A, '/' is %2F, '?' is %3F and '=' is %3D,
// while dots stay as they are.
const std::string kStorePage = "https%3A%2F%2Fstore.test%2Fstore%2Fapps%2Fdetails%3Fid%3Dorg.taigahaul.game";

// The share addresses are fixed; the privacy rows are keyed by account. The row "org.tai" is
// shorter than the ten characters of an account, so it is there to be passed over, never matched.
ServiceSettings TestSettings(bool knowsThisAccount = true) {
    ServiceSettings s;
    s.androidStorePage = "https://store.test/store/apps/details?id=";
    s.facebookShare = "https://m.facebook.test/sharer.php";
    s.vkShare = "https://vk.test/share.php";
    s.privacy["com.other."] = "https://privacy.test/other";
    s.privacy["com.other2"] = "https://privacy.test/other";
    s.privacy["org.tai"] = "https://privacy.test/short";
    // "org.taigah" is the first ten characters of org.taigahaul.game, so leaving this row out
    // makes the game's own account unknown.
    if (knowsThisAccount) s.privacy["org.taigah"] = "https://privacy.test/taiga-haul";
    return s;
}

// Owns a world with one SocialButtons and its three buttons. `ui` keeps a reference to `w`, so `w`
// has to stay declared before it.
class SocialKit {
public:
    TestWorld w;
    UIKit ui{w};
    Button* facebook;
    Button* vk;
    Button* privacy;
    SocialButtons* social;

    explicit SocialKit(ServiceSettings settings, const std::string& title = "", const std::string& description = "") {
        // The settings go in before the component exists, so its first frame already finds the
        // test's table.
        ServiceSettings::Set(std::move(settings));
        facebook = ui.Rect("Facebook", {100, 100}, {96, 96})->AddComponent<Button>();
        vk = ui.Rect("VK", {220, 100}, {96, 96})->AddComponent<Button>();
        privacy = ui.Rect("Privacy", {400, 100}, {200, 60})->AddComponent<Button>();
        social = w.Add<SocialButtons>("Social");
        social->facebookButton = facebook;
        social->vkButton = vk;
        social->privacyButton = privacy;
        social->title = title;
        social->description = description;
        // The component gets its first frame only after its buttons and texts are assigned. Tests
        // rely on this frame having run: they check the bundle and the account warning right after
        // construction.
        w.Step();
    }
    ~SocialKit() { ServiceSettings::Reload(); }

    // What pressing `b` opened ("" for nothing).
    static std::string Opens(Button* b) {
        // Only the last opened address is kept, so a press is detected by a change. Pressing a
        // button whose address equals the last opened one also gives "", so consecutive presses
        // must expect different addresses.
        std::string before = Application::lastOpenedURL();
        b->Press();
        std::string after = Application::lastOpenedURL();
        return after == before ? std::string() : after;
    }
};

}  // namespace

TEST(SocialButtons, ShareAddressesCarryTheStorePageAndTheTextsEncoded) {
    struct Case {
        const char* name;
        std::string title, description, vk;
    } cases[] = {
        {"no texts", "", "", "https://vk.test/share.php?url=" + kStorePage},
        {"a title with spaces, & and non-ASCII letters", "Taiga Haul & Friends: Тайга", "",
         "https://vk.test/share.php?url=" + kStorePage +
             "&title=Taiga%20Haul%20%26%20Friends%3A%20%D0%A2%D0%B0%D0%B9%D0%B3%D0%B0"},
        {"a description and no title", "", "Logs, roads & mud",
         "https://vk.test/share.php?url=" + kStorePage + "&description=Logs%2C%20roads%20%26%20mud"},
        {"both", "Taiga Haul", "Über=50%",
         "https://vk.test/share.php?url=" + kStorePage + "&title=Taiga%20Haul&description=%C3%9Cber%3D50%25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocialKit k(TestSettings(), c.title, c.description);
        EXPECT_EQ(k.social->bundle, Application::identifier());
        // The address is checked twice, once as built and once as opened by the press, which also
        // proves that the button is wired to it.
        EXPECT_EQ(k.social->GetVkURL(), c.vk);
        EXPECT_EQ(SocialKit::Opens(k.vk), c.vk);
        // The title and description never reach this address, so it is the same in each case.
        const std::string facebook = "https://m.facebook.test/sharer.php?u=" + kStorePage;
        EXPECT_EQ(k.social->GetFacebookURL(), facebook);
        EXPECT_EQ(SocialKit::Opens(k.facebook), facebook);
    }
}

TEST(SocialButtons, PrivacyPageComesFromTheAccountOfTheIdentifier) {
    SocialKit k(TestSettings());
    EXPECT_EQ(SocialKit::Opens(k.privacy), "https://privacy.test/taiga-haul");
    EXPECT_EQ(TestWorld::LogCount("Unknown account"), 0);
    // Accounts are the first ten characters, matched exactly.
    k.social->bundle = "com.other.game";
    // Cut to ten characters this is "com.other.", with the dot; the next bundle gives
    // "com.other2", a separate row.
    EXPECT_EQ(k.social->GetPrivacyURL(), "https://privacy.test/other");
    k.social->bundle = "com.other2.game";
    EXPECT_EQ(k.social->GetPrivacyURL(), "https://privacy.test/other");
    k.social->bundle = "COM.OTHER.game";
    EXPECT_EQ(k.social->GetPrivacyURL(), "");
    k.social->bundle = "org.tai";  // shorter than an account key: not found, even with a row of that name
    EXPECT_EQ(k.social->GetPrivacyURL(), "");
}

TEST(SocialButtons, AnUnknownAccountWarnsOnceAndThePrivacyButtonOpensNothing) {
    SocialKit k(TestSettings(false));
    // The capture is emptied when the kit's world is built, so this counts only what its first
    // frame logged.
    EXPECT_EQ(TestWorld::LogCount("SocialButtons: Unknown account"), 1);
    EXPECT_EQ(SocialKit::Opens(k.privacy), "");
    EXPECT_EQ(SocialKit::Opens(k.vk), "https://vk.test/share.php?url=" + kStorePage);
}

TEST(SocialButtons, OpenUrlOpensItsLink) {
    TestWorld w;
    auto* open = w.Add<OpenUrl>("Link");
    open->link = "https://example.test/news?from=menu";
    open->OpenLink();
    EXPECT_EQ(Application::lastOpenedURL(), "https://example.test/news?from=menu");
    open->link = "file:///etc/passwd";
    open->OpenLink();
    // Still the earlier address: the file: link was refused and did not replace it.
    EXPECT_EQ(Application::lastOpenedURL(), "https://example.test/news?from=menu");
}
