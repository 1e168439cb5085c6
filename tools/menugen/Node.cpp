/*
 * Builds scene JSON as a tree of Value objects and turns it into text. The chained Node setters
 * write into the node's one Value and return the node, while components and children collect in
 * arrays made on first use. Child moves a node's Value into its parent, so a tree is filled from
 * the leaves up. Write then walks the result and decides, object by object, whether it stays on
 * one line.
 */
#include "Node.hpp"

#include <cstdlib>
#include "engine/base/Format.hpp"

namespace th::menugen {

Value Num(float f) {
    if (f == static_cast<float>(static_cast<int>(f))) return Value(static_cast<int>(f));
    // Widening the float directly would carry its rounding error into the double, so the short
    // text is parsed again: 0.35f becomes "0.35", then the double nearest 0.35.
    return Value(std::strtod(FormatFloat(f).c_str(), nullptr));
}
Value Vec(float x, float y) { return List({Num(x), Num(y)}); }
Value Vec(float x, float y, float z) { return List({Num(x), Num(y), Num(z)}); }

Value List(std::initializer_list<Value> items) {
    Value a = Value::array();
    for (const Value& i : items) a.push_back(i);
    return a;
}

Value Comp(const char* type, Fields fields) {
    Value c = Value::object();
    c["component"] = type;
    for (auto& [k, v] : fields) c[k] = v;
    return c;
}

Value Call(const std::string& target, const std::string& method, Value arg) {
    Value c = Value::object();
    c["target"] = target;
    c["method"] = method;
    // A null argument leaves the key out altogether instead of storing a null.
    if (!arg.isNull()) c["arg"] = std::move(arg);
    return c;
}

Node::Node(const std::string& name) : v_(Value::object()) { v_["name"] = name; }

Node Node::Prefab(const std::string& prefab, const std::string& name) {
    Node n(name);
    // The constructor has already stored the name, so start again with an empty object to insert
    // "prefab" ahead of it.
    n.v_ = Value::object();
    n.v_["prefab"] = prefab;
    n.v_["name"] = name;
    return n;
}

Node& Node::Id(const std::string& id) {
    v_["id"] = id;
    return *this;
}
Node& Node::Layer(const std::string& layer) {
    v_["layer"] = layer;
    return *this;
}
Node& Node::Tag(const std::string& tag) {
    v_["tag"] = tag;
    return *this;
}
Node& Node::Active(bool on) {
    v_["active"] = on;
    return *this;
}
Node& Node::Position(float x, float y, float z) {
    v_["position"] = Vec(x, y, z);
    return *this;
}
Node& Node::Rotation(float x, float y, float z) {
    v_["rotation"] = Vec(x, y, z);
    return *this;
}
Node& Node::Scale(float x, float y, float z) {
    v_["scale"] = Vec(x, y, z);
    return *this;
}

Value& Node::Components() {
    Value& c = v_["components"];
    if (!c.isArray()) c = Value::array();
    return c;
}

Node& Node::Add(Value component) {
    Components().push_back(std::move(component));
    return *this;
}

// The child's Value is moved in, so finish the child first: later calls on the caller's node don't
// reach the parent.
Node& Node::Child(Node child) {
    Value& c = v_["children"];
    if (!c.isArray()) c = Value::array();
    c.push_back(std::move(child.v_));
    return *this;
}

Node& Node::Set(const std::string& path, const std::string& field, Value value) {
    Value& sets = v_["set"];
    if (!sets.isObject()) sets = Value::object();
    // Fields for the same path gather in one object, and setting a field again replaces its
    // earlier value.
    sets[path][field] = std::move(value);
    return *this;
}

Node& Node::At(float ax, float ay, float x, float y, float w, float h, float px, float py) {
    return Add(Comp("RectTransform", {{"anchorMin", Vec(ax, ay)},
                                      {"anchorMax", Vec(ax, ay)},
                                      {"anchoredPosition", Vec(x, y)},
                                      {"sizeDelta", Vec(w, h)},
                                      {"pivot", Vec(px, py)}}));
}

// With anchors on the parent's corners, the size is relative to the parent. Margins l = 10 and r =
// 30 give x = -10 and width -40: in a parent 100 wide, that is 60 wide around 40, from 10 to 70,
// given a centred pivot.
Node& Node::Fill(float l, float b, float r, float t) {
    return Add(Comp("RectTransform", {{"anchorMin", Vec(0, 0)},
                                      {"anchorMax", Vec(1, 1)},
                                      {"anchoredPosition", Vec((l - r) / 2, (b - t) / 2)},
                                      {"sizeDelta", Vec(-(l + r), -(b + t))}}));
}

Node& Node::SetAt(float ax, float ay, float x, float y, float w, float h) {
    Set("", "RectTransform.anchorMin", Vec(ax, ay));
    Set("", "RectTransform.anchorMax", Vec(ax, ay));
    Set("", "RectTransform.anchoredPosition", Vec(x, y));
    return Set("", "RectTransform.sizeDelta", Vec(w, h));
}

namespace {
// An empty array, or one with a single non-object in it, counts as a leaf and stays inline.
bool holdsObjects(const Value& v) {
    if (!v.isArray() || v.items().empty()) return false;
    for (const Value& i : v.items())
        if (!i.isObject()) return false;
    return true;
}

void write(const Value& v, int indent, std::string& out) {
    if (!v.isObject()) {
        out += v.Dump();
        return;
    }
    // An object holding objects (a scene object, a component with a click
    // list) breaks its members onto lines; leaves stay on one line.
    bool tall = false;
    for (const auto& m : v.members())
        if (holdsObjects(m.value) || (m.value.isObject() && m.key == "set")) tall = true;
    if (!tall) {
        out += v.Dump();
        return;
    }
    // Members line up one column past the opening brace, and list items two. The separator goes
    // before each member but the first, so no comma trails.
    std::string pad(indent + 1, ' ');
    out += "{";
    bool first = true;
    for (const auto& m : v.members()) {
        out += first ? "" : ",\n" + pad;
        first = false;
        // Dumping the key as a Value gives it JSON quotes and escapes.
        out += Value(m.key).Dump() + ": ";
        if (holdsObjects(m.value)) {
            out += "[";
            for (size_t i = 0; i < m.value.items().size(); ++i) {
                if (i) out += ",\n" + std::string(indent + 2, ' ');
                write(m.value.items()[i], indent + 2, out);
            }
            out += "]";
        } else {
            write(m.value, indent + 1, out);
        }
    }
    out += "}";
}
}  // namespace

std::string Write(const Value& v) {
    std::string out;
    write(v, 0, out);
    return out + "\n";
}

}  // namespace th::menugen
