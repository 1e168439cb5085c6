/*
 * Keeps the game manager's inDirt flag in step with the player's contact with mud or snow, and
 * offers two tools that thin a terrain's trees. Enter and stay set the flag and exit clears it;
 * bodies without the Player tag are ignored. The tree tools build a new list from the old one,
 * then hand it to the terrain data in one go.
 */
#include "world/SurfaceTriggers.hpp"

#include "core/GameManager.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/scene/Terrain.hpp"

namespace th {

TH_REGISTER(DirtTrigger)
TH_REGISTER(SnowTrigger)
TH_REGISTER(ChangeWaterToDirt)
TH_REGISTER(TerrainChange)

namespace {
void setInDirt(Collider& other, bool in) {
    if (!HasBodyTag(other, "Player")) return;
    if (GameManager* gm = GameManager::instance.get()) gm->inDirt = in;
}
}  // namespace

// Leaving one of two overlapping patches clears the flag until the other's
// next stay sets it again.
void DirtTrigger::OnTriggerEnter(Collider& other) { setInDirt(other, true); }
void DirtTrigger::OnTriggerStay(Collider& other) { setInDirt(other, true); }
void DirtTrigger::OnTriggerExit(Collider& other) { setInDirt(other, false); }

namespace {
TerrainData* terrainOf(const Component& c) {
    auto* collider = c.GetComponent<TerrainCollider>();
    return collider ? collider->terrainData.get() : nullptr;
}
}  // namespace

// The kept trees end up in reverse order, from the last index down.
void TerrainChange::RemoveTree() {
    TerrainData* data = terrainOf(*this);
    if (!data) return;
    Debug::Log(Str("Trees: ", data->treeInstanceCount()));
    const auto& trees = data->treeInstances();
    std::vector<TreeInstance> kept;
    // Of seven trees, indices 6, 3 and 0 go and 5, 4, 2, 1 remain, in that order.
    for (int i = data->treeInstanceCount() - 1; i >= 0; --i)
        if (i % 3 != 0) kept.push_back(trees[static_cast<size_t>(i)]);
    data->SetTreeInstances(std::move(kept));
}

void TerrainChange::RemoveTreeById() {
    TerrainData* data = terrainOf(*this);
    if (!data || id < 0 || id >= static_cast<int>(data->treePrototypes.size())) return;
    Debug::Log(Str("Trees: ", data->treeInstanceCount()));
    const auto& trees = data->treeInstances();
    std::vector<TreeInstance> kept;
    int counter = 0;
    for (int i = data->treeInstanceCount() - 1; i >= 0; --i) {
        const TreeInstance& tree = trees[static_cast<size_t>(i)];
        // The counter moves only on trees of the chosen prototype: of seven, the third and sixth
        // met stay. Trees of other prototypes are all kept.
        if (tree.prototypeIndex == id && ++counter % 3 != 0) continue;
        kept.push_back(tree);
    }
    data->SetTreeInstances(std::move(kept));
}

}  // namespace th
