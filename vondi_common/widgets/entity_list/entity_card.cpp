#include "vondi_common/widgets/entity_list/entity_card.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <gtkmm.h>

#include <array>
#include <cstdio>
#include <set>

namespace vondi {

namespace {

void styleLabel(Gtk::Label& label, double size, int weight, Argb color) {
    auto attributes = Pango::AttrList();
    auto font = Pango::Attribute::create_attr_size_absolute(static_cast<int>(size * PANGO_SCALE));
    attributes.insert(font);
    auto bold = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(weight));
    attributes.insert(bold);
    auto ink = Pango::Attribute::create_attr_foreground(((color >> 16) & 0xFF) * 257, ((color >> 8) & 0xFF) * 257,
                                                        (color & 0xFF) * 257);
    attributes.insert(ink);
    auto alpha = Pango::Attribute::create_attr_foreground_alpha(((color >> 24) & 0xFF) * 257);
    attributes.insert(alpha);
    label.set_attributes(attributes);
}

// Moves a part into box, keeping it alive between its two parents.
void moveInto(Gtk::Widget& part, Gtk::Box& box, bool expand = false) {
    part.reference();
    if (auto* parent = part.get_parent()) parent->remove(part);
    box.pack_start(part, expand, expand);
    part.unreference();
}

Gtk::Box* box(Gtk::Orientation orientation, int spacing, const char* name = nullptr) {
    auto* b = Gtk::manage(new Gtk::Box(orientation, spacing));
    if (name) b->set_name(name);
    return b;
}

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

EntityCardPill::EntityCardPill(const std::string& label, Argb color, std::optional<char32_t> lucideIcon) {
    set_name("entity-card-pill");
    set_visible_window(false);
    auto* row = box(Gtk::ORIENTATION_HORIZONTAL, 4, "entity-card-pill-body");
    applySharedStyle(*row, colorClass("entity-card-pill", color),
                     "padding: 2px 8px; border-radius: 999px; background-color: " + cssColor(withOpacity(color, 0.12)) +
                         ";");
    if (lucideIcon) {
        auto* glyph = Gtk::manage(Glib::wrap(vondi::lucideIcon(*lucideIcon, 12)));
        glyph->set_name("entity-card-pill-icon");
        applySharedStyle(*glyph, colorClass("entity-card-ink", color), "color: " + cssColor(color) + ";");
        row->pack_start(*glyph, false, false);
    }
    auto* text = Gtk::manage(new Gtk::Label(label));
    text->set_name("entity-card-pill-label");
    text->set_use_markup(false);
    styleLabel(*text, 11, 600, color);
    row->pack_start(*text, false, false);
    add(*row);
    show_all();
}

EntityCardInitialBadge::EntityCardInitialBadge(const std::string& name, const std::string& tooltip) {
    set_name("entity-card-initial-badge");
    set_visible_window(false);
    set_tooltip_text(tooltip);
    const auto& scheme = appThemeOf(*this).colorScheme;
    auto* circle = box(Gtk::ORIENTATION_HORIZONTAL, 0, "entity-card-initial-circle");
    circle->set_size_request(18, 18);
    circle->set_valign(Gtk::ALIGN_CENTER);
    applySharedStyle(*circle, colorClass("entity-card-initial", scheme.secondaryContainer),
                     "min-width: 18px; min-height: 18px; border-radius: 9px; background-color: " +
                         cssColor(scheme.secondaryContainer) + ";");
    const Glib::ustring trimmed(std::string(trimWhitespace(name)));
    if (trimmed.empty()) {
        auto* glyph = Gtk::manage(Glib::wrap(materialIcon("person", 12)));
        glyph->set_name("entity-card-initial-placeholder");
        applySharedStyle(*glyph, colorClass("entity-card-ink", scheme.onSecondaryContainer),
                         "color: " + cssColor(scheme.onSecondaryContainer) + ";");
        circle->set_center_widget(*glyph);
    } else {
        auto* initial = Gtk::manage(new Gtk::Label(Glib::ustring(1, Glib::Unicode::toupper(trimmed[0]))));
        initial->set_name("entity-card-initial");
        initial->set_use_markup(false);
        styleLabel(*initial, 10, 700, scheme.onSecondaryContainer);
        circle->set_center_widget(*initial);
    }
    add(*circle);
    show_all();
}

EntityCardForm EntityCard::formFor(EntityCardLayout layout, int width) {
    if (layout == EntityCardLayout::list) return width >= kInlineWidth ? EntityCardForm::inlineRow : EntityCardForm::stacked;
    return width >= kRichGridWidth ? EntityCardForm::richGrid : EntityCardForm::stacked;
}

std::string EntityCard::timestampText(const std::string& label, const std::optional<DateTime>& when) {
    if (!when) return {};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto day = when->toLocal().calendarDay();
    std::string text = std::to_string(day.day) + " " + kMonths[(day.month - 1) % 12] + " " + std::to_string(day.year);
    return label.empty() ? text : label + " " + text;
}

EntityCard::EntityCard(EntityCardOptions options)
    : options_(std::move(options)),
      form_(options_.layout == EntityCardLayout::list ? EntityCardForm::inlineRow : EntityCardForm::richGrid) {
    set_name(options_.layout == EntityCardLayout::list ? options_.listKey : options_.gridKey);
    set_visible_window(false);
    const auto& theme = appThemeOf(*this);
    const auto& scheme = theme.colorScheme;

    title_ = Gtk::manage(new Gtk::Label(options_.title));
    title_->set_name("entity-card-title");
    title_->set_use_markup(false);
    title_->set_xalign(0);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    styleLabel(*title_, theme.textTheme.titleSmall.fontSize.value_or(14), 600, scheme.onSurface);
    parts_.push_back(title_);

    const std::string description(trimWhitespace(options_.description.value_or("")));
    if (!description.empty()) {
        description_ = Gtk::manage(new Gtk::Label(description));
        description_->set_name("entity-card-description");
        description_->set_use_markup(false);
        description_->set_xalign(0);
        // Wrapping, or GTK asks room for one line while two are drawn, over the pills below.
        description_->set_line_wrap(true);
        description_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        description_->set_ellipsize(Pango::ELLIPSIZE_END);
        description_->set_lines(2);
        styleLabel(*description_, 12, 400, scheme.onSurfaceVariant);
        parts_.push_back(description_);
    }
    if (!options_.facts.empty()) {
        factsRow_ = box(Gtk::ORIENTATION_HORIZONTAL, 8, "entity-card-facts");
        for (auto* fact : options_.facts) factsRow_->pack_start(*fact, false, false);
        parts_.push_back(factsRow_);
    }
    pillsRow_ = box(Gtk::ORIENTATION_HORIZONTAL, 6, "entity-card-pills");
    for (auto* pill : options_.pills) {
        pill->set_valign(Gtk::ALIGN_CENTER);
        pillsRow_->pack_start(*pill, false, false);
    }
    parts_.push_back(pillsRow_);
    if (options_.status) {
        options_.status->set_valign(Gtk::ALIGN_CENTER);
        parts_.push_back(options_.status);
    }
    const std::string when = timestampText(options_.timestampLabel, options_.timestamp);
    if (!when.empty()) {
        timestamp_ = Gtk::manage(new Gtk::Label(when));
        timestamp_->set_name("entity-card-timestamp");
        styleLabel(*timestamp_, 11, 400, scheme.onSurfaceVariant);
        parts_.push_back(timestamp_);
    }
    if (options_.leading) {
        options_.leading->set_tooltip_text(options_.leadingTooltip);
        options_.leading->set_valign(Gtk::ALIGN_START);
    }
    if (options_.trailing) options_.trailing->set_valign(Gtk::ALIGN_START);

    // Presses on the card's own surface open the record; its controls take their own.
    signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != 1 || !options_.onTap) return false;
        options_.onTap();
        return true;
    });
    arrange(form_);
}

