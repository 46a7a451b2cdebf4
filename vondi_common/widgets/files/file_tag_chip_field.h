#pragma once

// The tag chips drawn in one widget: a page of tiles shows hundreds of chips,
// and a widget for each chip's box, icon and text is styled, measured and
// painted apart.

#include "vondi_common/widgets/files/file_tags.h"

#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

// A new managed field named "file_tag_chips" showing chips in order. oneRow:
// one line where the chips give way (ellipsised) short of room and a last
// overflow chip keeps its text; else the chips wrap at their own widths.
Gtk::Widget* makeFileTagChipField(std::vector<FileTagChips::Chip> chips, bool oneRow, bool lastIsOverflow);
// Shows other chips on a field makeFileTagChipField made with the same oneRow;
// false for any other widget.
bool setFileTagChipFieldChips(Gtk::Widget& field, std::vector<FileTagChips::Chip> chips, bool oneRow,
                              bool lastIsOverflow);

}  // namespace vondi
