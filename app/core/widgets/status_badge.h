#pragma once

// A record's processing status as a small coloured label.

#include "vondi_common/models/processing_status.h"
#include "vondi_common/theme/tokens/app_colors.h"

#include <string_view>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

enum class StatusTone { amber, blue, green, grey, red };

// "Not Started", "Existed", … as the badge reads.
std::string_view statusBadgeLabel(vondi::ProcessingStatus status);
StatusTone statusBadgeTone(vondi::ProcessingStatus status);
// The tone in a semantic palette (opaque).
vondi::Argb statusToneColor(StatusTone tone, const vondi::AppSemanticColors& colors);

// 24 px high, tinted with the status colour, label in that colour at 80 %.
// Named "status_badge".
Gtk::Widget* makeStatusBadge(const engine::Ref& ref, vondi::ProcessingStatus status);

}  // namespace quillory
