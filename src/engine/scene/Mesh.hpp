#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.hpp"
#include "engine/scene/Asset.hpp"

namespace th {

// Triangle mesh data on the CPU. The renderer uploads it (again whenever
// `version` moves on); a mesh collider reads the same data. Dynamic meshes
// change vertices or colours every frame and call MarkChanged().
class Mesh : public Asset {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Color> colors;
    std::vector<Vector2> uv;
    std::vector<uint32_t> triangles;  // three indices a triangle
    std::string name;

    uint64_t version() const { return version_; }
    void MarkChanged() { ++version_; }
    Bounds bounds() const { return bounds_; }
    void RecalculateBounds();
    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    size_t vertexCount() const { return vertices.size(); }
    void Clear();

    // assets/meshes/NAME.json ({"vertices": [[x,y,z]...], "triangles": [...], ...}) or a
    // built-in primitive: "primitive:box", ":cylinder", ":capsule", ":sphere", ":plane", ":cone", ":quad".
    static std::shared_ptr<Mesh> Load(const std::string& path);
    // Meshes made by code elsewhere, e.g. the renderer's "tree:pine": a path
    // starting with `prefix` is asked of `loader` (null when it has no such mesh).
    static void RegisterLoader(const std::string& prefix, std::function<std::shared_ptr<Mesh>(const std::string&)> loader);

private:
    uint64_t version_ = 1;
    Bounds bounds_;
};

// Built-in shapes, unit sized and centred on the origin (the plane lies in
// XZ, 10 x 10 like an engine's default plane; the quad 1 x 1 facing -Z).
namespace Primitives {
std::shared_ptr<Mesh> Box(Vector3 size = Vector3::one);
std::shared_ptr<Mesh> Cylinder(int segments = 16);   // height 2 along Y, radius 0.5
std::shared_ptr<Mesh> Capsule(int segments = 16);    // height 2 along Y, radius 0.5
std::shared_ptr<Mesh> Sphere(int segments = 16);     // radius 0.5
std::shared_ptr<Mesh> Cone(int segments = 16);       // height 1 along Y, base radius 0.5 at y = 0
std::shared_ptr<Mesh> Plane(int cells = 10);
std::shared_ptr<Mesh> Quad();
}  // namespace Primitives

}  // namespace th
