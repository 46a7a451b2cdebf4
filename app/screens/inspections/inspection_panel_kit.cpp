/*
 * Builds the tinted GTK pieces of the site-visit views: a rounded panel, a round icon badge, and a
 * badge beside two labels. Each constructor assembles its widgets once, then gives a theme
 * follower a callback that sets fills, inks and text styles, so colours are set in those callbacks
 * alone. Tones become a fill and ink pair through one switch, which the badge and the exported
 * function share.
 */
#include "app/screens/inspections/inspection_panel_kit.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm.h>

namespace quillory {

namespace {

using Tint = InspectionTint;

Tint tintOf(const vondi::AppThemeData& theme, InspectionTone tone) {
    const auto& s = theme.colorScheme;
    switch (tone) {
        case InspectionTone::primary: return {s.primaryContainer, s.onPrimaryContainer};
        case InspectionTone::secondary: return {s.secondaryContainer, s.onSecondaryContainer};
        case InspectionTone::tertiary: return {s.tertiaryContainer, s.onTertiaryContainer};
        case InspectionTone::error: return {s.errorContainer, s.onErrorContainer};
        case InspectionTone::neutral: return {s.surfaceContainerHighest, s.onSurfaceVariant};
    }
    // Reached only by a value outside the enumerators, such as a cast integer, which then looks
    // like primary. The switch has no default label, so a compiler can warn when a new tone lacks
    // its case.
    return {s.primaryContainer, s.onPrimaryContainer};
}

}  // namespace

InspectionTint inspectionTint(const vondi::AppThemeData& theme, InspectionTone tone) { return tintOf(theme, tone); }

namespace {

// Wraps the C widget and marks it managed: the container it is packed into then owns it, so
// callers must pack what they get.
Gtk::Widget* kitIcon(const std::string& name, int size) { return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

}  // namespace

InspectionPanel::InspectionPanel(InspectionPanelOptions options) : vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 10) {
    set_name("inspection_panel");
    // Margins inside the card, not a border width: the card's own box takes no border space.
    constexpr int kInset = 16;
    // Both stay null when their option is absent. The theme callback below copies these pointers,
    // so it tests each one before use.
    Gtk::Widget* glyph = nullptr;
    Gtk::Label* title = nullptr;
    if (options.icon || options.title) {
        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        if (options.icon) {
            glyph = kitIcon(*options.icon, 20);
            header->pack_start(*glyph, false, false);
        }
        if (options.title) {
            title = Gtk::make_managed<Gtk::Label>();
            title->set_use_markup(false);
            title->set_text(*options.title);
            title->set_name("inspection_panel_title");
            title->set_xalign(0);
            title->set_ellipsize(Pango::ELLIPSIZE_END);
            header->pack_start(*title, true, true);
            if (options.trailing) header->pack_end(*options.trailing, false, false);
        }
        header->set_margin_start(kInset);
        header->set_margin_end(kInset);
        header->set_margin_top(kInset);
        pack_start(*header, false, false);
    }
    content_.set_margin_start(kInset);
    content_.set_margin_end(kInset);
    content_.set_margin_bottom(kInset);
    // Without a header the content is the topmost child and brings the top inset itself; otherwise
    // the header already carries it.
    if (!options.icon && !options.title) content_.set_margin_top(kInset);
    pack_start(content_, true, true);
    const bool emphasised = options.emphasised;
    // Captures this and raw child pointers, so it must not outlive the panel. follow_ owns it and
    // is declared after content_, so it is destroyed before content_ and before the base class
    // lets the children go.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this, glyph, title, emphasised](const vondi::AppThemeData& theme) {
        const auto& s = theme.colorScheme;
        setLook({.fill = emphasised ? s.primaryContainer : s.surfaceContainerLow, .radius = vondi::AppShape::lg});
        const vondi::Argb ink = emphasised ? s.onPrimaryContainer : s.onSurface;
        // On a neutral panel the icon is primary while the title is onSurface; on an emphasised
        // one both use onPrimaryContainer.
        if (glyph) vondi::setDocInk(*glyph, emphasised ? s.onPrimaryContainer : s.primary);
        if (title) vondi::setLabelTextStyle(*title, theme.textTheme.titleSmall, ink);
    });
}

InspectionBadge::InspectionBadge(const std::string& name, InspectionTone tone, int diameter)
    : vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("inspection_badge");
    // A size request is only a minimum; the start and centre alignments keep a larger parent from
    // stretching the badge out of round.
    set_size_request(diameter, diameter);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    // Integer half of the diameter: the default 36 gives an 18 pixel icon, and 37 gives 18 as
    // well.
    Gtk::Widget* glyph = kitIcon(name, diameter / 2);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*glyph, true, true);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this, glyph, tone](const vondi::AppThemeData& theme) {
        const Tint tint = tintOf(theme, tone);
        setLook({.fill = tint.fill, .radius = vondi::AppShape::pill});
        vondi::setDocInk(*glyph, tint.ink);
    });
}

InspectionStat::InspectionStat(const std::string& name, const std::string& value, const std::string& caption,
                               InspectionTone tone)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
    set_name("inspection_stat");
    pack_start(*Gtk::make_managed<InspectionBadge>(name, tone), false, false);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_valign(Gtk::ALIGN_CENTER);
    // The labels are members rather than managed widgets, so the theme callback reaches them
    // through this. A text too long for its row ends in an ellipsis.
    for (Gtk::Label* label : {&value_, &caption_}) {
        label->set_use_markup(false);
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_lines(1);
        column->pack_start(*label, false, false);
    }
    value_.set_text(value);
    value_.set_name("inspection_stat_value");
    caption_.set_text(caption);
    caption_.set_name("inspection_stat_caption");
    pack_start(*column, true, true);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        vondi::setLabelTextStyle(value_, theme.textTheme.titleMedium, theme.colorScheme.onSurface, true);
        vondi::setLabelTextStyle(caption_, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    });
}

}  // namespace quillory
