#include "game/core/StringUtils.h"

std::string StringUtils::cutToBytes(const std::string& text, int n) {
    if (n <= 0) return {};
    if (text.size() < static_cast<size_t>(n)) return text;
    size_t cut = static_cast<size_t>(n);
    // Back up over UTF-8 continuation bytes so the cut lands on a character boundary.
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}
