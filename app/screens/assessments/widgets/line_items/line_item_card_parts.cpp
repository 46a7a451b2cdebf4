#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"

#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/spinner.h>
#include <pangomm/attrlist.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

namespace quillory {

using vondi::AppThemeData;
using vondi::Argb;

namespace {

constexpr double kTurnMicroseconds = 200'000;

// One screen-wide sheet for the rows' fixed looks: a list of many rows adds
// a class each rather than a stylesheet each.
void addRowLook(Gtk::Widget& widget, const char* styleClass) {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    if (!provider) {
        provider = Gtk::CssProvider::create();
        provider->load_from_data(
            "button.quillory-line-item-chevron { padding: 0; min-width: 0; min-height: 0; }\n"
            "button.quillory-line-item-actions { padding: 2px; min-width: 0; min-height: 0; }\n");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    widget.get_style_context()->add_class(styleClass);
}

// The stock theme recolours its tick (and the partial dash) from an SVG for
// every new ticked check: a few milliseconds per row. Drawn through the icon
// theme, the same asset is loaded once and shared. Only where the stock theme
// is in use and its assets resolve by name; elsewhere checks keep the theme's own.
constexpr const char* kStockThemeAssets = "/org/gtk/libgtk/theme/Adwaita/assets";
constexpr const char* kSharedCheckClass = "quillory-line-item-check";

// The theme the toolkit draws with: the environment's choice wins over the setting.
std::string drawingThemeName() {
    if (const char* forced = g_getenv("GTK_THEME")) {
        const std::string_view name(forced);
        return std::string(name.substr(0, name.rfind(':')));
    }
    auto settings = Gtk::Settings::get_default();
    return settings ? settings->property_gtk_theme_name().get_value().raw() : std::string();
}

bool stockCheckMarksResolve() {
    const std::string theme = drawingThemeName();
    // Other themes named after the stock one carry their own assets.
    if (theme != "Adwaita" && theme != "Adwaita-dark") return false;
    GtkIconTheme* icons = gtk_icon_theme_get_default();
    if (!icons) return false;
    // The assets join the icon theme only as a last resort for names it lacks; an
    // icon theme with marks of its own would win the lookup, so it is left alone.
    static bool assetsAdded = false;
    if (!assetsAdded) {
        if (gtk_icon_theme_has_icon(icons, "check-symbolic") || gtk_icon_theme_has_icon(icons, "dash-symbolic")) {
            return false;
        }
        gtk_icon_theme_add_resource_path(icons, kStockThemeAssets);
        assetsAdded = true;
    }
    for (const char* name : {"check-symbolic", "dash-symbolic"}) {
        GtkIconInfo* info = gtk_icon_theme_lookup_icon(icons, name, 14, GTK_ICON_LOOKUP_USE_BUILTIN);
        const char* file = info ? gtk_icon_info_get_filename(info) : nullptr;
        const bool stock = file && std::string_view(file).find(kStockThemeAssets) != std::string_view::npos;
        if (info) g_object_unref(info);
        if (!stock) return false;
    }
    return true;
}

// The sheet is on the screen only while the marks it names are the stock ones:
// checked again whenever the theme or the icon theme changes.
void followCheckMarkThemes() {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    if (provider) return;
    provider = Gtk::CssProvider::create();
    // Insensitive marks keep the theme's own: their faded colour comes out a shade
    // apart through the icon theme.
    provider->load_from_data(
        "checkbutton.quillory-line-item-check check:checked:not(:disabled) { -gtk-icon-source: "
        "-gtk-icontheme(\"check-symbolic\"); }\n"
        "checkbutton.quillory-line-item-check check:indeterminate:not(:disabled) { -gtk-icon-source: "
        "-gtk-icontheme(\"dash-symbolic\"); }\n");
    static bool installed = false;
    const auto refresh = [] {
        const bool wanted = stockCheckMarksResolve();
        if (wanted == installed) return;
        auto screen = Gdk::Screen::get_default();
        if (!screen) return;
        if (wanted) {
            Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        } else {
            Gtk::StyleContext::remove_provider_for_screen(screen, provider);
        }
        installed = wanted;
    };
    refresh();
    if (auto settings = Gtk::Settings::get_default()) {
        settings->property_gtk_theme_name().signal_changed().connect(refresh);
        settings->property_gtk_icon_theme_name().signal_changed().connect(refresh);
    }
}

void shareCheckMarks(Gtk::Widget& widget) {
    followCheckMarkThemes();
    // At a larger scale the shared load draws the mark at its unscaled size: such
    // checks keep the theme's own.
    const auto follow = [&widget] {
        auto style = widget.get_style_context();
        if (widget.get_scale_factor() == 1) {
            style->add_class(kSharedCheckClass);
        } else {
            style->remove_class(kSharedCheckClass);
        }
    };
    follow();
    widget.property_scale_factor().signal_changed().connect(follow);
}

std::int64_t clockMicros() { return engine::Clock::current().monotonicNow().count(); }

void insertSize(Pango::AttrList& attrs, double size, unsigned start = 0, unsigned end = G_MAXUINT) {
    Pango::Attribute attr(pango_attr_size_new_absolute(static_cast<int>(size * PANGO_SCALE)), false);
    attr.set_start_index(start);
    attr.set_end_index(end);
    attrs.insert(attr);
}

void insertColor(Pango::AttrList& attrs, Argb c) {
    auto fg = Pango::Attribute::create_attr_foreground(vondi::redOf(c) * 257, vondi::greenOf(c) * 257,
                                                        vondi::blueOf(c) * 257);
    attrs.insert(fg);
    if (vondi::alphaOf(c) < 255) {
        auto alpha = Pango::Attribute::create_attr_foreground_alpha(std::max(1, vondi::alphaOf(c) * 257));
        attrs.insert(alpha);
    }
}

}  // namespace

// ---- Checkbox ----

LineItemCheckbox::LineItemCheckbox(const std::string& name, std::optional<bool> selectionState, bool triState,
                                   bool plainValue, std::function<void(bool)> onChanged)
    : selectionState_(selectionState), triState_(triState), plainValue_(plainValue), onChanged_(std::move(onChanged)) {
    set_name(name);
    set_size_request(24, 24);
    set_valign(Gtk::ALIGN_START);
    set_focus_on_click(false);
    shareCheckMarks(*this);
    showInputs();
}

void LineItemCheckbox::showInputs() {
    restoring_ = true;
    if (triState_) {
        set_inconsistent(!selectionState_.has_value());
        set_active(selectionState_.value_or(false));
    } else {
        set_inconsistent(false);
        set_active(plainValue_);
    }
    restoring_ = false;
}

void LineItemCheckbox::on_toggled() {
    Gtk::CheckButton::on_toggled();
    if (restoring_) return;
    const bool wanted = triState_ ? lineItemTriStateTapValue(selectionState_) : !plainValue_;
    // What shows stays the host's inputs until it rebuilds with the new value.
    showInputs();
    if (auto onChanged = onChanged_) onChanged(wanted);
}

// ---- Chevron toggle ----

LineItemChevronToggle::LineItemChevronToggle(const std::string& name, bool expanded, Argb color,
                                             std::string expandedTooltip, std::string collapsedTooltip,
                                             std::function<void()> onToggle)
    : expanded_(expanded),
      color_(color),
      expandedTooltip_(std::move(expandedTooltip)),
      collapsedTooltip_(std::move(collapsedTooltip)),
      turns_(expanded ? 0.25 : 0) {
    set_name(name);
    set_relief(Gtk::RELIEF_NONE);
    set_focus_on_click(false);
    set_valign(Gtk::ALIGN_START);
    set_size_request(26, 26);
    addRowLook(*this, "quillory-line-item-chevron");
    set_tooltip_text(expanded_ ? expandedTooltip_ : collapsedTooltip_);
    icon_ = Gtk::manage(new Gtk::DrawingArea());
    gtk_widget_set_has_window(GTK_WIDGET(icon_->gobj()), FALSE);
    icon_->set_size_request(18, 18);
    icon_->signal_draw().connect(sigc::mem_fun(*this, &LineItemChevronToggle::draw));
    add(*icon_);
    icon_->show();
    signal_clicked().connect([onToggle = std::move(onToggle)] {
        if (onToggle) onToggle();
    });
}

LineItemChevronToggle::~LineItemChevronToggle() {
    if (tickId_) remove_tick_callback(tickId_);
}

void LineItemChevronToggle::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    set_tooltip_text(expanded_ ? expandedTooltip_ : collapsedTooltip_);
    if (!get_mapped()) {
        turns_ = expanded_ ? 0.25 : 0;
        icon_->queue_draw();
        return;
    }
    fromTurns_ = turns_;
    startedUs_ = clockMicros();
    if (!tickId_) tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return tick(); });
}

