#include "app/screens/assessments/widgets/line_items/line_item_tag_chips.h"

#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"
#include "engine/ui/widget_signals.h"

namespace quillory {

namespace {

std::string tagLines(const std::vector<LineItemTag>& tags) {
    std::string lines;
    for (const LineItemTag& tag : tags) lines += (lines.empty() ? "" : "\n") + tag.label;
    return lines;
}

// The widget form of the pill a row line paints: the same look, tooltip and name.
LineItemPill* tagIcon(const vondi::AppThemeData& theme, const std::vector<LineItemTag>& tags) {
    std::optional<LineItemPillEntry> entry = lineItemTagChipsEntry(theme, tags);
    if (!entry) return nullptr;
    auto* icon = Gtk::manage(new LineItemPill(std::move(entry->look), "line_item_tag_chips_icon"));
    icon->set_tooltip_text(entry->tooltip);
    icon->setAccessible(entry->accessible);
    icon->set_valign(Gtk::ALIGN_CENTER);
    return icon;
}

}  // namespace

LineItemTagChips::LineItemTagChips(const vondi::AppThemeData& theme, const std::vector<LineItemTag>& tags) {
    set_name("line_item_tag_chips");
    icon_ = tagIcon(theme, tags);
    if (icon_) pack_start(*icon_, false, false);
}

LineItemPill* lineItemTagChipsIcon(const vondi::AppThemeData& theme, const std::vector<LineItemTag>& tags) {
    LineItemPill* icon = tagIcon(theme, tags);
    if (icon) engine::ui::setTestKey(*icon, "line_item_tag_chips");
    return icon;
}

std::optional<LineItemPillEntry> lineItemTagChipsEntry(const vondi::AppThemeData& theme,
                                                       const std::vector<LineItemTag>& tags) {
    if (tags.empty()) return std::nullopt;
    const std::string lines = tagLines(tags);
    return LineItemPillEntry{tagChipsPill(theme), "line_item_tag_chips", lines, "Tags: " + lines};
}

}  // namespace quillory
