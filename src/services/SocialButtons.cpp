/*
 * Builds the privacy and share addresses from the settings and the application identifier, and
 * ties each to its button as a click action. Start has to store the identifier first, because the
 * address builders read it.
 */
#include "services/SocialButtons.hpp"

#include "engine/app/Http.hpp"
#include "services/ServiceSettings.hpp"

namespace th {

TH_REGISTER(SocialButtons)
TH_REGISTER(OpenUrl)

Ref<SocialButtons> SocialButtons::instance;

void SocialButtons::Start() {
    bundle = Application::identifier();
    active = true;
    SetUpButton(privacyButton.get(), GetPrivacyURL());
    SetUpButton(facebookButton.get(), GetFacebookURL());
    SetUpButton(vkButton.get(), GetVkURL());
}

std::string SocialButtons::StorePageURL() const {
    return ServiceSettings::Get().androidStorePage + UrlEncode(bundle);
}

std::string SocialButtons::GetPrivacyURL() const {
    const auto& table = ServiceSettings::Get().privacy;
    // An identifier shorter than 10 characters has no full account key and counts as unknown.
    auto it = bundle.size() >= 10 ? table.find(bundle.substr(0, 10)) : table.end();
    if (it == table.end()) {
        Debug::LogWarning("SocialButtons: Unknown account");
        return {};
    }
    return it->second;
}

std::string SocialButtons::GetFacebookURL() const {
    // The whole page address is encoded again, so that its own "?" and "&" do not split the share
    // query.
    return ServiceSettings::Get().facebookShare + "?u=" + UrlEncode(StorePageURL());
}

std::string SocialButtons::GetVkURL() const {
    std::string url = ServiceSettings::Get().vkShare + "?url=" + UrlEncode(StorePageURL());
    if (!title.empty()) url += "&title=" + UrlEncode(title);
    if (!description.empty()) url += "&description=" + UrlEncode(description);
    return url;
}

void SocialButtons::SetUpButton(Button* button, const std::string& url) {
    if (!button) return;
    // Captured by copy, because the strings Start passes in are temporaries, gone before a click.
    button->onClick.AddListener([url] {
        if (!url.empty()) Application::OpenURL(url);
    });
}

void OpenUrl::OpenLink() {
    if (!link.empty()) Application::OpenURL(link);
}

}  // namespace th
