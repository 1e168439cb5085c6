#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

// Menu buttons that leave the game: share it on Facebook or VK, or open the
// publisher's privacy policy. Every address is built once at start from the
// deployment settings, with what goes into it URL-encoded, and opened only
// through Application::OpenURL.
class SocialButtons : public MonoBehaviour {
    TH_COMPONENT(SocialButtons, MonoBehaviour)
    std::string ios_identifier;  // not read
    std::string title;           // optional VK share title
    std::string description;     // optional VK share description
    Ref<Button> facebookButton;
    Ref<Button> vkButton;
    Ref<Button> privacyButton;
    static Ref<SocialButtons> instance;  // not set or read
    // Run time.
    bool active = true;  // not read
    std::string bundle;  // this application's identifier, taken at start
    std::string privacyButtonURL;  // not used

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("ios_identifier", ios_identifier);
        v.field("title", title);
        v.field("description", description);
        v.field("facebookButton", facebookButton);
        v.field("vkButton", vkButton);
        v.field("privacyButton", privacyButton);
        v.field("active", active);
        v.field("bundle", bundle);
        v.field("privacyButtonURL", privacyButtonURL);
    }

    void Start() override;

    // This game's page in the Android store.
    std::string StorePageURL() const;
    // The privacy page of the account (the first 10 characters of `bundle`),
    // or "" with a warning when the privacy table does not know it.
    std::string GetPrivacyURL() const;
    std::string GetFacebookURL() const;
    std::string GetVkURL() const;
    // Adds a click action that opens `url` (nothing for an empty one).
    static void SetUpButton(Button* button, const std::string& url);
};

// A button's fixed link.
class OpenUrl : public MonoBehaviour {
    TH_COMPONENT(OpenUrl, MonoBehaviour)
    std::string link;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("link", link);
        v.method("OpenLink", &OpenUrl::OpenLink);
    }
    void OpenLink();
};

}  // namespace th
