// The game manager's driving operations: bars, station buttons, rescue, cab
// controls and popups. The engine and rescue checks, the lights, low gear
// and the differential lock act on the vehicle controller and are filled in
// with the driving hooks; until then they do nothing.
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"

namespace th {

namespace {
float ratio(float value, float max) { return max != 0 ? value / max : 0.0f; }

void setStationButton(const Ref<GameObject>& buttonGO, const Ref<GameObject>& subTextGO,
                      const Ref<Button>& button, const Ref<Text>& label, bool setActive, const std::string& text,
                      std::function<void()> action, bool interactible, bool setActiveSubtext) {
    if (GameObject* sub = subTextGO.get()) sub->SetActive(setActiveSubtext);
    if (GameObject* g = buttonGO.get()) g->SetActive(setActive);
    if (Text* t = label.get()) t->text = text;
    Button* b = button.get();
    if (!b) return;
    b->interactable = interactible;
    b->onClick.RemoveAllListeners();
    if (action) b->onClick.AddListener(std::move(action));
    if (setActive)
        b->onClick.AddListener([go = buttonGO] {
            if (GameObject* g = go.get()) g->SetActive(false);
            if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
        });
}
}  // namespace

void GameManager::FuelGUIChange() {
    if (Slider* s = fuelSlider.get()) s->SetValue(ratio(PlayerData::Fuel(), PlayerData::MaxFuel));
}

void GameManager::DurabilityGUIChange() {
    if (Slider* s = breakingSlider.get()) s->SetValue(ratio(PlayerData::Durability(), PlayerData::MaxDurability));
}

void GameManager::CheckForEmptyPetrolTank() {}
void GameManager::CheckIfCarBroken() {}

void GameManager::SetFuelInteractionButton(bool setActive, const std::string& text, std::function<void()> action,
                                           bool interactible, bool setActiveSubtext) {
    setStationButton(interactionButtonGO, interactionSubTextGO, interactionButton, interactionButtonText,
                     setActive, text, std::move(action), interactible, setActiveSubtext);
}

void GameManager::SetRepairInteractionButton(bool setActive, const std::string& text, std::function<void()> action,
                                             bool interactible, bool setActiveSubtext) {
    setStationButton(interactionRepairButtonGO, interactionRepairSubTextGO, interactionRepairButton,
                     interactionRepairButtonText, setActive, text, std::move(action), interactible, setActiveSubtext);
}

Transform* GameManager::GetClosestResetPoint() const {
    if (!playerTransform) return nullptr;
    Vector3 here = playerTransform->position();
    Transform* best = nullptr;
    float bestDistance = 0;
    for (auto& r : resPoints) {
        Transform* t = r.get();
        if (!t) continue;
        float d = Vector3::Distance(here, t->position());
        if (!best || d < bestDistance) {
            best = t;
            bestDistance = d;
        }
    }
    return best;
}

void GameManager::RescueButton() {}
void GameManager::ChangeLight() {}
void GameManager::LowGear() {}
void GameManager::DiffLock() {}

// Stores and saves the choice; giving it to the vehicle controller comes with the cab controls.
void GameManager::SetStereringType(int i) {
    PlayerData::steeringType = i;
    try {
        if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
    } catch (const std::exception&) {
        Debug::Log("SaveException");
    }
}

void GameManager::Popup(const std::string& message) {
    MonoPull* pool = MonoPull::Instance.get();
    Transform* player = playerTransform.get();
    if (!pool || !player) return;
    GameObject* g = pool->Pop("Popup");
    IPopup* popup = g ? g->GetComponent<IPopup>() : nullptr;
    if (!popup) return;
    popup->Show(player->position(), Color::white, message, 0);
    g->transform()->setPosition(g->transform()->position() + player->up() * 0.2f);
}

}  // namespace th