bool LineItemChevronToggle::tick() {
    const double target = expanded_ ? 0.25 : 0;
    const double progress = std::clamp((clockMicros() - startedUs_) / kTurnMicroseconds, 0.0, 1.0);
    const double eased = progress < 0.5 ? 2 * progress * progress : 1 - std::pow(-2 * progress + 2, 2) / 2;
    turns_ = fromTurns_ + (target - fromTurns_) * eased;
    icon_->queue_draw();
    if (progress < 1) return true;
    turns_ = target;
    tickId_ = 0;
    return false;
}

bool LineItemChevronToggle::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto glyph = vondi::materialIconCodepoint("chevron_right");
    if (!glyph) return false;
    gchar buffer[8] = {};
    const gint length = g_unichar_to_utf8(static_cast<gunichar>(*glyph), buffer);
    auto layout = icon_->create_pango_layout(std::string(buffer, static_cast<std::size_t>(length)));
    Pango::FontDescription font;
    font.set_family(vondi::kMaterialIconsFamily);
    font.set_absolute_size(18 * PANGO_SCALE);
    layout->set_font_description(font);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    cr->translate(icon_->get_allocated_width() / 2.0, icon_->get_allocated_height() / 2.0);
    cr->rotate(turns_ * 2 * M_PI);
    cr->move_to(-textWidth / 2.0, -textHeight / 2.0);
    cr->set_source_rgba(vondi::redOf(color_) / 255.0, vondi::greenOf(color_) / 255.0, vondi::blueOf(color_) / 255.0,
                        vondi::alphaOf(color_) / 255.0);
    layout->show_in_cairo_context(cr);
    return true;
}

