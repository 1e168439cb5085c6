/*
 * Keeps one set of service addresses in a static slot, filled from the JSON file on the first
 * Get() and held until Set() replaces it or Reload() empties it. A group or key that cannot be
 * read leaves its own field empty and does not stop the rest of the load. FormatAddress works
 * apart from the slot and fills the numbered placeholders of a pattern it is given.
 */
#include "services/ServiceSettings.hpp"

#include <optional>

#include "engine/app/Http.hpp"
#include "engine/base/Log.hpp"
#include "engine/scene/Asset.hpp"
#include "engine/scene/Value.hpp"

namespace th {

namespace {
std::string text(const Value& v, const char* group, const char* key) {
    const Value* g = v.find(group);
    const Value* k = g && g->isObject() ? g->find(key) : nullptr;
    return k && k->isString() ? k->asString() : std::string();
}

ServiceSettings fromFile() {
    ServiceSettings s;
    std::string raw, error;
    if (!Assets::ReadText("config/services.json", raw)) {
        Debug::LogWarning("config/services.json is missing: no promotion, share or privacy links");
        return s;
    }
    Value v = Value::Parse(raw, &error);
    // text() searches the root without checking its type, so anything but an object has to be
    // turned away here.
    if (!v.isObject()) {
        Debug::LogWarning("config/services.json: " + error);
        return s;
    }
    s.promoListAddress = text(v, "crossPromo", "listAddress");
    s.promoStoreLink = text(v, "crossPromo", "storeLink");
    s.androidStorePage = text(v, "storePages", "android");
    s.iosStorePage = text(v, "storePages", "ios");
    s.facebookShare = text(v, "share", "facebook");
    s.vkShare = text(v, "share", "vk");
    if (const Value* p = v.find("privacy"); p && p->isObject())
        for (const auto& m : p->members())
            if (m.value.isString()) s.privacy[m.key] = m.value.asString();
    return s;
}

std::optional<ServiceSettings>& slot() {
    static std::optional<ServiceSettings> s;
    return s;
}
}  // namespace

// The reference points into the slot, so it must not be kept across a Reload(), which destroys the
// object behind it.
const ServiceSettings& ServiceSettings::Get() {
    if (!slot()) slot() = fromFile();
    return *slot();
}
void ServiceSettings::Set(ServiceSettings s) { slot() = std::move(s); }
void ServiceSettings::Reload() { slot().reset(); }

std::string FormatAddress(const std::string& pattern, const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            size_t close = pattern.find('}', i);
            // Admits one or two digits: in "{12}" the closing brace is 3 characters on. The limit
            // also keeps stoul within range.
            if (close != std::string::npos && close > i + 1 && close - i <= 3) {
                std::string digits = pattern.substr(i + 1, close - i - 1);
                if (digits.find_first_not_of("0123456789") == std::string::npos) {
                    size_t n = std::stoul(digits);
                    if (n < args.size()) {
                        out += UrlEncode(args[n]);
                        i = close;
                        continue;
                    }
                }
            }
        }
        // A placeholder without a matching argument stays as written: with one argument, "{1}" is
        // copied through.
        out += pattern[i];
    }
    return out;
}

}  // namespace th