EntityCard::~EntityCard() { pendingArrange_.disconnect(); }

void EntityCard::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::EventBox::on_size_allocate(allocation);
    const auto wanted = formFor(options_.layout, allocation.get_width());
    if (wanted == form_ || pendingArrange_.connected()) return;
    // Parts change parents outside the allocation: on the idle turn after it.
    pendingArrange_ = Glib::signal_idle().connect([this] {
        const auto form = formFor(options_.layout, get_allocated_width());
        if (form != form_) arrange(form);
        return false;
    });
}

void EntityCard::arrange(EntityCardForm form) {
    form_ = form;
    const auto& scheme = appThemeOf(*this).colorScheme;
    // Every part is held while the old frame goes.
    std::vector<Gtk::Widget*> held;
    for (auto* part : parts_) held.push_back(part);
    if (options_.leading) held.push_back(options_.leading);
    if (options_.trailing) held.push_back(options_.trailing);
    for (auto* part : held) {
        part->reference();
        if (auto* parent = part->get_parent()) parent->remove(*part);
    }
    if (frame_) {
        remove();
        delete frame_;
        frame_ = nullptr;
    }

    const bool inlineRow = form == EntityCardForm::inlineRow;
    frame_ = Gtk::manage(new Gtk::Box(inlineRow ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL, 0));
    frame_->set_name("entity-card-frame");
    const std::string accent = cssColor(options_.accentColor);
    applySharedStyle(*frame_, colorClass(inlineRow ? "entity-card-row" : "entity-card-tile", options_.accentColor) +
                                  "-" + colorClass("on", scheme.surface),
                     "background-color: " + cssColor(scheme.surface) + "; border: 1px solid " +
                         cssColor(scheme.outlineVariant) + "; border-radius: 12px; " +
                         (inlineRow ? "border-left: 4px solid " : "border-top: 3px solid ") + accent + ";");
    frame_->set_opacity(options_.dimmed ? 0.55 : 1.0);
    body_ = box(inlineRow ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL, inlineRow ? 12 : 6,
                inlineRow ? "entity-card-inline" : form == EntityCardForm::richGrid ? "entity-card-rich" : "entity-card-stacked");
    body_->set_margin_start(12);
    body_->set_margin_end(8);
    body_->set_margin_top(inlineRow ? 10 : 12);
    body_->set_margin_bottom(inlineRow ? 10 : 12);
    frame_->pack_start(*body_, true, true);

    if (inlineRow) {
        if (options_.leading) moveInto(*options_.leading, *body_);
        auto* text = box(Gtk::ORIENTATION_VERTICAL, 2);
        text->set_valign(Gtk::ALIGN_CENTER);
        moveInto(*title_, *text);
        if (description_) moveInto(*description_, *text);
        if (factsRow_) moveInto(*factsRow_, *text);
        body_->pack_start(*text, true, true);
        moveInto(*pillsRow_, *body_);
        if (options_.status) moveInto(*options_.status, *body_);
        if (timestamp_) moveInto(*timestamp_, *body_);
        if (options_.trailing) moveInto(*options_.trailing, *body_);
    } else {
        auto* top = box(Gtk::ORIENTATION_HORIZONTAL, 8);
        if (options_.leading) moveInto(*options_.leading, *top);
        moveInto(*title_, *top, true);
        if (options_.trailing) moveInto(*options_.trailing, *top);
        body_->pack_start(*top, false, false);
        if (description_) moveInto(*description_, *body_);
        if (factsRow_) moveInto(*factsRow_, *body_);
        moveInto(*pillsRow_, *body_);
        if (form == EntityCardForm::richGrid) {
            // The rich card ends with a row of status and timestamp.
            auto* bottom = box(Gtk::ORIENTATION_HORIZONTAL, 8);
            if (options_.status) moveInto(*options_.status, *bottom);
            if (timestamp_) {
                timestamp_->reference();
                if (auto* parent = timestamp_->get_parent()) parent->remove(*timestamp_);
                bottom->pack_end(*timestamp_, false, false);
                timestamp_->unreference();
            }
            body_->pack_start(*bottom, false, false);
        } else {
            if (options_.status) {
                auto* statusRow = box(Gtk::ORIENTATION_HORIZONTAL, 0);
                moveInto(*options_.status, *statusRow);
                body_->pack_start(*statusRow, false, false);
            }
            if (timestamp_) {
                timestamp_->set_xalign(0);
                moveInto(*timestamp_, *body_);
            }
        }
    }
    for (auto* part : held) part->unreference();
    add(*frame_);
    frame_->show_all();
}

}  // namespace vondi