// ---- Action menu ----

LineItemActionMenu::LineItemActionMenu(const AppThemeData& theme, std::vector<LineItemMenuEntry> entries,
                                       std::function<void(const std::string&)> choose)
    : primary_(theme.colorScheme.primary),
      error_(theme.colorScheme.error),
      ink_(theme.colorScheme.onSurface),
      entries_(std::move(entries)),
      choose_(std::move(choose)) {
    set_name("line_item_actions");
    set_relief(Gtk::RELIEF_NONE);
    set_focus_on_click(false);
    set_valign(Gtk::ALIGN_START);
    set_tooltip_text("Line item actions");
    addRowLook(*this, "quillory-line-item-actions");
    signal_clicked().connect(sigc::mem_fun(*this, &LineItemActionMenu::open));
}

namespace {

constexpr int kMenuGlyphSize = 18;

// The empty button's size already holds the sheet's least content size
// (min-width, min-height): the glyph widens it only past that, as a child did.
void holdGlyph(const Gtk::Widget& button, Gtk::Orientation orientation, int& minimum, int& natural) {
    auto style = const_cast<Gtk::Widget&>(button).get_style_context();
    const Gtk::StateFlags state = style->get_state();
    const Gtk::Border margin = style->get_margin(state), border = style->get_border(state),
                      padding = style->get_padding(state);
    const int frame = orientation == Gtk::ORIENTATION_HORIZONTAL
                          ? margin.get_left() + margin.get_right() + border.get_left() + border.get_right() +
                                padding.get_left() + padding.get_right()
                          : margin.get_top() + margin.get_bottom() + border.get_top() + border.get_bottom() +
                                padding.get_top() + padding.get_bottom();
    minimum = std::max(minimum, frame + kMenuGlyphSize);
    natural = std::max(natural, frame + kMenuGlyphSize);
}

}  // namespace

void LineItemActionMenu::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Button::get_preferred_width_vfunc(minimum, natural);
    holdGlyph(*this, Gtk::ORIENTATION_HORIZONTAL, minimum, natural);
}

void LineItemActionMenu::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Button::get_preferred_height_vfunc(minimum, natural);
    holdGlyph(*this, Gtk::ORIENTATION_VERTICAL, minimum, natural);
}

void LineItemActionMenu::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void LineItemActionMenu::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

bool LineItemActionMenu::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::Button::on_draw(cr);
    static const vondi::IconGlyph dots{vondi::kMaterialIconsFamily, "more_vert", "MaterialIcons",
                                       vondi::materialIconCodepoint("more_vert"), kMenuGlyphSize, "material-icon"};
    // The content box, where the button would have put its child.
    auto style = get_style_context();
    const Gtk::StateFlags state = style->get_state();
    const Gtk::Border margin = style->get_margin(state), border = style->get_border(state),
                      padding = style->get_padding(state);
    const int left = margin.get_left() + border.get_left() + padding.get_left();
    const int top = margin.get_top() + border.get_top() + padding.get_top();
    const int width = get_allocated_width() - left - margin.get_right() - border.get_right() - padding.get_right();
    const int height = get_allocated_height() - top - margin.get_bottom() - border.get_bottom() - padding.get_bottom();
    // As a stylesheet colour comes out: each channel a byte.
    const Argb ink = vondi::withOpacity(ink_, 0.6);
    cr->save();
    cr->translate(left, top);
    cr->set_source_rgba(vondi::redOf(ink) / 255.0, vondi::greenOf(ink) / 255.0, vondi::blueOf(ink) / 255.0,
                        vondi::alphaOf(ink) / 255.0);
    vondi::paintIconGlyph(GTK_WIDGET(gobj()), cr->cobj(), dots, width, height);
    cr->restore();
    return true;
}

