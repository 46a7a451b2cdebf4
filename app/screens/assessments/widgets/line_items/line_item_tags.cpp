#include "app/screens/assessments/widgets/line_items/line_item_tags.h"

#include "app/screens/assessments/widgets/line_items/line_item_text_patterns.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <cstdint>
#include <unordered_map>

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

namespace {

// What one raw piece reads as: a tree's items repeat a handful of tags, and the
// case mapping, category look-up and label make a piece cost a few thousand
// instructions. Pieces are memoised per thread; the memo starts again when full.
struct PieceReading {
    std::string normalized;
    std::string key;  // empty: the piece is no tag
    std::string label;
    const vondi::WorkCategory* category = nullptr;
};

const PieceReading& readPiece(std::string_view raw) {
    thread_local std::unordered_map<std::string, PieceReading> memo;
    if (auto it = memo.find(std::string(raw)); it != memo.end()) return it->second;
    if (memo.size() >= 4096) memo.clear();
    PieceReading reading;
    reading.normalized = normalizeTag(raw);
    const std::string& piece = reading.normalized;
    if (!piece.empty()) {
        reading.category = vondi::WorkCategory::lookup(piece);
        reading.key = reading.category ? std::string(reading.category->slug) : piece;
        reading.label = reading.category ? std::string(reading.category->label) : labelFromPiece(piece);
    }
    return memo.emplace(std::string(raw), std::move(reading)).first->second;
}

}  // namespace

std::vector<LineItemTag> parseLineItemTags(const std::optional<std::string>& text) {
    std::vector<LineItemTag> tags;
    if (!text || vondi::trimWhitespace(*text).empty()) return tags;
    const auto take = [&tags](std::string_view raw) {
        const PieceReading& reading = readPiece(raw);
        if (reading.key.empty()) return;
        // An item holds a few tags: a scan beats a hash set.
        for (const LineItemTag& tag : tags) {
            if (tag.key == reading.key) return;
        }
        tags.push_back({reading.key, reading.label, reading.category});
    };
    if (g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
        forEachPiece(*text, take);
    } else {
        forEachPiece(validUtf8(*text), take);
    }
    return tags;
}

std::vector<LineItemTag> lineItemTags(const vondi::LineItem& item) { return parseLineItemTags(item.tags); }

std::vector<LineItemTag> lineItemTagsForDisplay(const vondi::LineItem& item) {
    std::vector<LineItemTag> tags = lineItemTags(item);
    if (tags.empty()) return tags;
    const std::string ownType = item.lineItemType ? readPiece(*item.lineItemType).normalized : std::string();
    // "soq" first, then categorised, then plain tags, each in text order; the item's own type left out.
    std::vector<int> ranks;
    ranks.reserve(tags.size());
    for (const LineItemTag& tag : tags) ranks.push_back(tag.key == ownType ? -1 : tag.key == "soq" ? 0 : tag.category ? 1 : 2);
    std::vector<LineItemTag> shown;
    shown.reserve(tags.size());
    for (int wanted = 0; wanted < 3; ++wanted) {
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (ranks[i] == wanted) shown.push_back(std::move(tags[i]));
        }
    }
    return shown;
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
