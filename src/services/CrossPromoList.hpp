#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Record.hpp"

namespace th {

// One of the maker's other games in the promotion list.
struct CrossGame {
    TH_RECORD(CrossGame)
    std::string img;     // address of its banner picture
    std::string bundle;  // its store package identifier
    std::string iosId;   // its identifier in the other platform's store; may be empty

    template <class V>
    void Reflect(V& v) {
        v.field("img", img);
        v.field("bundle", bundle);
        v.field("iosId", iosId);
    }
};

// Parses a downloaded promotion list: lines split at every carriage return and
// line feed, fields at ";" and ",": picture address, package identifier and an
// optional third field. Fields are trimmed of spaces and tabs; a line without
// both a picture address and a package identifier is skipped, and so is a
// leading byte-order mark. The text comes from the network and is untrusted:
// no input makes this fail.
std::vector<CrossGame> ParseCrossPromoList(std::string_view text);

}  // namespace th