LineItemActionMenu::~LineItemActionMenu() { popover_.cancel(); }

bool LineItemActionMenu::isOpen() const { return *open_; }

void LineItemActionMenu::open() {
    if (*open_) return;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("line_item_actions_menu");
    auto open = open_;
    for (const LineItemMenuEntry& entry : entries_) {
        const Argb color = entry.destructive ? error_ : primary_;
        auto* row = Gtk::manage(new Gtk::Button());
        row->set_name("line_item_menu_" + entry.value);
        row->set_relief(Gtk::RELIEF_NONE);
        row->set_size_request(160, 36);
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        box->pack_start(*lineItemIcon(entry.icon, 14, color), false, false);
        box->pack_start(*lineItemTextLabel("line_item_menu_label_" + entry.value, entry.label, 14, 400,
                                           entry.destructive ? error_ : ink_),
                        false, false);
        row->add(*box);
        row->show_all();
        // Only copies go to the loop: the row, the menu and the card may all be gone by then.
        row->signal_clicked().connect([this, value = entry.value, open] {
            auto choose = choose_;
            *open = false;
            popover_.cancel();
            Glib::signal_idle().connect_once([choose, value] {
                if (choose) choose(value);
            });
        });
        column->pack_start(*row, false, false);
    }
    column->show();
    *open_ = true;
    popover_ = engine::ui::showPopover(*this, *column);
    if (auto* popover = dynamic_cast<Gtk::Popover*>(column->get_parent())) {
        popover->set_name("line_item_actions_popover");
        popover->set_position(Gtk::POS_BOTTOM);
        popover->signal_closed().connect([open] { *open = false; });
    }
}

LineItemActionMenu* lineItemRowMenu(const AppThemeData& theme, LineItemRowActions actions) {
    auto entries = lineItemMenuEntries(static_cast<bool>(actions.onEdit), static_cast<bool>(actions.onCreateChild),
                                       static_cast<bool>(actions.onDelete));
    auto choose = [actions = std::move(actions)](const std::string& value) {
        if (value == "edit" && actions.onEdit) actions.onEdit(actions.item);
        if (value == "create_child" && actions.onCreateChild) actions.onCreateChild(actions.item);
        if (value == "details" && actions.onShowDetails) actions.onShowDetails();
        if (value == "delete" && actions.onDelete) actions.onDelete(actions.item);
    };
    return Gtk::manage(new LineItemActionMenu(theme, std::move(entries), std::move(choose)));
}

// ---- Texts and chips ----

Gtk::Label* lineItemTextLabel(const std::string& name, const std::string& text, double size, int weight, Argb color,
                              int lines) {
    auto* label = Gtk::manage(new Gtk::Label());
    engine::ui::setTestKey(*label, name);
    label->set_use_markup(false);
    label->set_text(text);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    if (lines > 1) {
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        label->set_lines(lines);
    } else {
        label->set_single_line_mode(true);
    }
    Pango::AttrList attrs;
    insertSize(attrs, size);
    auto weightAttr = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(weight));
    attrs.insert(weightAttr);
    insertColor(attrs, color);
    label->set_attributes(attrs);
    return label;
}

Gtk::Label* lineItemCostLabel(const Gtk::Widget& context, const std::string& name, double cost, double size,
                              Argb color, bool ellipsize) {
    const CostText text = LineItemsComponents::costText(context, CostTextStyle{size}, cost);
    std::string whole;
    Pango::AttrList attrs;
    insertSize(attrs, size);
    auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attrs.insert(bold);
    insertColor(attrs, color);
    for (const CostTextSpan& span : text.spans) {
        const auto start = static_cast<unsigned>(whole.size());
        whole += span.text;
        if (span.fontSize) insertSize(attrs, *span.fontSize, start, static_cast<unsigned>(whole.size()));
    }
    auto* label = Gtk::manage(new Gtk::Label());
    engine::ui::setTestKey(*label, name);
    label->set_use_markup(false);
    label->set_text(whole);
    label->set_attributes(attrs);
    label->set_single_line_mode(true);
    label->set_xalign(0);
    label->set_valign(Gtk::ALIGN_CENTER);
    if (ellipsize) label->set_ellipsize(Pango::ELLIPSIZE_END);
    return label;
}

