#pragma once

// The tags chip of cards and group headers: nothing for no tags, else one
// small tag icon whose tooltip lists the labels, one a line.

#include "app/screens/assessments/widgets/line_items/line_item_pill.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"

#include <gtkmm/box.h>

#include <optional>
#include <vector>

namespace quillory {

class LineItemPill;

// Named "line_item_tag_chips"; the icon is "line_item_tag_chips_icon".
class LineItemTagChips : public Gtk::Box {
public:
    LineItemTagChips(const vondi::AppThemeData& theme, const std::vector<LineItemTag>& tags);
    LineItemPill* icon() const { return icon_; }

private:
    LineItemPill* icon_ = nullptr;
};

// The icon alone, for a row that needs no box around it (null for no tags):
// named as the icon, keyed as the chips, placed where the chips would place it.
LineItemPill* lineItemTagChipsIcon(const vondi::AppThemeData& theme, const std::vector<LineItemTag>& tags);

// The icon's look, keyed as the chips, with its tooltip and name, for a row line to paint (none for no tags).
std::optional<LineItemPillEntry> lineItemTagChipsEntry(const vondi::AppThemeData& theme, const std::vector<LineItemTag>& tags);

}  // namespace quillory
