/*
 * Reads the named JSON settings file into a RateUsData, where a missing file or an unusable value
 * ends in empty strings instead of an error.
 */
#include "services/RateUsData.hpp"

#include "engine/base/Log.hpp"
#include "engine/scene/Asset.hpp"
#include "engine/scene/Value.hpp"

namespace th {

RateUsData RateUsData::Load(const std::string& name) {
    RateUsData d;
    std::string raw;
    if (!Assets::ReadText("config/" + name + ".json", raw)) {
        Debug::LogWarning("config/" + name + ".json is missing");
        return d;
    }
    Value v = Value::Parse(raw);
    auto get = [&](const char* key) {
        // A root that is not an object, an absent key and a value of another type are all treated
        // alike.
        const Value* k = v.isObject() ? v.find(key) : nullptr;
        return k && k->isString() ? k->asString() : std::string();
    };
    d.iD_iOS = get("iD_iOS");
    d.Bundle_ID_Android = get("Bundle_ID_Android");
    d.E_Mail = get("E_Mail");
    return d;
}

}  // namespace th
