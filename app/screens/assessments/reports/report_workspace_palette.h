#pragma once

// The fixed light palette of the report workspace: the base theme with the
// workspace's amber primary and its quiet greys, and the stylesheet that
// draws a subtree in it.

#include "vondi_common/theme/app_theme.h"

#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

struct ReportWorkspacePalette {
    static constexpr vondi::Argb kPrimary = 0xFFF5B301u;
    static constexpr vondi::Argb kOnPrimary = 0xFF231F04u;
    static constexpr vondi::Argb kInk = 0xFF1C2330u;
    static constexpr vondi::Argb kMutedInk = 0xFF5B6472u;
    static constexpr vondi::Argb kHint = 0xFF8A93A3u;
    static constexpr vondi::Argb kLine = 0xFFE3E6EAu;
    static constexpr vondi::Argb kPage = 0xFFF4F5F7u;
    static constexpr const char* kStyleClass = "report-workspace-palette";

    // A copy of base with the workspace's values; everything else as in base.
    static vondi::AppThemeData theme(const vondi::AppThemeData& base);
    // What the theme's own stylesheet cannot say: the disabled filled button.
    static std::string extraStylesheet();
    // Gives root's subtree the palette: the scoped theme and its stylesheet.
    static void apply(Gtk::Widget& root, const vondi::AppThemeData& base);
};

}  // namespace quillory
