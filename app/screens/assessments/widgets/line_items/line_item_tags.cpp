#include "app/screens/assessments/widgets/line_items/line_item_tags.h"

#include "app/screens/assessments/widgets/line_items/line_item_text_patterns.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <cstdint>
#include <unordered_set>

namespace quillory {

using namespace line_item_patterns;

namespace {

// The pieces between runs of commas and white space.
template <typename F>
void forEachPiece(std::string_view text, F&& onPiece) {
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t separator = pos == text.size() ? 1 : (text[pos] == ',' ? 1 : spaceAt(text, pos));
        if (separator == 0) {
            ++pos;
            continue;
        }
        if (pos > start) onPiece(text.substr(start, pos - start));
        pos += separator;
        start = pos;
    }
}

// "site-clean-up" -> "Site Clean Up".
std::string labelFromPiece(const std::string& piece) {
    if (piece == "soq") return "SOQ";
    std::string label;
    std::size_t start = 0;
    while (start <= piece.size()) {
        std::size_t end = piece.find('-', start);
        if (end == std::string::npos) end = piece.size();
        if (end > start) {
            const std::string part = piece.substr(start, end - start);
            const char* next = g_utf8_next_char(part.c_str());
            const auto firstLength = static_cast<std::size_t>(next - part.c_str());
            if (!label.empty()) label += ' ';
            label += vondi::upperCaseForMatching(part.substr(0, firstLength)) + part.substr(firstLength);
        }
        start = end + 1;
    }
    return label;
}

}  // namespace

std::string normalizeTag(std::string_view text) {
    std::string tag;
    for (char c : vondi::lowerCaseForMatching(vondi::trimWhitespace(text))) {
        if (c == '_') c = '-';
        if (c == '-' && !tag.empty() && tag.back() == '-') continue;
        tag.push_back(c);
    }
    const std::size_t begin = tag.find_first_not_of('-');
    if (begin == std::string::npos) return {};
    return tag.substr(begin, tag.find_last_not_of('-') - begin + 1);
}

std::vector<LineItemTag> parseLineItemTags(const std::optional<std::string>& text) {
    std::vector<LineItemTag> tags;
    if (!text || vondi::trimWhitespace(*text).empty()) return tags;
    std::unordered_set<std::string> keys;
    forEachPiece(validUtf8(*text), [&](std::string_view raw) {
        const std::string piece = normalizeTag(raw);
        if (piece.empty()) return;
        const vondi::WorkCategory* category = vondi::WorkCategory::lookup(piece);
        std::string key = category ? std::string(category->slug) : piece;
        if (!keys.insert(key).second) return;
        tags.push_back({std::move(key), category ? std::string(category->label) : labelFromPiece(piece), category});
    });
    return tags;
}

std::vector<LineItemTag> lineItemTags(const vondi::LineItem& item) { return parseLineItemTags(item.tags); }

std::vector<LineItemTag> lineItemTagsForDisplay(const vondi::LineItem& item) {
    const std::string ownType = normalizeTag(item.lineItemType.value_or(""));
    std::vector<LineItemTag> soq, categorised, plain;
    for (LineItemTag& tag : lineItemTags(item)) {
        if (tag.key == ownType) continue;
        (tag.key == "soq" ? soq : tag.category ? categorised : plain).push_back(std::move(tag));
    }
    soq.insert(soq.end(), std::make_move_iterator(categorised.begin()), std::make_move_iterator(categorised.end()));
    soq.insert(soq.end(), std::make_move_iterator(plain.begin()), std::make_move_iterator(plain.end()));
    return soq;
}

vondi::Argb lineItemTagColor(bool dark, std::string_view key) {
    static constexpr vondi::Argb kLight[] = {0xFF0F766E, 0xFF1D4ED8, 0xFF7C3AED, 0xFFBE123C,
                                             0xFFB45309, 0xFF047857, 0xFF0369A1, 0xFF9D174D};
    static constexpr vondi::Argb kDark[] = {0xFF5EEAD4, 0xFF93C5FD, 0xFFC4B5FD, 0xFFFDA4AF,
                                            0xFFFCD34D, 0xFF6EE7B7, 0xFF7DD3FC, 0xFFF9A8D4};
    const std::string valid = validUtf8(key);
    glong units = 0;
    gunichar2* utf16 = g_utf8_to_utf16(valid.data(), static_cast<glong>(valid.size()), nullptr, &units, nullptr);
    std::uint32_t h = 0;
    for (glong i = 0; utf16 && i < units; ++i) h = (h * 31u + utf16[i]) & 0x7FFFFFFFu;
    g_free(utf16);
    return (dark ? kDark : kLight)[h % 8];
}

vondi::Argb lineItemTagColor(const vondi::AppThemeData& theme, std::string_view key) {
    return lineItemTagColor(theme.colorScheme.dark, key);
}

}  // namespace quillory
