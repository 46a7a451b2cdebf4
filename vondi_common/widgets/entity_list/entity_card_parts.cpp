#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/entity_list/entity_card_dates.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <pango/pango.h>

#include <atkmm/object.h>
#include <cstdio>
#include <set>
#include <vector>

namespace vondi {

namespace {

constexpr char32_t kPersonGlyph = 0xE19F;

}  // namespace

void applySharedStyle(Gtk::Widget& widget, const std::string& className, const std::string& declarations) {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    static std::set<std::string> known;
    static std::string rules;
    if (known.insert(className).second) {
        rules += "." + className + " { " + declarations + " }\n";
        if (!provider) {
            provider = Gtk::CssProvider::create();
            if (auto screen = Gdk::Screen::get_default()) {
                Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
            }
        }
        provider->load_from_data(rules);
    }
    widget.get_style_context()->add_class(className);
}

std::string colorClass(const std::string& prefix, Argb color) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", color);
    return prefix + "-" + hex;
}

void setEntityCardTextStyle(Gtk::Label& label, const TextStyle& style, int weight, Argb color, double lineHeight) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes,
                           pango_attr_size_new_absolute(static_cast<int>(style.fontSize.value_or(14) * PANGO_SCALE)));
    pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(weight)));
    if (style.letterSpacing && *style.letterSpacing != 0) {
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(*style.letterSpacing * PANGO_SCALE)));
    }
    pango_attr_list_insert(attributes, pango_attr_foreground_new(static_cast<guint16>(redOf(color) * 257),
                                                                 static_cast<guint16>(greenOf(color) * 257),
                                                                 static_cast<guint16>(blueOf(color) * 257)));
    pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(static_cast<guint16>(alphaOf(color) * 257)));
    if (lineHeight > 0) pango_attr_list_insert(attributes, pango_attr_line_height_new(lineHeight));
    gtk_label_set_attributes(label.gobj(), attributes);
    pango_attr_list_unref(attributes);
}

Gtk::Widget* entityCardGlyph(char32_t codePoint, int size, Argb color) {
    auto* glyph = Gtk::manage(Glib::wrap(lucideIcon(codePoint, size)));
    applySharedStyle(*glyph, colorClass("entity-card-ink", color), "color: " + cssColor(color) + ";");
    return glyph;
}

namespace {

void fillPill(Gtk::Widget& pill, Argb color) {
    applySharedStyle(pill, colorClass("entity-card-pill", color),
                     "padding: 3px 8px; border-radius: " + std::to_string(static_cast<int>(AppShape::md)) +
                         "px; background-color: " + cssColor(withOpacity(color, 0.12)) + ";");
}

}  // namespace

EntityCardPill::EntityCardPill(const std::string& label, Argb color, std::optional<char32_t> lucideIcon,
                               Gtk::Widget* leading)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), color_(color) {
    set_name("entity-card-pill");
    fillPill(*this, color);
    if (leading) {
        leading->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*leading, false, false);
    } else if (lucideIcon) {
        glyph_ = entityCardGlyph(*lucideIcon, 12, color);
        glyph_->set_name("entity-card-pill-icon");
        pack_start(*glyph_, false, false);
    }
    text_ = Gtk::manage(new Gtk::Label(label));
    text_->set_name("entity-card-pill-label");
    text_->set_use_markup(false);
    text_->set_xalign(0);
    styleLabel(label);
    pack_start(*text_, false, false);
    show_all();
}

void EntityCardPill::styleLabel(const std::string& label) {
    // Only a label of several words can wrap; a lone word keeps the cheaper one-line sizing.
    const bool words = label.find(' ') != std::string::npos;
    text_->set_line_wrap(words);
    if (words) text_->set_line_wrap_mode(Pango::WRAP_WORD);
    setEntityCardTextStyle(*text_, appThemeOf(*this).textTheme.labelSmall, 600, color_);
}

void EntityCardPill::setLabel(const std::string& label, Argb color) {
    if (label == text_->get_text() && color == color_) return;
    if (color != color_) {
        get_style_context()->remove_class(colorClass("entity-card-pill", color_));
        fillPill(*this, color);
        if (glyph_) {
            glyph_->get_style_context()->remove_class(colorClass("entity-card-ink", color_));
            applySharedStyle(*glyph_, colorClass("entity-card-ink", color), "color: " + cssColor(color) + ";");
        }
        color_ = color;
    }
    if (label != text_->get_text()) text_->set_text(label);
    styleLabel(label);
}