LineItemPill* lineItemChip(const std::string& name, const std::string& text, Argb textColor, Argb fill) {
    PillSpec pill;
    pill.fill = fill;
    pill.border = vondi::withOpacity(textColor, 0.4);
    pill.radius = 8;
    pill.runs = {{text, textColor, 600, 11}};
    auto* chip = Gtk::manage(new LineItemPill(std::move(pill), {}));
    engine::ui::setTestKey(*chip, name);
    chip->set_valign(Gtk::ALIGN_CENTER);
    chip->setAccessible(text);
    return chip;
}

Gtk::Widget* lineItemNameAsTestKey(Gtk::Widget* widget) {
    if (!widget) return nullptr;
    engine::ui::setTestKey(*widget, widget->get_name());
    gtk_widget_set_name(GTK_WIDGET(widget->gobj()), nullptr);
    return widget;
}

Gtk::Widget* lineItemStatusSpinner(const AppThemeData& theme, vondi::ProcessingStatus status) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("line_item_status_spinner");
    spinner->set_size_request(16, 16);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_tooltip_text(std::string(processingStatusLabel(status)));
    vondi::setSharedStylesheet(*spinner, "line_item_status_spinner",
                            "spinner { color: " + vondi::cssColor(theme.colorScheme.primary) + "; }");
    spinner->start();
    return spinner;
}

bool lineItemLinkLaunchable(const std::string& href) {
    const std::string lower = vondi::lowerAscii(vondi::trimWhitespace(href));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0;
}

Gtk::Widget* lineItemDescriptionBody(const AppThemeData& theme, const std::string& markdown) {
    const vondi::ColorScheme& scheme = theme.colorScheme;
    AppMarkdownBodyArgs args;
    args.data = markdown;
    MarkdownStyleSheet& sheet = args.styleSheet;
    sheet.p.fontSize = 12;
    sheet.p.color = vondi::withOpacity(scheme.onSurface, 0.75);
    sheet.strong.fontWeight = 600;
    sheet.strong.color = scheme.primary;
    sheet.em.color = scheme.tertiary;
    sheet.code.fontSize = 11;
    sheet.code.fontFamily = "monospace";
    sheet.a.color = scheme.primary;
    sheet.linkUnderline = scheme.primary;
    sheet.listBullet.color = sheet.p.color;
    sheet.blockSpacing = 4;
    args.onTapLink = [](const std::string&, const std::string& href, const std::string&) {
        if (lineItemLinkLaunchable(href)) engine::unawaited(url_launcher::launchUrl(href));
    };
    Gtk::Widget* body = makeAppMarkdownBody(std::move(args));
    body->set_name("line_item_card_description");
    return body;
}

namespace {

class WidthCap : public Gtk::Box {
public:
    explicit WidthCap(int maxWidth) : maxWidth_(maxWidth) {}

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_width_vfunc(minimum, natural);
        minimum = std::min(minimum, maxWidth_);
        natural = std::min(natural, maxWidth_);
    }

private:
    int maxWidth_;
};

}  // namespace

Gtk::Widget* lineItemWidthCap(Gtk::Widget& child, int maxWidth) {
    auto* cap = Gtk::manage(new WidthCap(maxWidth));
    cap->set_name("line_item_width_cap");
    cap->pack_start(child, true, true);
    return cap;
}

Gtk::Box* lineItemRowBox(const char* name, Gtk::Orientation orientation, int spacing) {
    auto* box = Gtk::manage(new Gtk::Box(orientation, spacing));
    box->set_name(name);
    return box;
}

vondi::DocTagWrap* lineItemChipWrap(const char* name, Gtk::Align align) {
    auto* wrapping = Gtk::manage(new vondi::DocTagWrap(8, 6, align));
    wrapping->set_name(name);
    return wrapping;
}

void lineItemPack(Gtk::Box& box, Gtk::Widget* widget, bool expand) {
    if (widget) box.pack_start(*widget, expand, expand);
}

void lineItemPack(vondi::DocTagWrap& wrapping, Gtk::Widget* widget) {
    if (widget) wrapping.append(*widget);
}

}  // namespace quillory
