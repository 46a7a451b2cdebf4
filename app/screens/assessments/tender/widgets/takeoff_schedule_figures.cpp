#include "app/screens/assessments/tender/widgets/takeoff_schedule_figures.h"

#include "app/models/record_read.h"

#include <glib.h>


namespace quillory {

namespace {

constexpr MarkKind kDrawableKinds[] = {MarkKind::wall,  MarkKind::member,  MarkKind::footing, MarkKind::opening,
                                      MarkKind::slab,  MarkKind::pipe,    MarkKind::fixture, MarkKind::fitting};

}  // namespace

std::string countedNoun(std::int64_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string formatScheduleValue(double value) {
    std::string text = fixedText(value, 2);  // a point in every locale
    if (text.find('.') == std::string::npos) return text;
    static GRegex* const trailing = g_regex_new("\\.?0+$", GRegexCompileFlags(0), GRegexMatchFlags(0), nullptr);
    GMatchInfo* match = nullptr;
    if (g_regex_match(trailing, text.c_str(), GRegexMatchFlags(0), &match)) {
        gint start = 0;
        gint end = 0;
        g_match_info_fetch_pos(match, 0, &start, &end);
        text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    g_match_info_free(match);
    return text.empty() || text == "-" ? "0" : text;
}

std::optional<std::uint32_t> scheduleSwatchColour(std::string_view colour) {
    std::string text(colour);
    if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash, 1);
    if (text.size() != 6) return std::nullopt;
    std::uint32_t rgb = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
    }
    return 0xFF000000u | rgb;
}

bool scheduleMarkHidden(const TakeoffScheduleMark& mark, bool layerHidden, const TakeoffSchedulePanelInputs& in) {
    if (in.hiddenOverlayIds.contains(mark.id)) return true;
    if (layerHidden) return !in.shownOverlayIds.contains(mark.id);
    return false;
}

std::string scheduleRepeatMessage(const TakeoffScheduleMark& mark) {
    std::string entries;
    for (const TakeoffRepeat& repeat : mark.repeats) {
        if (!entries.empty()) entries += ", ";
        entries += "\"" + repeat.name + "\"";
        if (!repeat.layer.empty()) entries += " in " + repeat.layer;
    }
    return "Measures the same ground as " + entries +
           ". If the take-off was saved twice, delete one; if this is a second trade, link it to its own line item.";
}

std::string scheduleSectionFigure(const TakeoffComponentSection& s) {
    if (s.diameterMm > 0) return "⌀" + formatScheduleValue(s.diameterMm) + " mm";
    if (s.widthMm > 0 && s.depthMm > 0) return formatScheduleValue(s.widthMm) + "x" + formatScheduleValue(s.depthMm) + " mm";
    if (s.widthMm > 0) return formatScheduleValue(s.widthMm) + " mm";
    if (s.depthMm > 0) return formatScheduleValue(s.depthMm) + " mm";
    return "";
}

std::string scheduleHeightFigure(const TakeoffComponentZ& z) {
    return z.heightMm > 0 ? formatScheduleValue(z.heightMm) + " mm" : "";
}

std::string selectedItemText(const std::vector<const TakeoffScheduleMark*>& marks) {
    if (marks.empty()) return "The selected line item has no marks on this drawing.";
    std::set<std::int64_t> pages;
    for (const auto* mark : marks) pages.insert(mark->page);
    std::string list;
    for (std::int64_t page : pages) list += (list.empty() ? "p" : ", p") + std::to_string(page);
    return "Selected line item: " + countedNoun(static_cast<std::int64_t>(marks.size()), "mark", "marks") + " on " + list;
}

const TakeoffScheduleMark* selectedItemFocus(const std::vector<const TakeoffScheduleMark*>& marks) {
    const TakeoffScheduleMark* best = nullptr;
    for (const auto* mark : marks) {
        if (!best || mark->page < best->page) best = mark;
    }
    return best;
}

std::optional<MarkKind> scheduleDrawKind(const TakeoffScheduleMark& mark) {
    if (!mark.component) return std::nullopt;
    for (MarkKind kind : kDrawableKinds) {
        if (kind.wireText() == mark.component->kind) return kind;
    }
    return std::nullopt;
}

std::string scheduleChevronTooltip(const TakeoffScheduleMark& mark) {
    if (mark.derived.empty()) return "What this piece is measured as";
    return std::to_string(mark.derived.size()) + " derived " + (mark.derived.size() == 1 ? "quantity" : "quantities");
}

}  // namespace quillory