EntityCardFact::EntityCardFact(char32_t lucideIcon, const std::string& text, std::optional<std::string> tooltip)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3) {
    set_name("entity-card-fact");
    const auto& theme = appThemeOf(*this);
    const Argb ink = theme.colorScheme.onSurfaceVariant;
    glyph_ = entityCardGlyph(lucideIcon, 13, ink);
    Gtk::Widget* glyph = glyph_;
    glyph->set_name("entity-card-fact-icon");
    glyph->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*glyph, false, false);
    label_ = Gtk::manage(new Gtk::Label(text));
    Gtk::Label* label = label_;
    label->set_name("entity-card-fact-text");
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    setEntityCardTextStyle(*label, theme.textTheme.bodySmall, theme.textTheme.bodySmall.fontWeight.value_or(400), ink);
    pack_start(*label, false, false);
    if (tooltip) {
        set_tooltip_text(*tooltip);
        // Read as the one tooltip, not as a glyph and a text.
        get_accessible()->set_name(*tooltip);
        label->get_accessible()->set_name(*tooltip);
        glyph->get_accessible()->set_name("");
    }
    show_all();
}

void EntityCardFact::setText(const std::string& text, const std::optional<std::string>& tooltip) {
    if (label_->get_text() != text) label_->set_text(text);
    if (tooltip && get_tooltip_text() != *tooltip) {
        set_tooltip_text(*tooltip);
        get_accessible()->set_name(*tooltip);
        label_->get_accessible()->set_name(*tooltip);
        glyph_->get_accessible()->set_name("");
    }
}

std::string EntityCardInitialBadge::initialOf(const std::string& text) {
    const std::string trimmed(trimWhitespace(text));
    if (trimmed.empty() || !g_utf8_validate(trimmed.data(), static_cast<gssize>(trimmed.size()), nullptr)) {
        if (trimmed.empty()) return {};
        return std::string(1, trimmed[0]);
    }
    // The first cursor position after the start ends the first grapheme.
    const glong chars = g_utf8_strlen(trimmed.data(), static_cast<gssize>(trimmed.size()));
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
    pango_get_log_attrs(trimmed.data(), static_cast<int>(trimmed.size()), -1, pango_language_get_default(),
                        attrs.data(), static_cast<int>(attrs.size()));
    glong end = 1;
    while (end < chars && !attrs[static_cast<std::size_t>(end)].is_cursor_position) ++end;
    const char* stop = g_utf8_offset_to_pointer(trimmed.data(), end);
    const std::string cluster(trimmed.data(), static_cast<std::size_t>(stop - trimmed.data()));
    gchar* upper = g_utf8_strup(cluster.data(), static_cast<gssize>(cluster.size()));
    std::string out(upper);
    g_free(upper);
    return out;
}

EntityCardInitialBadge::EntityCardInitialBadge(const std::string& name, const std::string& tooltip)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("entity-card-initial-badge");
    set_tooltip_text(tooltip);
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_START);
    const auto& theme = appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    set_size_request(18, 18);
    applySharedStyle(*this, colorClass("entity-card-initial", scheme.secondaryContainer),
                     "min-width: 18px; min-height: 18px; border-radius: 9px; background-color: " +
                         cssColor(scheme.secondaryContainer) + ";");
    showInitial(initialOf(name));
    show_all();
}

void EntityCardInitialBadge::showInitial(const std::string& initial) {
    const auto& theme = appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    // The other kind of centre goes first: out of the box, then deleted.
    const auto drop = [this](auto*& part) {
        if (!part) return;
        remove(*part);
        delete part;
        part = nullptr;
    };
    if (initial.empty()) {
        if (placeholder_) return;
        drop(initial_);
        auto* glyph = entityCardGlyph(kPersonGlyph, 11, scheme.onSecondaryContainer);
        glyph->set_name("entity-card-initial-placeholder");
        set_center_widget(*glyph);
        glyph->show();
        placeholder_ = glyph;
        return;
    }
    if (initial_) {
        if (initial_->get_text() != initial) initial_->set_text(initial);
        return;
    }
    drop(placeholder_);
    auto* label = Gtk::manage(new Gtk::Label(initial));
    label->set_name("entity-card-initial");
    label->set_use_markup(false);
    setEntityCardTextStyle(*label, theme.textTheme.labelSmall, 600, scheme.onSecondaryContainer, 1.0);
    set_center_widget(*label);
    label->show();
    initial_ = label;
}

void EntityCardInitialBadge::setPerson(const std::string& name, const std::string& tooltip) {
    if (get_tooltip_text() != tooltip) set_tooltip_text(tooltip);
    showInitial(initialOf(name));
}

EntityCardAge::EntityCardAge(const DateTime& timestamp, const std::string& label)
    : Gtk::Label(formatEntityCardAge(timestamp)) {
    set_name("entity-card-age");
    set_use_markup(false);
    const auto& theme = appThemeOf(*this);
    setEntityCardTextStyle(*this, theme.textTheme.labelSmall, theme.textTheme.labelSmall.fontWeight.value_or(500),
                           theme.colorScheme.onSurfaceVariant);
    set_tooltip_text(label + " " + formatEntityCardDate(timestamp));
}

void EntityCardAge::setTimestamp(const DateTime& timestamp, const std::string& label) {
    const std::string age = formatEntityCardAge(timestamp);
    if (get_text() != age) set_text(age);
    const std::string tip = label + " " + formatEntityCardDate(timestamp);
    if (get_tooltip_text() != tip) set_tooltip_text(tip);
}

}  // namespace vondi
