/*
 * Builds small tree and rock meshes in code and hands them out by name. Each model function feeds
 * a Builder with frustums, cones and blobs, which all end in Builder::tri, and then calls finish.
 * BuiltinModel keeps each finished mesh, so callers asking for the same name share one object, and
 * a static registrar lets Mesh reach the models through their name prefixes.
 */
#include "engine/render/Models.hpp"

#include <cmath>
#include <map>

namespace th {

namespace {

// Flat-shaded builder: every triangle has its own vertices, turned to face
// away from `inside`.
struct Builder {
    std::shared_ptr<Mesh> m = std::make_shared<Mesh>();
    // Start of the jitter sequence. With a fixed start and a fixed order of calls a model comes
    // out the same each time; adding or moving a shape changes the look of those built after it.
    uint32_t salt = 1;

    float jitter() {  // deterministic small variation so faces catch light differently
        salt = salt * 1664525u + 1013904223u;
        // Sixteen middle bits of the state scaled to 0..1, both ends included.
        return static_cast<float>((salt >> 9) & 0xFFFF) / 65535.0f;
    }
    // The corners may come in either winding, since a triangle whose normal points towards
    // `inside` is flipped. That needs `inside` to lie clearly behind the face, not in its plane.
    void tri(Vector3 a, Vector3 b, Vector3 c, Vector3 inside, Color col) {
        Vector3 n = Vector3::Cross(b - a, c - a);
        if (Vector3::Dot(n, (a + b + c) / 3.0f - inside) < 0) {
            std::swap(b, c);
            n = -n;
        }
        n = n.normalized();
        // Brightness varies from 0.9 to 1.1 of the given colour, per triangle.
        float k = 0.9f + 0.2f * jitter();
        Color shaded(col.r * k, col.g * k, col.b * k, col.a);
        uint32_t base = static_cast<uint32_t>(m->vertices.size());
        for (Vector3 p : {a, b, c}) {
            m->vertices.push_back(p);
            m->normals.push_back(n);
            m->colors.push_back(shaded);
            m->uv.push_back({p.x, p.y});
        }
        m->triangles.insert(m->triangles.end(), {base, base + 1, base + 2});
    }
    // Angle 0 points along +z and grows towards +x. ring(sides) comes back round to ring(0), so
    // loops can use i + 1 without wrapping.
    Vector3 ring(int i, int sides, float r, float y, float twist = 0) const {
        float a = 2 * Mathf::PI * i / sides + twist;
        return {std::sin(a) * r, y, std::cos(a) * r};
    }
    // Sides only, two triangles each; both ends stay open, so callers must hide or cover them.
    void frustum(int sides, float y0, float r0, float y1, float r1, Color col) {
        Vector3 inside(0, (y0 + y1) * 0.5f, 0);
        for (int i = 0; i < sides; ++i) {
            Vector3 a = ring(i, sides, r0, y0), b = ring(i + 1, sides, r0, y0);
            Vector3 c = ring(i, sides, r1, y1), d = ring(i + 1, sides, r1, y1);
            tri(a, b, d, inside, col);
            tri(a, d, c, inside, col);
        }
    }
    void cone(int sides, float y0, float r, float y1, Color col, float twist, bool base = true) {
        // A quarter of the way up the axis lies within the cone, behind both the sides and the
        // base, so one point serves to orient them all.
        Vector3 apex(0, y1, 0), inside(0, y0 + (y1 - y0) * 0.25f, 0), centre(0, y0, 0);
        for (int i = 0; i < sides; ++i) {
            Vector3 a = ring(i, sides, r, y0, twist), b = ring(i + 1, sides, r, y0, twist);
            tri(a, b, apex, inside, col);
            if (base) tri(centre, b, a, inside, col * 0.8f);
        }
    }
    // A lumpy ball: an icosahedron pushed in and out a little.
    void blob(Vector3 c, Vector3 radius, Color col) {
        // The golden ratio, about 1.618, places the twelve corners of a regular icosahedron.
        const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
        Vector3 v[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
        for (auto& p : v) {
            // Each corner is moved once, to 0.85..1.15 of its distance, before the faces are made.
            // Neighbouring faces use the same moved corner, so no cracks open between them.
            p = p.normalized() * (0.85f + 0.3f * jitter());
            p = c + Vector3::Scale(p, radius);
        }
        static const int f[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                     {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                     {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
        for (auto& tr : f) tri(v[tr[0]], v[tr[1]], v[tr[2]], c, col);
    }
    std::shared_ptr<Mesh> finish(const std::string& name) {
        m->name = name;
        m->path = name;
        m->RecalculateBounds();
        m->MarkChanged();
        return m;
    }
};

const Color kBark = Color::Rgb(0x5a, 0x3e, 0x2b);

// Each cone starts below the tip of the one under it, the second at 4.6 against a tip at 6.8, so
// no trunk shows between them. The twists keep their edges from lining up.
std::shared_ptr<Mesh> pine() {
    Builder b;
    b.frustum(6, 0, 0.28f, 3.2f, 0.2f, kBark);
    Color needles = Color::Rgb(0x2c, 0x55, 0x2a);
    b.cone(7, 2.2f, 2.5f, 6.8f, needles, 0.0f);
    b.cone(7, 4.6f, 2.0f, 9.4f, needles * 1.06f, 0.4f);
    b.cone(7, 7.0f, 1.4f, 12.0f, needles * 1.12f, 0.8f);
    return b.finish("tree:pine");
}

std::shared_ptr<Mesh> spruce() {
    Builder b;
    b.salt = 7;
    b.frustum(6, 0, 0.3f, 2.4f, 0.22f, kBark * 0.85f);
    Color needles = Color::Rgb(0x1e, 0x46, 0x34);
    float y = 1.4f, r = 2.3f;
    // The tiers start at 1.4, 4.4, 7.05 and 9.35 and shrink in radius from 2.3 to about 0.93; the
    // last tip is at 12.25.
    for (int i = 0; i < 4; ++i) {
        b.cone(8, y, r, y + 4.4f - i * 0.5f, needles * (1.0f + i * 0.05f), i * 0.35f);
        y += 3.0f - i * 0.35f;
        r *= 0.74f;
    }
    return b.finish("tree:spruce");
}

std::shared_ptr<Mesh> birch() {
    Builder b;
    b.salt = 13;
    Color bark = Color::Rgb(0xe4, 0xe1, 0xd6);
    // The three trunk pieces repeat each other's end heights and radii, so they join without a
    // step. The open top at 5.8 ends inside the crown.
    b.frustum(6, 0, 0.2f, 1.1f, 0.18f, bark);
    b.frustum(6, 1.1f, 0.18f, 1.35f, 0.175f, Color::Rgb(0x2b, 0x2a, 0x28));  // the dark band
    b.frustum(6, 1.35f, 0.175f, 5.8f, 0.11f, bark);
    Color leaves = Color::Rgb(0x6f, 0x97, 0x38);
    b.blob({0, 6.6f, 0}, {2.1f, 2.4f, 2.1f}, leaves);
    b.blob({0.9f, 5.4f, 0.5f}, {1.5f, 1.5f, 1.5f}, leaves * 0.92f);
    b.blob({-0.8f, 7.8f, -0.4f}, {1.3f, 1.4f, 1.3f}, leaves * 1.08f);
    return b.finish("tree:birch");
}

std::shared_ptr<Mesh> stump() {
    Builder b;
    b.salt = 37;
    b.frustum(7, 0, 0.34f, 0.55f, 0.3f, kBark);
    // The trunk's top is open, so seven triangles close it. The point below them makes them face
    // up.
    Vector3 centre(0, 0.55f, 0), below(0, 0.3f, 0);
    for (int i = 0; i < 7; ++i)
        b.tri(centre, b.ring(i, 7, 0.3f, 0.55f), b.ring(i + 1, 7, 0.3f, 0.55f), below, Color::Rgb(0xc9, 0xa8, 0x78));
    return b.finish("tree:stump");
}

std::shared_ptr<Mesh> boulder() {
    Builder b;
    b.salt = 41;
    // The lowest corners come out some 0.23 to 0.43 below zero, so the boulder sits in the ground
    // instead of balancing on it.
    b.blob({0, 0.35f, 0}, {1.2f, 0.8f, 0.95f}, Color::Rgb(0x7d, 0x7b, 0x74));
    return b.finish("rock:boulder");
}

std::shared_ptr<Mesh> bush() {
    Builder b;
    b.salt = 29;
    Color leaves = Color::Rgb(0x3d, 0x62, 0x2b);
    b.blob({0, 0.6f, 0}, {1.1f, 0.8f, 1.1f}, leaves);
    b.blob({0.6f, 0.5f, 0.3f}, {0.7f, 0.6f, 0.7f}, leaves * 1.1f);
    return b.finish("tree:bush");
}

// The distant versions keep each tree's outline and colours in few triangles.
std::shared_ptr<Mesh> pineFar() {
    Builder b;
    b.frustum(3, 0, 0.3f, 3.0f, 0.2f, kBark);
    Color needles = Color::Rgb(0x2c, 0x55, 0x2a);
    // Leaving out the bases brings the tree to 6 + 5 + 5 = 16 triangles, against 54 for the near
    // one.
    b.cone(5, 2.2f, 2.5f, 8.0f, needles, 0.0f, false);
    b.cone(5, 6.0f, 1.7f, 12.0f, needles * 1.1f, 0.6f, false);
    return b.finish("tree:pine:far");
}

std::shared_ptr<Mesh> spruceFar() {
    Builder b;
    b.salt = 7;
    b.frustum(3, 0, 0.3f, 2.2f, 0.22f, kBark * 0.85f);
    Color needles = Color::Rgb(0x1e, 0x46, 0x34);
    b.cone(5, 1.4f, 2.3f, 8.0f, needles, 0.0f, false);
    b.cone(5, 6.0f, 1.5f, 13.6f, needles * 1.1f, 0.6f, false);
    return b.finish("tree:spruce:far");
}

std::shared_ptr<Mesh> birchFar() {
    Builder b;
    b.salt = 13;
    b.frustum(3, 0, 0.2f, 5.6f, 0.12f, Color::Rgb(0xe4, 0xe1, 0xd6));
    b.blob({0, 6.7f, 0}, {2.4f, 2.8f, 2.4f}, Color::Rgb(0x6f, 0x97, 0x38));
    return b.finish("tree:birch:far");
}

std::shared_ptr<Mesh> bushFar() {
    Builder b;
    b.blob({0, 0.6f, 0}, {1.3f, 0.8f, 1.3f}, Color::Rgb(0x3d, 0x62, 0x2b));
    return b.finish("tree:bush:far");
}

std::shared_ptr<Mesh> make(const std::string& name, bool distant) {
    if (name == "tree:pine") return distant ? pineFar() : pine();
    if (name == "tree:spruce") return distant ? spruceFar() : spruce();
    if (name == "tree:birch") return distant ? birchFar() : birch();
    if (name == "tree:bush") return distant ? bushFar() : bush();
    // The stump and the boulder have no distant version, so they are tested after this line.
    if (distant) return nullptr;
    if (name == "tree:stump") return stump();
    if (name == "rock:boulder") return boulder();
    return nullptr;
}

// The constructor of the static object below does the registering during static initialisation.
// This path always asks for the near version.
struct Registrar {
    Registrar() {
        for (const char* prefix : {"tree:", "rock:"})
            Mesh::RegisterLoader(prefix, [](const std::string& name) { return BuiltinModel(name); });
    }
} const kRegistrar;

}  // namespace

// The map owns the meshes until the program ends. Changing a returned mesh changes it for all who
// use it. Unknown names give null and are not stored.
std::shared_ptr<Mesh> BuiltinModel(const std::string& name, bool distant) {
    static std::map<std::string, std::shared_ptr<Mesh>> made;
    std::string key = distant ? name + ":far" : name;
    if (auto it = made.find(key); it != made.end()) return it->second;
    std::shared_ptr<Mesh> m = make(name, distant);
    if (m) made[key] = m;
    return m;
}

}  // namespace th
