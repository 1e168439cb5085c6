#pragma once
// Between driving and working a truck's crane: the crane button shows the
// crane's controls in place of the cab's and parks the truck on its brakes;
// the drive button gives the cab back; the fold button folds the crane.
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class CraneHud : public MonoBehaviour {
    TH_COMPONENT(CraneHud, MonoBehaviour)
    std::vector<Ref<GameObject>> carSets;  // the cab's controls, hidden while the crane works
    Ref<GameObject> craneSet;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("carSets", carSets);
        v.field("craneSet", craneSet);
        v.method("ShowCrane", &CraneHud::ShowCrane);
        v.method("ShowDrive", &CraneHud::ShowDrive);
        v.method("Fold", &CraneHud::Fold);
    }
    void ShowCrane();
    void ShowDrive();
    // The player's crane back to its raised pose.
    void Fold();

private:
    void Show(bool crane);
};

}  // namespace th
