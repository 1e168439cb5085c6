/*
 * Switches groups of objects, prepares a task's description for display and puts it on a text
 * panel. Absent objects are skipped, and an empty text leaves the panel untouched.
 */
#include "tasks/Task.hpp"

#include "tasks/TextManager.hpp"

namespace th {

void ObjectSet::SetActive(bool on) const {
    for (auto& o : objects)
        if (GameObject* g = o.get()) g->SetActive(on);
}

std::string Task::ShownDescription() const {
    std::string out;
    out.reserve(description.size());
    for (size_t i = 0; i < description.size(); ++i) {
        // Turns a backslash followed by "n" into a line break, so four stored characters can
        // become three. A backslash at the very end is copied.
        if (description[i] == '\\' && i + 1 < description.size() && description[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += description[i];
        }
    }
    return out;
}

void TextManager::Start() {
    if (GameObject* panel = textObject.get()) textMessage = panel->GetComponentInChildren<Text>(true);
}

void TextManager::ShowText(const std::string& text) {
    GameObject* panel = textObject.get();
    if (text.empty() || !panel) return;
    panel->SetActive(true);
    if (Text* t = panel->GetComponentInChildren<Text>(true)) t->text = text;
}

TH_REGISTER(TextManager)

}  // namespace th
