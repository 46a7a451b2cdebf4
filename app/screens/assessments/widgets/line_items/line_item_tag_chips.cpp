#include "app/screens/assessments/widgets/line_items/line_item_tag_chips.h"

#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"

namespace quillory {

LineItemTagChips::LineItemTagChips(const vondi::AppThemeData& theme, const std::vector<LineItemTag>& tags) {
    set_name("line_item_tag_chips");
    if (tags.empty()) return;
    std::string lines;
    for (const LineItemTag& tag : tags) lines += (lines.empty() ? "" : "\n") + tag.label;
    icon_ = Gtk::manage(new LineItemPill(tagChipsPill(theme), "line_item_tag_chips_icon"));
    icon_->set_tooltip_text(lines);
    icon_->setAccessible("Tags: " + lines);
    icon_->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*icon_, false, false);
}

}  // namespace quillory
