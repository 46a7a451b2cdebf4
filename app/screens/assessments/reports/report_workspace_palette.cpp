#include "app/screens/assessments/reports/report_workspace_palette.h"

#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <fmt/format.h>
#include <gtkmm.h>

namespace quillory {

vondi::AppThemeData ReportWorkspacePalette::theme(const vondi::AppThemeData& base) {
    vondi::AppThemeData t = base;
    auto& s = t.colorScheme;
    s.primary = kPrimary;
    s.onPrimary = kOnPrimary;
    s.primaryContainer = 0xFFFDF3D7u;
    s.onPrimaryContainer = kInk;
    s.surface = 0xFFFFFFFFu;
    s.surfaceContainerLowest = 0xFFFFFFFFu;
    s.surfaceContainerLow = 0xFFFAFBFCu;
    s.surfaceContainer = kPage;
    s.surfaceContainerHigh = 0xFFEEF1F5u;
    s.onSurface = kInk;
    s.onSurfaceVariant = kMutedInk;
    s.outline = kLine;
    s.outlineVariant = kLine;
    s.tertiary = 0xFFD97706u;

    // Body and display text in the ink colour (the headline roles stand for display here).
    for (vondi::TextStyle* style : {&t.textTheme.bodyLarge, &t.textTheme.bodyMedium, &t.textTheme.bodySmall,
                                    &t.textTheme.headlineLarge, &t.textTheme.headlineMedium,
                                    &t.textTheme.headlineSmall}) {
        style->color = kInk;
    }

    t.filledButton.background = kPrimary;
    t.filledButton.foreground = kOnPrimary;
    t.filledButton.text.color = kOnPrimary;
    t.filledButton.shape.radius = vondi::CornerRadius::all(8);
    t.filledButton.shape.circle = false;
    t.outlinedButton.foreground = kInk;
    t.outlinedButton.text.color = kInk;
    t.outlinedButton.side = vondi::BorderSide{kLine, 1};
    t.outlinedButton.shape.radius = vondi::CornerRadius::all(8);
    t.outlinedButton.shape.circle = false;
    t.textButton.foreground = kMutedInk;
    t.textButton.text.color = kMutedInk;

    t.scaffoldBackground = kPage;
    t.divider = kLine;
    t.dividerTheme.color = kLine;

    t.input.filled = false;
    t.input.fill = 0xFFFFFFFFu;
    t.input.hint = t.textTheme.bodyMedium;
    t.input.hint.color = kHint;

    t.progress.color = kPrimary;
    t.textSelection.cursor = kPrimary;
    t.textSelection.handle = kPrimary;
    t.textSelection.selection = 0x38F5B301u;
    return t;
}

std::string ReportWorkspacePalette::extraStylesheet() {
    return fmt::format(".{0} button.suggested-action:disabled, .{0} button.filled:disabled "
                       "{{ background-color: {1}; color: {2}; }}\n",
                       kStyleClass, vondi::cssColor(kLine), vondi::cssColor(kHint));
}

void ReportWorkspacePalette::apply(Gtk::Widget& root, const vondi::AppThemeData& base) {
    vondi::applyScopedAppTheme(root, theme(base), kStyleClass);
    // The extra rules reach the subtree's buttons only from the screen, above the scoped sheet.
    static Glib::RefPtr<Gtk::CssProvider> extra;
    if (!extra) {
        extra = Gtk::CssProvider::create();
        extra->load_from_data(extraStylesheet());
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), extra,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    }
}

}  // namespace quillory
