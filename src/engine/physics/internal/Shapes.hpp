#pragma once
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/Collider.hpp"

namespace th::phys {

// Layout of a terrain's samples in its Bullet shape's frame (centred on the field).
struct HeightGrid {
    int resolution = 0;
    btScalar cellX = 1, cellZ = 1;  // metres between samples
    btScalar middle = 0;            // height of the shape's origin
    const float* heights = nullptr;  // [z * resolution + x], metres
    btVector3 Vertex(int x, int z) const {
        return btVector3((x - (resolution - 1) * btScalar(0.5)) * cellX, heights[z * resolution + x] - middle,
                         (z - (resolution - 1) * btScalar(0.5)) * cellZ);
    }
};

// A Bullet shape with the data it reads (triangles, height samples).
struct ShapeData {
    std::unique_ptr<btCollisionShape> shape;
    // Static scenery spread far (a terrain's tree trunks) comes as cells,
    // each an object of its own, so the broadphase sorts out what is near.
    struct Cell {
        std::unique_ptr<btCollisionShape> shape;
        btTransform pose;  // in the collider's frame
    };
    std::vector<Cell> cells;
    std::vector<std::unique_ptr<btCollisionShape>> parts;  // the cells' children
    std::unique_ptr<btStridingMeshInterface> mesh;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    HeightGrid grid;
    btScalar volume = 0;  // for sharing a body's mass between its colliders
};

// Builds the shape for `shapeDesc` at `scale`; `forBody` turns meshes into hulls.
// `offset` receives the shape's pose in the collider's frame. The shape's
// user pointer is set to `owner`. Returns an empty ShapeData (and logs why)
// for a shape that cannot be built.
ShapeData BuildShape(const ColliderShape& shapeDesc, Vector3 scale, bool forBody, Collider* owner, btTransform& offset);

}  // namespace th::phys
