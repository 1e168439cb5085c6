/*
 * Builds, loads and maintains triangle meshes. Load first offers a path to the registered loaders,
 * then to a cache, and only then builds a primitive or parses a JSON file. The primitives append
 * vertices, normals and texture coordinates in step, so one index serves all three lists, and end
 * in finish, which sets the path, bounds and version. The cache and the loader table are shared by
 * the whole program, and the cache holds weak pointers, so a mesh lives only as long as someone
 * uses it.
 */
#include "engine/scene/Mesh.hpp"

#include <cmath>
#include <map>
#include <mutex>

#include "engine/scene/Value.hpp"

namespace th {

// Call this after moving vertices, as bounds() returns the stored box. It leaves the version
// alone; a caller that changed vertices still has to call MarkChanged().
void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Both corners start at a real vertex. Starting at zero would stretch the box to the origin
    // for a mesh that lies away from it.
    Vector3 mn = vertices[0], mx = vertices[0];
    for (auto& v : vertices) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds_.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    // Resizes the list to one normal a vertex and clears old sums, since the loop below only adds.
    normals.assign(vertices.size(), Vector3::zero);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // A triangle with an index past the vertices is left out, and the rest still count.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Clockwise triangles face the viewer (left-handed), so b-a x c-a points out.
        Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        // The cross product is as long as twice the triangle's area, so adding it before
        // normalizing gives large triangles more say in a shared vertex's normal.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = n.normalized();
    MarkChanged();
}

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    colors.clear();
    uv.clear();
    triangles.clear();
    bounds_ = Bounds();
    MarkChanged();
}

