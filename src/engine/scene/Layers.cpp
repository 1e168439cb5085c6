/*
 * Turns layer names into indices and bit masks and back, over one table of 32 names that is filled
 * on first use and not changed afterwards. Reading a mask goes through the same name lookup as
 * game code, so both agree on what a name means. A mask is written back as a number, whatever form
 * it was read from.
 */
#include "engine/scene/Layers.hpp"

#include <array>
#include <mutex>

namespace th {

namespace {
const std::array<std::string, 32>& layerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        std::string text;
        if (Assets::ReadText("project.json", text)) {
            Value v = Value::Parse(text);
            if (const Value* layers = v.find("layers"); layers && layers->isObject())
                for (auto& m : layers->members()) {
                    int i = std::atoi(m.key.c_str());
                    // Names from the project file replace the built-in ones above; indices outside
                    // 0..31 and non-string values are passed over.
                    if (i >= 0 && i < 32 && m.value.isString()) n[i] = m.value.asString();
                }
        }
        return n;
    }();
    return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    auto& n = layerNames();
    // Slots without a name are skipped, so an empty name gives -1 and not a free layer.
    for (int i = 0; i < 32; ++i)
        if (!n[i].empty() && n[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) { return layer >= 0 && layer < 32 ? layerNames()[layer] : ""; }

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int m = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        // Unknown names add no bit. With the built-in names, "Water" and "UI" give 16 | 32 = 48.
        if (l >= 0) m |= 1 << l;
    }
    return m;
}

std::string TypeOpsFor<LayerMask>::name() { return "LayerMask"; }

void TypeOpsFor<LayerMask>::read(void* f, const Value& v, ReadContext&) {
    auto* m = static_cast<LayerMask*>(f);
    auto one = [](const Value& e) {
        if (!e.isString()) detail::badValue("a layer name", e);
        int l = LayerMask::NameToLayer(e.asString());
        if (l < 0) throw ReadError("unknown layer \"" + e.asString() + "\"");
        return 1 << l;
    };
    if (v.isNumber()) {
        // The step through int64_t lets a mask written as 4294967295 become -1 (all 32 bits set),
        // which is too large for a direct cast to int.
        m->value = static_cast<int>(static_cast<int64_t>(v.asNumber()));
    } else if (v.isString()) {
        m->value = one(v);
    } else if (v.isArray()) {
        m->value = 0;
        for (auto& e : v.items()) m->value |= one(e);
    } else {
        detail::badValue("a layer mask (number, name or list of names)", v);
    }
}

Value TypeOpsFor<LayerMask>::write(const void* f, WriteContext&) { return Value(static_cast<const LayerMask*>(f)->value); }

}  // namespace th
