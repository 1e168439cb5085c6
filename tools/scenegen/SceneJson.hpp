#pragma once
// The pieces the game scene's generators build objects from.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace th::scenegen {

using OrderedJson = nlohmann::ordered_json;

// Numbers rounded to centimetres (and degrees to hundredths) so the file is
// stable and readable.
inline double r2(double v) { return std::round(v * 100.0) / 100.0; }
inline OrderedJson vec(double x, double y, double z) { return OrderedJson::array({r2(x), r2(y), r2(z)}); }
inline OrderedJson vec(const OrderedJson& a) { return vec(a[0].get<double>(), a[1].get<double>(), a[2].get<double>()); }

inline OrderedJson object(const std::string& name) {
    OrderedJson o = OrderedJson::object();
    o["name"] = name;
    return o;
}
inline OrderedJson& children(OrderedJson& o) {
    if (!o.contains("children")) o["children"] = OrderedJson::array();
    return o["children"];
}
inline OrderedJson& components(OrderedJson& o) {
    if (!o.contains("components")) o["components"] = OrderedJson::array();
    return o["components"];
}
inline OrderedJson component(const std::string& type) {
    OrderedJson c = OrderedJson::object();
    c["component"] = type;
    return c;
}

}  // namespace th::scenegen
