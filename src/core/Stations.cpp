/*
 * Sells refuelling, repairs and rescues for gold. Entering a station's trigger hands the game
 * manager a button with an action that pays and delivers, and leaving withdraws it. The rescue
 * panel sets its call button from the gold in hand whenever it is enabled.
 */
#include "core/Stations.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"

namespace th {

TH_REGISTER(RefillStat)
TH_REGISTER(RescueLogic)

namespace {
// A maximum of 0 counts as not in need, which also avoids the division. Exactly four fifths is not
// below: 40 of 50 gives 0.8 as a float, which is slightly above the double 0.8.
bool belowFourFifths(float value, float max) { return max != 0 && static_cast<double>(value / max) < 0.8; }

// Pays `price` for `deliver`; the money is looked at again at the click, as
// it may have gone since the button came up.
GameManager::StationAction paid(int price, void (*deliver)()) {
    // The action returns false and changes nothing when the gold has run short. The price and the
    // function are captured by value, so it can run after OnTriggerEnter has returned.
    return [price, deliver] {
        if (PlayerData::Gold() < price) return false;
        deliver();
        PlayerData::SetGold(PlayerData::Gold() - price);
        return true;
    };
}
}  // namespace

void RefillStat::OnTriggerEnter(Collider& other) {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !HasBodyTag(other, playerTag)) return;
    if (carStat == CarStats::Fuel) {
        if (!belowFourFifths(PlayerData::Fuel(), PlayerData::MaxFuel)) return;
        // Need decides whether there is an offer, gold only how it is shown: with 99 gold the
        // button is still requested, but the affordable argument is false.
        gm->SetFuelInteractionButton(true, "Refill", paid(refillValue, [] { PlayerData::SetFuel(PlayerData::MaxFuel); }),
                                     PlayerData::Gold() >= refillValue, true);
    } else {
        if (!belowFourFifths(PlayerData::Durability(), PlayerData::MaxDurability)) return;
        gm->SetRepairInteractionButton(true, "Repair",
                                       paid(repairValue, [] { PlayerData::SetDurability(PlayerData::MaxDurability); }),
                                       PlayerData::Gold() >= repairValue, true);
    }
}

void RefillStat::OnTriggerExit(Collider& other) {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !HasBodyTag(other, playerTag)) return;
    if (carStat == CarStats::Fuel) gm->SetFuelInteractionButton(false, "", nullptr, true, false);
    else gm->SetRepairInteractionButton(false, "", nullptr, true, false);
}

void RescueLogic::OnEnable() {
    // Strictly more than the price: 200 gold leaves the button off, 201 turns it on.
    if (Button* b = callButton.get()) b->interactable = PlayerData::Gold() > rescuePrice;
}

void RescueLogic::PayForRescue() { PlayerData::SetGold(PlayerData::Gold() - rescuePrice); }

}  // namespace th
