#pragma once
#include "engine/Engine.hpp"

namespace th {

// A trigger volume that loses the level when the player's vehicle enters it.
class GameOver : public MonoBehaviour {
    TH_COMPONENT(GameOver, MonoBehaviour)
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace th
