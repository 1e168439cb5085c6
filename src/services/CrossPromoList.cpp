/*
 * Turns the downloaded text into games, one per line, skipping lines that lack a picture or a
 * bundle.
 */
#include "services/CrossPromoList.hpp"

namespace th {

namespace {
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::vector<CrossGame> ParseCrossPromoList(std::string_view text) {
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first picture
    // address.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<CrossGame> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Steps over one break character; "\r\n" therefore yields an extra empty line, which the
        // field check below skips.
        pos = end + 1;
        std::string_view fields[3];
        int count = 0;
        size_t at = 0;
        // "a.png; com.x.y" gives two fields and leaves iosId unset. Text after a third separator
        // is ignored.
        while (count < 3) {
            size_t cut = line.find_first_of(";,", at);
            fields[count++] = trim(line.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
            if (cut == std::string_view::npos) break;
            at = cut + 1;
        }
        // "a.png;" does count two fields, but the second is empty, so the line is dropped.
        if (count < 2 || fields[0].empty() || fields[1].empty()) continue;
        CrossGame g;
        g.img = fields[0];
        g.bundle = fields[1];
        if (count > 2) g.iosId = fields[2];
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace th
