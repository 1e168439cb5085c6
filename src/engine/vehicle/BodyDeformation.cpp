/*
 * Dents meshes by moving their vertices and can put them back. Start splits the panels finer and
 * then stores their vertex positions; Deform and Repair both work against that stored copy,
 * matched by index. A panel whose vertex count no longer agrees with its copy is skipped by both.
 */
#include "engine/vehicle/BodyDeformation.hpp"

#include <map>

#include "engine/render/Renderer.hpp"

namespace th {

TH_REGISTER(BodyDeformation)

void SubdivideMesh(Mesh& m) {
    size_t n = m.vertices.size();
    // Taken before any midpoint is added, while the counts can still be compared. An array that
    // does not match the vertices is left as it is.
    bool hasNormals = m.normals.size() == n, hasColors = m.colors.size() == n, hasUv = m.uv.size() == n;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
    auto middle = [&](uint32_t a, uint32_t b) {
        // Ordering the pair makes edges (5, 2) and (2, 5) share one midpoint. Vertices doubled
        // along a seam have different indices, so each side gets its own.
        auto key = std::minmax(a, b);
        auto it = middles.find(key);
        if (it != middles.end()) return it->second;
        auto i = static_cast<uint32_t>(m.vertices.size());
        m.vertices.push_back((m.vertices[a] + m.vertices[b]) * 0.5f);
        if (hasNormals) m.normals.push_back((m.normals[a] + m.normals[b]).normalized());
        if (hasColors) m.colors.push_back(Color::Lerp(m.colors[a], m.colors[b], 0.5f));
        if (hasUv) m.uv.push_back((m.uv[a] + m.uv[b]) * 0.5f);
        middles.emplace(key, i);
        return i;
    };
    std::vector<uint32_t> out;
    out.reserve(m.triangles.size() * 4);
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        uint32_t a = m.triangles[t], b = m.triangles[t + 1], c = m.triangles[t + 2];
        uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and the middle one, all wound the same way as a, b, c so that
        // their faces keep pointing outwards.
        out.insert(out.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
    m.triangles = std::move(out);
    m.RecalculateBounds();
    m.MarkChanged();
}

void BodyDeformation::Start() {
    panels_.clear();
    for (auto& f : meshFilters) {
        if (!f || !f->sharedMesh) continue;
        Mesh* mesh = f->mesh();
        // The limit counts indices, three per triangle, and is tested before each pass, so one
        // pass can still go past it. A 12-triangle box grows to 48 and then 192 triangles with two
        // passes.
        for (int i = 0; i < subdivisions && mesh->triangles.size() < 20000; ++i) SubdivideMesh(*mesh);
        // Copied after the splitting, so that the stored positions line up with the final
        // vertices.
        panels_.push_back({f, mesh->vertices});
    }
}

void BodyDeformation::Deform(Vector3 point, Vector3 direction, float hitSpeed) {
    if (direction.sqrMagnitude() < 1e-6f || radius <= 0) return;
    // With the default values a hit at 10 m/s pushes 0.12 m, and from about 21 m/s the 0.25 m cap
    // holds.
    Vector3 push = direction.normalized() * std::min(maxDeformation, depthPerSpeed * hitSpeed);
    for (Panel& p : panels_) {
        if (!p.filter) continue;
        Mesh* mesh = p.filter->mesh();
        if (mesh->vertices.size() != p.original.size()) continue;  // replaced since: leave it alone
        const Transform& t = *p.filter->transform();
        bool moved = false;
        for (size_t i = 0; i < mesh->vertices.size(); ++i) {
            Vector3 world = t.TransformPoint(mesh->vertices[i]);
            float d = Vector3::Distance(world, point);
            if (d >= radius) continue;
            // The square makes the dent fall off quickly: at 0.4 m with a radius of 0.8 m, fall is
            // 0.5 and a quarter of the push remains.
            float fall = 1 - d / radius;
            Vector3 dented = world + push * (fall * fall);
            // Keep the whole dent of this vertex within maxDeformation of where it began.
            Vector3 start = t.TransformPoint(p.original[i]);
            // Hits add up from the vertex's present place. Three pushes of 0.12 m at the contact
            // give 0.12, 0.24 and then 0.25 m, measured in world space so that the panel's scale
            // does not alter the limit.
            Vector3 offset = Vector3::ClampMagnitude(dented - start, maxDeformation);
            mesh->vertices[i] = t.InverseTransformPoint(start + offset);
            moved = true;
        }
        if (moved) {
            mesh->RecalculateNormals();
            mesh->RecalculateBounds();
            mesh->MarkChanged();
        }
    }
}

void BodyDeformation::Repair() {
    for (Panel& p : panels_) {
        if (!p.filter) continue;
        Mesh* mesh = p.filter->mesh();
        if (mesh->vertices.size() != p.original.size()) continue;
        mesh->vertices = p.original;
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        mesh->MarkChanged();
    }
}

}  // namespace th
