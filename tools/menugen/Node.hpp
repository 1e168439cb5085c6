#pragma once
// Small builders for scene files: objects with transforms, rect layout,
// components and children, written as readable JSON.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Value.hpp"

namespace th::menugen {

using Fields = std::initializer_list<std::pair<const char*, Value>>;

// A float as the file shows it: its shortest form ("0.35", not 0.3499999940395355).
Value Num(float f);
Value Vec(float x, float y);
Value Vec(float x, float y, float z);
Value List(std::initializer_list<Value> items);
template <class T>
Value ListOf(const std::vector<T>& items) {
    Value a = Value::array();
    for (const T& i : items) a.push_back(Value(i));
    return a;
}
// A component: {"component": type, fields...}.
Value Comp(const char* type, Fields fields = {});
// One entry of a click list: Component.Method on the object `target` (a path or "#id").
Value Call(const std::string& target, const std::string& method, Value arg = Value());

// An object of a scene or prefab file.
class Node {
public:
    explicit Node(const std::string& name);
    // An instance of assets/prefabs/<prefab>.json.
    static Node Prefab(const std::string& prefab, const std::string& name);

    Node& Id(const std::string& id);
    Node& Layer(const std::string& layer);
    Node& Tag(const std::string& tag);
    Node& Active(bool on);
    Node& Position(float x, float y, float z);
    Node& Rotation(float x, float y, float z);
    Node& Scale(float x, float y, float z);
    Node& Add(Value component);
    Node& Child(Node child);
    // A prefab instance's field: "Component.field" on the child at `path` ("" the root).
    Node& Set(const std::string& path, const std::string& field, Value value);

    // Rect layout in canvas units (1920 x 1080): anchored at one point...
    Node& At(float ax, float ay, float x, float y, float w, float h, float px = 0.5f, float py = 0.5f);
    // ...or stretched over the parent with margins (left, bottom, right, top).
    Node& Fill(float l = 0, float b = 0, float r = 0, float t = 0);
    // The same, set on a prefab instance's root.
    Node& SetAt(float ax, float ay, float x, float y, float w, float h);

    const Value& value() const { return v_; }

private:
    Value& Components();
    Value v_;
};

// The JSON text: one line per object member that holds objects, the rest inline.
std::string Write(const Value& v);

}  // namespace th::menugen
