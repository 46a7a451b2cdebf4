#pragma once

// The tone scale of document elements: a colour and an icon for each.

#include "vondi_common/theme/tokens/argb.h"

#include <optional>
#include <string_view>

namespace Gtk {
class Widget;
}

namespace vondi {

enum class DocTone { neutral, info, success, warning, critical };

// The tone a text names (trimmed, any case; "error" is critical), else fallback.
DocTone parseDocTone(std::optional<std::string_view> text, DocTone fallback = DocTone::neutral);

// The tone's colour under the widget's theme (the dark palette's under a dark one).
Argb docToneColor(DocTone tone, const Gtk::Widget& widget);
// The tone's Lucide code point.
char32_t docToneIcon(DocTone tone);

}  // namespace vondi
