#pragma once

// The texts a tile header draws, found as tests find a label by its name.

#include "testing/widgets.h"
#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"

#include <optional>
#include <string>
#include <string_view>

namespace vondi::chat_testing {

// The text named name that a header under root draws (the first, in widget order); none without one.
inline std::optional<std::string> drawnHeaderText(Gtk::Widget& root, std::string_view name) {
    for (Gtk::Widget* widget : testing_support::widgetTree(root))
        if (auto* header = dynamic_cast<ChatTileHeader*>(widget))
            if (auto text = header->shownText(name)) return text;
    return std::nullopt;
}

}  // namespace vondi::chat_testing
