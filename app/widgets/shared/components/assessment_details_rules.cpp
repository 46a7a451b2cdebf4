/*
 * Works out what the details panel shows and writes, as plain functions that take values and
 * return values. propertyOptions builds the dropdown's list and resolveSelectedProperty then finds
 * the selection in that list, so the two are used in this order. An address pick is turned into a
 * set of optional texts, with the year read out of free-form date text by constructionYear. The
 * date functions work in local calendar days.
 */
#include "app/widgets/shared/components/assessment_details_rules.h"

#include "app/widgets/shared/assessment_form.h"
#include "vondi_common/models/address.h"
#include "vondi_common/models/property.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <unordered_set>

namespace quillory {

namespace {

// Compared exactly with an address's height in addressPickChange, which also spells this value as
// "2.4" when the address is cleared; change both together.
constexpr double kDefaultRoomHeight = 2.4;

// ASCII classes: GLib's \d and \b follow Unicode. Raw bytes, so text that is
// no UTF-8 is still searched rather than refused.
GRegex* yearPattern() {
    // Compiled once and kept for the life of the process. The look-arounds demand a whole word:
    // "built 1985-06" gives 1985, while "A1985" and "19856" give nothing.
    static GRegex* const pattern =
        g_regex_new("(?<![A-Za-z0-9_])(19|20)[0-9]{2}(?![A-Za-z0-9_])", G_REGEX_RAW, GRegexMatchFlags(0), nullptr);
    return pattern;
}

bool asciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::vector<vondi::PropertyPtr> propertyOptions(const std::vector<vondi::PropertyPtr>& loaded,
                                                const vondi::PropertyPtr& selected) {
    std::vector<vondi::PropertyPtr> options;
    options.reserve(loaded.size() + 1);
    // These views point into the ids of properties that loaded keeps alive during the call, so no
    // id is copied.
    std::unordered_set<std::string_view> kept;
    kept.reserve(loaded.size());
    for (const auto& property : loaded) {
        if (!property || property->id.empty()) continue;
        if (kept.insert(property->id).second) options.push_back(property);
    }
    // Tested against the ids kept above, so the selection is not listed twice. Loaded a, b, a with
    // c selected gives c, a, b.
    if (selected && !selected->id.empty() && !kept.count(selected->id)) options.insert(options.begin(), selected);
    return options;
}

// Matches by id but returns the list's own object, which may be a newer copy than selected.
// Callers can then find it in the list by pointer. The options must hold no null, which
// propertyOptions ensures.
vondi::PropertyPtr resolveSelectedProperty(const std::vector<vondi::PropertyPtr>& options,
                                           const vondi::PropertyPtr& selected) {
    if (!selected) return nullptr;
    for (const auto& option : options) {
        if (option->id == selected->id) return option;
    }
    return nullptr;
}

namespace {
// A blank name reads as none: an empty dropdown row or " Assessment" would name nothing.
bool named(const vondi::Property& property) {
    return property.name && !vondi::trimWhitespace(*property.name).empty();
}
}  // namespace

std::string propertyOptionLabel(const vondi::Property& property) {
    return named(property) ? *property.name : std::string("Unnamed Property");
}

std::string propertyAssessmentName(const vondi::Property& property) {
    return (named(property) ? *property.name : std::string("Property")) + " Assessment";
}

std::optional<int> constructionYear(std::string_view text) {
    if (text.empty()) return std::nullopt;
    GMatchInfo* match = nullptr;
    std::optional<int> year;
    if (g_regex_match_full(yearPattern(), text.data(), static_cast<gssize>(text.size()), 0, GRegexMatchFlags(0), &match,
                           nullptr)) {
        gint start = 0;
        gint end = 0;
        if (g_match_info_fetch_pos(match, 0, &start, &end) && end - start == 4) {
            int value = 0;
            std::from_chars(text.data() + start, text.data() + end, value);
            year = value;
        }
    }
    // Needed without a match too: GLib creates the match info either way.
    g_match_info_free(match);
    if (year) return year;
    // The whole text, surrounding blanks aside, as an integer that fits.
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && asciiSpace(text[from])) ++from;
    while (to > from && asciiSpace(text[to - 1])) --to;
    // One sign at most: "+-5" is no integer.
    if (from < to && text[from] == '+') {
        // from_chars accepts a minus but no plus, so the plus is stepped over by hand.
        ++from;
        if (from < to && text[from] == '-') return std::nullopt;
    }
    if (from == to) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + to, value);
    // The number must reach the end of the text. " 1890 " misses the pattern but gives 1890 here;
    // "1890s" stops early and a number too large for int reports an error, so both give none.
    if (error != std::errc() || end != text.data() + to) return std::nullopt;
    return value;
}

std::optional<int> constructionYear(const std::optional<std::string>& constructionDate) {
    if (!constructionDate) return std::nullopt;
    return constructionYear(std::string_view(*constructionDate));
}

AddressPickChange addressPickChange(const std::optional<vondi::Address>& address, const std::string& propertyName) {
    AddressPickChange change;
    // No address means the search was cleared: year and room height go back to their starting
    // texts, the country is forgotten, and the locale and property name are left alone.
    if (!address) {
        change.yearBuiltText = "";
        change.roomHeightText = "2.4";
        return change;
    }
    change.propertyCountry = address->country;
    change.syncLocale = true;
    const std::optional<double> height = address->buildingHeight ? address->buildingHeight : address->height;
    if (height && *height != kDefaultRoomHeight) change.roomHeightText = decimalText(*height);
    if (auto year = constructionYear(address->constructionDate)) change.yearBuiltText = std::to_string(*year);
    // A building's name fills an empty property name but does not replace one already there.
    if (propertyName.empty() && address->building && !address->building->empty()) {
        change.propertyNameText = *address->building;
    }
    return change;
}

std::string inspectionDateText(const vondi::DateTime& date) {
    const auto day = date.toLocal().calendarDay();
    return std::to_string(day.month) + "/" + std::to_string(day.day) + "/" + std::to_string(day.year);
}

vondi::DatePickerRange inspectionDatePickerRange(const vondi::DateTime& dateInspected, const vondi::DateTime& now) {
    using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;
    const auto days = [](int n) { return std::chrono::duration_cast<engine::Duration>(Days(n)); };
    vondi::DatePickerRange range;
    range.first = vondi::localDayOf(now.subtract(days(730)));
    range.last = vondi::localDayOf(now.add(days(365)));
    // clamp needs first <= last, which holds as one lies before now and the other after. A date
    // inspected 1000 days ago opens the picker on its first day.
    range.initial = std::clamp(vondi::localDayOf(dateInspected), range.first, range.last);
    return range;
}

}  // namespace quillory
