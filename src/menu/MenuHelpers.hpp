#pragma once
// Small steps the garage and upgrade screens share.
#include <string>

#include "core/PlayerData.hpp"
#include "engine/ui/Graphic.hpp"

namespace th::screens {

inline void SetText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}

inline void ShowMoney(const Ref<Text>& t) { SetText(t, std::to_string(PlayerData::Gold())); }

// Saves the live player state, when there is one.
inline void Save() {
    if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
}

}  // namespace th::screens
