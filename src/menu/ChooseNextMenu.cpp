#include "menu/ChooseNextMenu.hpp"

#include "core/PlayerData.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

void ChooseNextMenu::Start() {
    PlayerData* pd = PlayerData::instance.get();
    if (pd && pd->goToUpgradeMenuFlag) return;
    Ref<GameObject> next = chooseLevel;
    // Offered once, whether or not the player clicks: the flag is spent here.
    if (PlayerData::menuSteeringChoose == 1) {
        PlayerData::menuSteeringChoose = 0;
        if (pd) pd->SaveData();
        next = chooseSteering;
    }
    if (Button* b = GetComponent<Button>())
        b->onClick.AddListener([next] {
            if (GameObject* g = next.get()) g->SetActive(true);
        });
}

TH_REGISTER(ChooseNextMenu)

}  // namespace th
