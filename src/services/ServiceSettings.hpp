#pragma once
#include <map>
#include <string>
#include <vector>

namespace th {

// Deployment data of the outside services, from assets/config/services.json:
// the promotion server, the store pages, the sharing pages and the privacy
// table. Never written into code; the shipped file holds placeholders.
struct ServiceSettings {
    std::string promoListAddress;  // {0} the maker segment, {1} the platform
    std::string promoStoreLink;    // {0} the promoted game's package identifier
    std::string androidStorePage;  // a package identifier is appended
    std::string iosStorePage;      // the other store's identifier is appended
    std::string facebookShare;     // the sharing page, without its query
    std::string vkShare;
    // Account key (the first 10 characters of an application identifier) to
    // the address of its privacy-policy page.
    std::map<std::string, std::string> privacy;

    // Read once; a missing or broken file leaves every address empty (nothing opens).
    static const ServiceSettings& Get();
    // Replaces what Get() returns (tests); Reload() goes back to the file.
    static void Set(ServiceSettings s);
    static void Reload();
};

// `pattern` with each "{i}" replaced by UrlEncode(args[i]).
std::string FormatAddress(const std::string& pattern, const std::vector<std::string>& args);

}  // namespace th