namespace {
// Shapes are built once and shared; callers that change a mesh copy it first.
std::shared_ptr<Mesh> finish(std::shared_ptr<Mesh> m, const std::string& path) {
    m->path = path;
    m->name = path;
    m->RecalculateBounds();
    m->MarkChanged();
    return m;
}

// A rectangle c +- u +- v seen from outside with u to the right and v up.
// In left-handed space right x up points away from the viewer, so the
// outward normal is v x u; front faces wind clockwise as seen from outside.
void quad(Mesh& m, Vector3 c, Vector3 u, Vector3 v) {
    // Indices count from the vertices already in the mesh, so several quads can go into one: the
    // first face of a box uses 0..3, the second 4..7.
    uint32_t b = static_cast<uint32_t>(m.vertices.size());
    Vector3 n = Vector3::Cross(v, u).normalized();
    // Corners run bottom left, top left, top right, bottom right, which is clockwise from outside.
    // The two triangles below share the diagonal from the first to the third.
    Vector3 p[4] = {c - u - v, c - u + v, c + u + v, c + u - v};
    Vector2 t[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        m.vertices.push_back(p[i]);
        m.normals.push_back(n);
        m.uv.push_back(t[i]);
    }
    m.triangles.insert(m.triangles.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}
}  // namespace

namespace Primitives {

// Each face gets four corners of its own, 24 vertices in all, because a corner shared by three
// faces could hold only one normal and the edges would look rounded.
std::shared_ptr<Mesh> Box(Vector3 s) {
    auto m = std::make_shared<Mesh>();
    Vector3 h = s * 0.5f;
    quad(*m, {h.x, 0, 0}, {0, 0, h.z}, {0, h.y, 0});    // +X
    quad(*m, {-h.x, 0, 0}, {0, 0, -h.z}, {0, h.y, 0});  // -X
    quad(*m, {0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z});    // +Y
    quad(*m, {0, -h.y, 0}, {-h.x, 0, 0}, {0, 0, h.z});  // -Y
    quad(*m, {0, 0, h.z}, {-h.x, 0, 0}, {0, h.y, 0});   // +Z
    quad(*m, {0, 0, -h.z}, {h.x, 0, 0}, {0, h.y, 0});   // -Z
    return finish(m, "primitive:box");
}

std::shared_ptr<Mesh> Cylinder(int seg) {
    auto m = std::make_shared<Mesh>();
    const float r = 0.5f, h = 1.0f;
    // One column more than there are segments: the last repeats the first position with u = 1, so
    // the texture does not run backwards across the seam. 16 segments give 17 columns and 34 side
    // vertices.
    for (int i = 0; i <= seg; ++i) {
        float a = 2 * Mathf::PI * i / seg;
        Vector3 n(std::sin(a), 0, std::cos(a));
        m->vertices.push_back(n * r + Vector3(0, -h, 0));
        m->normals.push_back(n);
        m->uv.push_back({static_cast<float>(i) / seg, 0});
        m->vertices.push_back(n * r + Vector3(0, h, 0));
        m->normals.push_back(n);
        m->uv.push_back({static_cast<float>(i) / seg, 1});
    }
    for (int i = 0; i < seg; ++i) {
        // Bottom vertices have even indices and top ones odd. For i = 0 that is a = 0, b = 1, c =
        // 2, d = 3, giving the triangles 0, 3, 1 and 0, 2, 3.
        uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        m->triangles.insert(m->triangles.end(), {a, d, b, a, c, d});
    }
    // The caps repeat the rim with normals along Y, since the side's rim vertices point outwards.
    // With 16 segments the centres are vertices 34 and 52.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? h : -h;
        Vector3 n(0, cap ? 1.0f : -1.0f, 0);
        uint32_t centre = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({0, y, 0});
        m->normals.push_back(n);
        m->uv.push_back({0.5f, 0.5f});
        for (int i = 0; i <= seg; ++i) {
            float a = 2 * Mathf::PI * i / seg;
            m->vertices.push_back({std::sin(a) * r, y, std::cos(a) * r});
            m->normals.push_back(n);
            m->uv.push_back({0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
        }
        for (int i = 0; i < seg; ++i) {
            uint32_t a = centre + 1 + i, b = a + 1;
            // The rim runs the same way round for both caps, so the bottom one swaps two indices
            // to face down.
            if (cap) m->triangles.insert(m->triangles.end(), {centre, a, b});
            else m->triangles.insert(m->triangles.end(), {centre, b, a});
        }
    }
    return finish(m, "primitive:cylinder");
}

namespace {
// Rings of a sphere of radius r from latitude lat0 to lat1, shifted by `dy`.
void sphereBand(Mesh& m, int seg, int rings, float r, float lat0, float lat1, float dy) {
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    // Rows go from lat0 up to lat1, with both ends included. Where a latitude is a pole the whole
    // row falls on one point, and one triangle of each cell there has practically no area.
    for (int j = 0; j <= rings; ++j) {
        float lat = lat0 + (lat1 - lat0) * j / rings;
        for (int i = 0; i <= seg; ++i) {
            float lon = 2 * Mathf::PI * i / seg;
            Vector3 n(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
            m.vertices.push_back(n * r + Vector3(0, dy, 0));
            m.normals.push_back(n);
            m.uv.push_back({static_cast<float>(i) / seg, static_cast<float>(j) / rings});
        }
    }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < seg; ++i) {
            // A row holds seg + 1 vertices, so the vertex above `a` is seg + 1 further on. With 16
            // segments the first cell is base, base + 1, base + 17 and base + 18.
            uint32_t a = base + j * (seg + 1) + i, b = a + 1, c = a + seg + 1, d = c + 1;
            m.triangles.insert(m.triangles.end(), {a, d, c, a, b, d});
        }
}
}  // namespace

std::shared_ptr<Mesh> Sphere(int seg) {
    auto m = std::make_shared<Mesh>();
    // Half as many rings as segments makes the steps equal both ways: 16 segments are 22.5 degrees
    // each, and so are 8 rings over 180 degrees.
    sphereBand(*m, seg, seg / 2, 0.5f, -Mathf::PI / 2, Mathf::PI / 2, 0);
    return finish(m, "primitive:sphere");
}

std::shared_ptr<Mesh> Capsule(int seg) {
    auto m = std::make_shared<Mesh>();
    // Each hemisphere has radius 0.5 and is moved 0.5 along Y, so the ends lie at -1 and 1 and the
    // height is 2.
    sphereBand(*m, seg, seg / 4, 0.5f, -Mathf::PI / 2, 0, -0.5f);
    // Side between the hemispheres.
    uint32_t base = static_cast<uint32_t>(m->vertices.size());
    // The side has its own two rows at y = -0.5 and 0.5. They meet the hemispheres' rims in the
    // same places with the same horizontal normals, so no edge shows. The v coordinate runs from 0
    // to 1 again in each of the three parts.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i <= seg; ++i) {
            float lon = 2 * Mathf::PI * i / seg;
            Vector3 n(std::sin(lon), 0, std::cos(lon));
            m->vertices.push_back(n * 0.5f + Vector3(0, j ? 0.5f : -0.5f, 0));
            m->normals.push_back(n);
            m->uv.push_back({static_cast<float>(i) / seg, static_cast<float>(j)});
        }
    for (int i = 0; i < seg; ++i) {
        uint32_t a = base + i, b = a + 1, c = a + seg + 1, d = c + 1;
        m->triangles.insert(m->triangles.end(), {a, d, c, a, b, d});
    }
    sphereBand(*m, seg, seg / 4, 0.5f, 0, Mathf::PI / 2, 0.5f);
    return finish(m, "primitive:capsule");
}

std::shared_ptr<Mesh> Cone(int seg) {
    auto m = std::make_shared<Mesh>();
    const float r = 0.5f;
    Vector3 apex(0, 1, 0);
    for (int i = 0; i < seg; ++i) {
        // `am` is the angle in the middle of the side face; all three corners take the normal
        // found there, so each face is shaded flat.
        float a0 = 2 * Mathf::PI * i / seg, a1 = 2 * Mathf::PI * (i + 1) / seg, am = (a0 + a1) / 2;
        Vector3 p0(std::sin(a0) * r, 0, std::cos(a0) * r), p1(std::sin(a1) * r, 0, std::cos(a1) * r);
        // The side goes out by 0.5 while it drops by 1, so its normal rises by 0.5 for each 1
        // outwards: (1, 0.5) is at right angles to (0.5, -1).
        Vector3 n = Vector3(std::sin(am), r, std::cos(am)).normalized();
        uint32_t b = static_cast<uint32_t>(m->vertices.size());
        m->vertices.insert(m->vertices.end(), {p0, apex, p1});
        m->normals.insert(m->normals.end(), {n, n, n});
        m->uv.insert(m->uv.end(), {{0, 0}, {0.5f, 1}, {1, 0}});
        m->triangles.insert(m->triangles.end(), {b, b + 2, b + 1});
    }
    uint32_t centre = static_cast<uint32_t>(m->vertices.size());
    m->vertices.push_back(Vector3::zero);
    m->normals.push_back(Vector3::down);
    m->uv.push_back({0.5f, 0.5f});
    for (int i = 0; i <= seg; ++i) {
        float a = 2 * Mathf::PI * i / seg;
        m->vertices.push_back({std::sin(a) * r, 0, std::cos(a) * r});
        m->normals.push_back(Vector3::down);
        m->uv.push_back({0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
    }
    // The later rim vertex comes first so that the base faces down.
    for (int i = 0; i < seg; ++i) m->triangles.insert(m->triangles.end(), {centre, centre + 2 + i, centre + 1 + i});
    return finish(m, "primitive:cone");
}

std::shared_ptr<Mesh> Plane(int cells) {
    auto m = std::make_shared<Mesh>();
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            // Maps 0..cells onto -5..5. Ten cells give a vertex at every whole unit, 121 in all,
            // and 200 triangles; more cells make a finer grid of the same size.
            m->vertices.push_back({-5 + 10.0f * x / cells, 0, -5 + 10.0f * z / cells});
            m->normals.push_back(Vector3::up);
            m->uv.push_back({static_cast<float>(x) / cells, static_cast<float>(z) / cells});
        }
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Rows are cells + 1 vertices long, so `c` is the neighbour of `a` towards +Z. Going
            // a, c, d turns the front face up.
            uint32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            m->triangles.insert(m->triangles.end(), {a, c, d, a, d, b});
        }
    return finish(m, "primitive:plane");
}

std::shared_ptr<Mesh> Quad() {
    auto m = std::make_shared<Mesh>();
    quad(*m, Vector3::zero, {0.5f, 0, 0}, {0, 0.5f, 0});
    return finish(m, "primitive:quad");
}

}  // namespace Primitives

namespace {
// Kept inside a function so that the map exists by the first call, even when a loader is
// registered during static initialization.
std::map<std::string, std::function<std::shared_ptr<Mesh>(const std::string&)>>& loaders() {
    static std::map<std::string, std::function<std::shared_ptr<Mesh>(const std::string&)>> l;
    return l;
}
}  // namespace

void Mesh::RegisterLoader(const std::string& prefix, std::function<std::shared_ptr<Mesh>(const std::string&)> loader) {
    // Registering a prefix a second time replaces its loader.
    loaders()[prefix] = std::move(loader);
}

std::shared_ptr<Mesh> Mesh::Load(const std::string& path) {
    // The first matching prefix in sorted order decides, so "tree:" would be asked before
    // "tree:pine". Its answer is final, even when null, and is not cached here. The lock is not
    // yet held, so a loader may itself call Load.
    for (auto& [prefix, loader] : loaders())
        if (path.compare(0, prefix.size(), prefix) == 0) return loader(path);
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<Mesh>> cache;
    // Held until the mesh is built, so two threads asking for the same path do not both build it.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(path); it != cache.end())
        if (auto m = it->second.lock()) return m;
    std::shared_ptr<Mesh> m;
    if (path == "primitive:box") m = Primitives::Box();
    else if (path == "primitive:cylinder") m = Primitives::Cylinder();
    else if (path == "primitive:capsule") m = Primitives::Capsule();
    else if (path == "primitive:sphere") m = Primitives::Sphere();
    else if (path == "primitive:cone") m = Primitives::Cone();
    else if (path == "primitive:plane") m = Primitives::Plane();
    else if (path == "primitive:quad") m = Primitives::Quad();
    else {
        std::string text;
        if (!Assets::ReadText(path, text)) return nullptr;
        Value v = Value::Parse(text);
        if (!v.isObject()) return nullptr;
        m = std::make_shared<Mesh>();
        // Reads a list of n-number entries and stops at the first malformed one, keeping those
        // before it. A cut-off normal list then differs in length from the vertices and is rebuilt
        // below.
        auto vecs = [](const Value* a, auto& out, int n) {
            if (!a || !a->isArray()) return;
            for (auto& e : a->items()) {
                if (!e.isArray() || static_cast<int>(e.items().size()) < n) return;
                typename std::decay_t<decltype(out)>::value_type x{};
                for (int i = 0; i < n; ++i) x[i] = static_cast<float>(e.items()[i].asNumber());
                out.push_back(x);
            }
        };
        vecs(v.find("vertices"), m->vertices, 3);
        vecs(v.find("normals"), m->normals, 3);
        vecs(v.find("uv"), m->uv, 2);
        if (const Value* t = v.find("triangles"); t && t->isArray())
            for (auto& e : t->items()) {
                // Tested as a double before the cast, because converting a negative or too large
                // value to uint32_t is undefined. The vertices must be read first for the upper
                // limit to be known.
                double i = e.asNumber();
                if (i < 0 || i >= static_cast<double>(m->vertices.size())) return nullptr;
                m->triangles.push_back(static_cast<uint32_t>(i));
            }
        if (m->triangles.size() % 3) return nullptr;
        // Missing normals or a wrong number of them are replaced by smooth ones.
        if (m->normals.size() != m->vertices.size()) m->RecalculateNormals();
        m->path = path;
        m->name = path;
        m->RecalculateBounds();
    }
    // Reached only on success, so a file that failed is tried again at the next call. This also
    // replaces an entry whose mesh has died.
    cache[path] = m;
    return m;
}

}  // namespace th
