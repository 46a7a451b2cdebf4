#pragma once

// Refilling the open body of a collapsible section in place, for sections
// whose content changes while they stay open.

#include "vondi_common/theme/app_theme.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace vondi {
class DocFoldedList;
class DocSection;
}  // namespace vondi

namespace quillory {

// Replaces the children of section's body, when it is built, by children
// (managed), spacing apart as the section lays them out; else drops them.
inline constexpr int kDetailSectionSpacing = 12;

// A wrapping label aligned left in style and color (managed), named name when given.
Gtk::Label* detailLabel(const std::string& text, const vondi::TextStyle& style, vondi::Argb color,
                        const std::string& name = {});

// A folded column of count rows, previewCount shown at first, that builds
// only the rows it shows (row(i) makes row i, managed).
vondi::DocFoldedList* lazyFoldedColumn(int count, int previewCount, std::function<Gtk::Widget*(int)> row,
                                       int spacing = 0);

// A running circular indicator of size × size named name, centred in a full-width row.
Gtk::Widget* centredIndicator(const std::string& name, int size);

// A full-width row holding widget (managed) at its start: a section stretches its children.
Gtk::Widget* startAligned(Gtk::Widget* widget);

// The colours and text styles a widget last built in: placing it under an
// equal theme need not build it again.
class BuiltTheme {
public:
    // True, and remembered, when theme's colours or text styles differ from the last.
    bool changed(const vondi::AppThemeData& theme);

private:
    std::optional<vondi::ColorScheme> scheme_;
    vondi::TextTheme text_;
};

void refillSectionBody(vondi::DocSection& section, const std::vector<Gtk::Widget*>& children, int spacing);

}  // namespace quillory
