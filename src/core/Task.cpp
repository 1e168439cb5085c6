/*
 * Turns a task's data into what the player sees: objects switched on or off, the description with
 * its line breaks, and the closing line for the win screen. It also holds the text panel's
 * methods, which show a given string.
 */
#include "core/Task.hpp"

#include "ui/TextManager.hpp"

namespace th {

void ObjectSet::SetActive(bool on) const {
    for (auto& o : objects)
        if (GameObject* g = o.get()) g->SetActive(on);
}

std::string Task::ShownDescription() const {
    std::string out;
    out.reserve(description.size());
    for (size_t i = 0; i < description.size(); ++i) {
        // Only a backslash directly followed by n is replaced, and the extra step skips that n. A
        // lone backslash at the end is copied as it is.
        if (description[i] == '\\' && i + 1 < description.size() && description[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += description[i];
        }
    }
    return out;
}

std::string Task::DoneLine() const {
    int n = quantityActionRequired;
    // Exactly 1 picks the sentence without a number. Any other count is put in front of the
    // plural, so 3 chopped trees give "3 trees felled. Clean cuts."
    auto count = [n](const char* one, const char* many) { return n == 1 ? std::string(one) : std::to_string(n) + many; };
    std::string done;
    switch (actionRequired) {
        case ItemType::CarEvacuated: done = count("The car is safe at the yard.", " cars towed to safety."); break;
        case ItemType::TreeChopped: done = count("The tree is down. A clean cut.", " trees felled. Clean cuts."); break;
        case ItemType::TreeDelivered: done = count("The tree is delivered.", " trees delivered."); break;
        case ItemType::LogInCart: done = count("The log is loaded.", " logs loaded on the truck."); break;
        case ItemType::LogDelivery: done = "The load reached the yard. Not a log lost."; break;
        default: done = carType == CarType::FuelTruck ? "The fuel got through." : "You made it. Well driven."; break;
    }
    return special_name.empty() ? done : special_name + ": " + done;
}

void TextManager::Start() {
    if (GameObject* panel = textObject.get()) textMessage = panel->GetComponentInChildren<Text>(true);
}

void TextManager::ShowText(const std::string& text) {
    GameObject* panel = textObject.get();
    // An empty text leaves the panel as it was; it neither hides it nor clears the old message.
    if (text.empty() || !panel) return;
    panel->SetActive(true);
    if (Text* t = panel->GetComponentInChildren<Text>(true)) t->text = text;
}

TH_REGISTER(TextManager)

}  // namespace th
