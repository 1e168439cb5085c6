#pragma once
#include <string>

namespace th {

// What the rate dialogue needs to know about this game, kept as the named
// settings resource "RateUsData" (assets/config/RateUsData.json).
struct RateUsData {
    std::string iD_iOS;             // the game's identifier in the iOS store
    std::string Bundle_ID_Android;  // its Android package identifier
    std::string E_Mail;             // the support address for feedback

    const std::string& Get_iD_iOS() const { return iD_iOS; }
    const std::string& Get_Bundle_ID_Android() const { return Bundle_ID_Android; }
    const std::string& Get_E_Mail() const { return E_Mail; }

    // The resource "RateUsData"; empty strings when it is missing or broken.
    static RateUsData Load(const std::string& name = "RateUsData");
};

}  // namespace th
