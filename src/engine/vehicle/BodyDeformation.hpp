#pragma once
#include <vector>

#include "engine/loop/MonoBehaviour.hpp"
#include "engine/render/Renderer.hpp"

namespace th {

// Dents the body panels of a vehicle on hard hits: the vertices of the
// listed meshes near the contact are pushed in along the hit, the most at
// the contact and none at `radius`, never further than maxDeformation from
// where they started. Panels are subdivided when the component starts so a
// box dents where it was hit instead of leaning as a whole.
class BodyDeformation : public MonoBehaviour {
    TH_COMPONENT(BodyDeformation, MonoBehaviour)
    std::vector<Ref<MeshFilter>> meshFilters;
    float radius = 0.8f;             // m around the contact
    float depthPerSpeed = 0.012f;    // m of dent per m/s of relative speed
    float maxDeformation = 0.25f;    // m a vertex may move in all
    int subdivisions = 2;            // each halves the panels' triangle edges

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("meshFilters", meshFilters);
        v.field("radius", radius);
        v.field("depthPerSpeed", depthPerSpeed);
        v.field("maxDeformation", maxDeformation);
        v.field("subdivisions", subdivisions);
        v.method("Repair", &BodyDeformation::Repair);
    }

    // A hit at a world point, pushing along `direction` (into the body), at a relative speed in m/s.
    void Deform(Vector3 point, Vector3 direction, float hitSpeed);
    // Back to the undented panels.
    void Repair();

    void Start() override;

private:
    struct Panel {
        Ref<MeshFilter> filter;
        std::vector<Vector3> original;
    };
    std::vector<Panel> panels_;
};

// Splits every triangle of a mesh into four (normals, colours and uvs
// interpolated; edges shared by triangles split once).
void SubdivideMesh(Mesh& mesh);

}  // namespace th
