#pragma once
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class Button;
class MeshRenderer;
class Rigidbody;

// One jaw of the harvester's grab: its trigger volume notices a standing or
// loose log (a collider tagged "Tree").
class HarvesterHand : public MonoBehaviour {
    TH_COMPONENT(HarvesterHand, MonoBehaviour)
    bool treeCaptured = false;
    Ref<GameObject> tree;  // the last log that came in
    Event<> HandStateChanged;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("treeCaptured", treeCaptured);
        v.field("tree", tree);
    }

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

// Joins the jaws: with all of them round a standing log the saw cuts it free
// and the grab holds it; any jaw opening drops what it holds.
class HarvesterHandHandler : public MonoBehaviour {
    TH_COMPONENT(HarvesterHandHandler, MonoBehaviour)
    std::vector<Ref<HarvesterHand>> hands;  // element 0 is the reference jaw
    Ref<Rigidbody> treeRigidbody;
    Ref<Button> buttonSaw;
    Ref<Transform> treesContainer;
    std::string sawButtonName = "Saw";  // the key or pad button that saws as the on-screen one does
    bool buttonSawClicked = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("hands", hands);
        v.field("treeRigidbody", treeRigidbody);
        v.field("buttonSaw", buttonSaw);
        v.field("treesContainer", treesContainer);
        v.field("sawButtonName", sawButtonName);
        v.field("buttonSawClicked", buttonSawClicked);
        v.method("ChangeTreeState", &HarvesterHandHandler::ChangeTreeState);
        v.method("ButtonSawClicked", &HarvesterHandHandler::ButtonSawClicked);
        v.method("ButtonClickInactive", &HarvesterHandHandler::ButtonClickInactive);
        v.method("SoundFall", &HarvesterHandHandler::SoundFall);
    }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void ChangeTreeState();
    Rigidbody* GetTreeRigidbody();
    void ButtonSawClicked();
    void ButtonClickInactive() { buttonSawClicked = false; }
    void SoundFall();

    // Whether every jaw holds a log (the grab is closed on one).
    bool AllHold() const;

private:
    void SetSawUsable(bool usable);
    std::vector<std::pair<Ref<HarvesterHand>, EventToken>> subscriptions_;
};

// A marker painted on a tree the harvester may fell: shown only when the
// player drives the harvester, gone once the grab reaches the tree.
class HighlightTree : public MonoBehaviour {
    TH_COMPONENT(HighlightTree, MonoBehaviour)
    Ref<MeshRenderer> mesh;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("mesh", mesh);
    }

    void OnEnable() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace th
