#include "app/screens/assessments/tender/widgets/assessment_measurements_panel_views.h"

#include "app/models/measurement_batch.h"
#include "app/models/twin_lit_style.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/tender/widgets/measurement_panel_figures.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/line_items/edited_lock_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_quick_edit_row.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "app/services/api/assessment_measurements_api.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

using vondi::Argb;

// An Argb packs alpha, red, green and blue from the high byte down, and cairo wants each as a
// fraction of 1. For 0xFF2E7D32 the bytes are 255, 46, 125 and 50, which gives alpha 1.0, red
// 0.18, green 0.49 and blue 0.20.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Argb colour) {
    cr->set_source_rgba(((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0,
                        ((colour >> 24) & 0xFF) / 255.0);
}

// Fills the widget's own area: the context a widget draws in reaches past it.
void fillArea(const Cairo::RefPtr<Cairo::Context>& cr, const Gtk::Widget& widget, Argb colour) {
    setSource(cr, colour);
    cr->rectangle(0, 0, widget.get_allocated_width(), widget.get_allocated_height());
    cr->fill();
}

// A bar of the given width down the left edge, from x.
void leftBar(const Cairo::RefPtr<Cairo::Context>& cr, double x, double width, double height, Argb colour) {
    setSource(cr, colour);
    cr->rectangle(x, 0, width, height);
    cr->fill();
}

// The radius is half the shorter side. At 100 by 36 it is 18: the first arc runs from bottom to
// top round the left end, centred at (18, 18), and the second from top to bottom round the right
// end, centred at (82, 18). The lines between them come from joining the arcs and closing the
// path.
void pill(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, Argb colour) {
    const double r = std::min(width, height) / 2;
    // Without a new sub-path, cairo would draw a line from any current point left on the context
    // to the start of the first arc.
    cr->begin_new_sub_path();
    cr->arc(r, height / 2, r, M_PI / 2, 3 * M_PI / 2);
    cr->arc(width - r, height / 2, r, 3 * M_PI / 2, M_PI / 2);
    cr->close_path();
    setSource(cr, colour);
    cr->fill();
}

// The label's text in colour, keeping its other attributes.
void inkLabel(Gtk::Label& label, Argb colour) {
    auto attributes = label.get_attributes();
    // A label that was never given attributes returns a null list, which cannot be changed, so an
    // empty one takes its place.
    if (!attributes.gobj()) attributes = Pango::AttrList();
    // Pango colours have 16 bits a channel. Multiplying by 257 repeats the byte, so 0xFF becomes
    // 0xFFFF and 0x2E becomes 0x2E2E, which spans the full range. The alpha byte is dropped, so
    // inks are opaque.
    auto foreground = Pango::Attribute::create_attr_foreground(static_cast<guint16>(((colour >> 16) & 0xFF) * 257),
                                                               static_cast<guint16>(((colour >> 8) & 0xFF) * 257),
                                                               static_cast<guint16>((colour & 0xFF) * 257));
    // Change replaces a foreground already in the list where insert would add another, so repeated
    // theme changes do not pile up colours, and weight or strike-through stay as they were.
    attributes.change(foreground);
    label.set_attributes(attributes);
}

// The label of a button made with a text.
Gtk::Label* buttonLabel(Gtk::Button& button) { return dynamic_cast<Gtk::Label*>(button.get_child()); }

// In pixels. It sizes the focus bar of a measurement row and the margin that row leaves for its
// bars.
constexpr double kBarWidth = 3;

// Returns a managed label: the container it is packed into owns and deletes it. The name
// identifies the widget to lookups and to the code that picks labels by name, so changing one can
// change behaviour.
Gtk::Label* plainLabel(const std::string& text, const std::string& name) {
    // Plain text: labels and units come from the server.
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    return label;
}

// Figures in the given weight with tabular digits, so columns of them line up.
void setFigureStyle(Gtk::Label& label, Pango::Weight weight) {
    // Starts from an empty list, so whatever the label had before is lost, a colour included. Call
    // this before inkLabel, which keeps what it finds.
    auto attributes = Pango::AttrList();
    auto bold = Pango::Attribute::create_attr_weight(weight);
    attributes.insert(bold);
    auto features = Pango::Attribute::create_attr_font_features("tnum");
    attributes.insert(features);
    label.set_attributes(attributes);
}

// The callback moves into the click handler. An empty one makes a button that does nothing, where
// calling it unchecked would throw, so callers may pass an optional callback straight through.
Gtk::Button* actionButton(const std::string& text, const std::string& name, std::function<void()> onPressed) {
    auto* button = Gtk::manage(new Gtk::Button(text));
    button->set_name(name);
    button->signal_clicked().connect([onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    return button;
}

// Every widget named name under root, internal children included, depth first.
struct NamedSearch {
    // Refers to the name and does not copy it. Brace-initialising this aggregate from a literal
    // keeps the temporary string alive as long as the search itself; giving the struct a
    // constructor would end that and leave the reference dangling.
    const std::string& name;
    std::vector<Gtk::Widget*> found;
};

// Has the signature of a GTK container callback so that it can hand itself to the container for
// its children. A parent is recorded before its descendants, and the last entry is therefore the
// last match in tree order.
void collectNamed(GtkWidget* widget, gpointer data) {
    auto* search = static_cast<NamedSearch*>(data);
    if (gtk_widget_get_name(widget) == search->name) search->found.push_back(Glib::wrap(widget));
    // The forall variant also visits internal children, which the foreach variant leaves out.
    if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), collectNamed, search);
}

// The icon comes as a raw GTK widget, so it is wrapped and managed here to be owned by its
// container. It is shown at once and does not depend on a later show_all.
Gtk::Widget* icon(std::string_view name, int size) {
    auto* widget = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    widget->show();
    return widget;
}

// A flat button showing an icon, with text after it when given.
Gtk::Button* iconButton(std::string_view iconName, const std::string& text, const std::string& name,
                        std::function<void()> onPressed) {
    // Starts from a text button to reuse its name and click wiring. A button holds one child, so
    // the label has to be removed before the box with the icon can be added. The child is then a
    // box, and buttonLabel returns null for such a button.
    auto* button = actionButton("", name, std::move(onPressed));
    button->remove();
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    content->pack_start(*icon(iconName, 16), false, false);
    if (!text.empty()) content->pack_start(*plainLabel(text, name + "_text"), false, false);
    content->show_all();
    button->add(*content);
    button->set_relief(Gtk::RELIEF_NONE);
    return button;
}

// The caption is also part of the widget name, so "AREAS" gives measurement_total_AREAS. The tile
// takes over the optional extra widget and places it below the figures; null leaves it out.
Gtk::Widget* totalTile(const std::string& caption, const std::vector<std::string>& lines, Gtk::Widget* more) {
    auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    tile->set_name("measurement_total_" + caption);
    tile->get_style_context()->add_class("frame");
    auto* head = plainLabel(caption, "measurement_total_caption");
    head->get_style_context()->add_class("dim-label");
    tile->pack_start(*head, false, false);
    for (const auto& line : lines) {
        auto* figure = plainLabel(line, "measurement_total_line");
        setFigureStyle(*figure, Pango::WEIGHT_BOLD);
        tile->pack_start(*figure, false, false);
    }
    if (more) tile->pack_start(*more, false, false);
    return tile;
}

}  // namespace

Gtk::Widget* measurementEmptyState() {
    return Gtk::manage(new PaneMessage({.title = "Nothing measured yet",
                                        .detail = "Measure on a drawing and the figures gather here by layer.",
                                        .tone = PaneTone::neutral}));
}

// Unlike the plain empty state, this one has measurements to point to on other pages, so it
// carries a button that leads there next to the count.
Gtk::Widget* measurementNothingOnThisPage(int elsewhereCount, std::function<void()> onShowAllPages) {
    return Gtk::manage(new PaneMessage(
        {.title = "Nothing is measured on this page",
         .detail = elsewhereText(elsewhereCount),
         .action = actionButton("Show all pages", "measurement_show_all_pages", std::move(onShowAllPages)),
         .tone = PaneTone::neutral}));
}

Gtk::Widget* measurementErrorState(std::function<void()> onRetry) {
    return Gtk::manage(new PaneMessage({.title = "Could not load measurements",
                                        .action = actionButton("Try again", "measurement_retry", std::move(onRetry)),
                                        .tone = PaneTone::danger}));
}

std::string layerVisibilityTooltip(LayerVisibility visibility) {
    // With no default case, a compiler that checks enum switches can report a state that was added
    // without a text. The return after the switch covers a value outside the enum.
    switch (visibility) {
        case LayerVisibility::shown: return "Hide this layer on the drawing";
        case LayerVisibility::partlyHidden: return "Hidden on some drawings — tap to hide it on all of them";
        case LayerVisibility::hidden: return "Show this layer on the drawing";
    }
    return {};
}

// The options move into a member first, and the handlers read them through this, so the callbacks
// live as long as the header. Chevron, glyph, dimming and tooltip are chosen once, from the state
// the options hold at construction.
MeasurementLayerHeader::MeasurementLayerHeader(engine::Ref ref, MeasurementLayerHeaderOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 6), options_(std::move(options)) {
    const auto& name = options_.name;
    set_name("measurement_layer_" + name);
    auto* strip = Gtk::manage(new Gtk::Button());
    strip->set_name("measurement_layer_toggle_" + name);
    strip->set_relief(Gtk::RELIEF_NONE);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    content->pack_start(*plainLabel(options_.collapsed ? "▸" : "▾", "measurement_layer_chevron"), false, false);
    content->pack_start(*Gtk::manage(new vondi::MeasurementSwatch(
                            options_.colour ? std::optional<std::string>(vondi::MeasurementSwatch::hexOf(*options_.colour))
                                            : std::nullopt,
                            std::nullopt, 10)),
                        false, false);
    auto* title = plainLabel(name, "measurement_layer_name");
    // The title takes the spare width and shortens with an ellipsis, so a long layer name does not
    // push the summary pill or the buttons out of the row.
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    if (options_.visibility == LayerVisibility::hidden) title->get_style_context()->add_class("dim-label");
    content->pack_start(*title, true, true);
    content->pack_start(*Gtk::manage(new TonePill(options_.summary, PaneTone::neutral)), false, false);
    strip->add(*content);
    strip->signal_clicked().connect([this] {
        if (options_.onToggle) options_.onToggle();
    });
    pack_start(*strip, true, true);

    // Two glyphs and dimming tell three states apart: shown is a bright ◉, partly hidden a dimmed
    // ◉, and hidden a dimmed ◌. The dim class is added below for anything but shown.
    auto* visible = actionButton(options_.visibility == LayerVisibility::hidden ? "◌" : "◉",
                                 "measurement_layer_visible_" + name, [this] {
                                     if (options_.onToggleVisibility) options_.onToggleVisibility();
                                 });
    visible->set_relief(Gtk::RELIEF_NONE);
    visible->set_tooltip_text(layerVisibilityTooltip(options_.visibility));
    if (options_.visibility != LayerVisibility::shown) visible->get_style_context()->add_class("dim-label");
    pack_start(*visible, false, false);

    menu_ = Gtk::manage(new Gtk::Menu());
    // The handler calls its function without a check, and an empty one would throw. Rename and
    // recolour are therefore added only when their callbacks are set, which also keeps entries
    // that cannot act out of the menu, while the last entry checks inside its own function.
    const auto entry = [this](const std::string& text, const std::string& key, const std::function<void()>& run) {
        auto* item = Gtk::manage(new Gtk::MenuItem(text));
        item->set_name(key);
        item->signal_activate().connect([run] { run(); });
        menu_->append(*item);
    };
    if (options_.onRename) entry("Rename layer", "measurement_layer_rename", options_.onRename);
    if (options_.onRecolour) entry("Change colour", "measurement_layer_recolour", options_.onRecolour);
    entry("Show only this layer", "measurement_layer_show_only", [this] {
        if (options_.onShowOnly) options_.onShowOnly();
    });
    // The menu is a popup and not a child in the header's box, so show_all_children below does not
    // reach its entries.
    menu_->show_all();
    auto* menuButton = Gtk::manage(new Gtk::MenuButton());
    menuButton->set_name("measurement_layer_menu_" + name);
    menuButton->set_tooltip_text("Layer options");
    menuButton->set_relief(Gtk::RELIEF_NONE);
    menuButton->set_popup(*menu_);
    pack_start(*menuButton, false, false);
    show_all_children();
}

MeasurementLayerHeader::~MeasurementLayerHeader() = default;

// A layer without a colour takes the theme's outline colour. Asking for the theme on each draw
// means that a redraw after a theme change picks up the new colour.
Argb MeasurementLayerHeader::stripFill() const {
    return vondi::withOpacity(options_.colour ? *options_.colour : vondi::appThemeOf(*this).colorScheme.outline, 0.1);
}

bool MeasurementLayerHeader::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The fill comes first because the base class draws the children; painted afterwards it would
    // tint the text and buttons too.
    fillArea(cr, *this, stripFill());
    return View::on_draw(cr);
}

// Entries are identified by page key, with "all" as the id of the entry for every page. The
// callback receives that id, not the label shown to the user.
MeasurementPageSelector::MeasurementPageSelector(engine::Ref ref, const std::string& value, const std::vector<std::string>& pages,
                                                 const std::map<std::string, std::string>& fileNames,
                                                 std::function<void(const std::string&)> onChanged)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 6), onChanged_(std::move(onChanged)) {
    set_name("measurement_page_selector_box");
    get_style_context()->add_class("frame");
    pack_start(*icon("description", 16), false, false);
    dropDown_ = Gtk::manage(new Gtk::ComboBoxText());
    dropDown_->set_name("measurement_page_selector");
    // The combo box makes its own text cells, so they are looked up to keep a long file name on
    // one line and shorten it instead of widening the panel.
    for (auto* cell : dropDown_->get_cells())
        if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
            text->property_ellipsize() = Pango::ELLIPSIZE_END;
            text->property_single_paragraph_mode() = true;
        }
    dropDown_->append("all", "All pages");
    for (const auto& key : pages) dropDown_->append(key, measurementPageLabel(key, fileNames));
    // Selected before the handler is connected, so building the widget does not report a change.
    dropDown_->set_active_id(value);
    dropDown_->signal_changed().connect([this] {
        const auto id = dropDown_->get_active_id();
        // Changes made by code are filtered out by the flag. The id is empty when no entry is
        // active, and that is not passed on as a choice.
        if (selecting_ || id.empty() || !onChanged_) return;
        onChanged_(id);
    });
    pack_start(*dropDown_, true, true);
    show_all_children();
}

MeasurementPageSelector::~MeasurementPageSelector() = default;

// Refills the list without telling the callback. If the value is neither "all" nor one of the page
// keys, no entry matches and the box is left with nothing selected.
void MeasurementPageSelector::setEntries(const std::string& value, const std::vector<std::string>& pages,
                                         const std::map<std::string, std::string>& fileNames) {
    // Emptying the list drops the active entry and selecting the value sets one again, and both
    // can emit the changed signal. The flag has to cover the whole stretch, or the owner would be
    // told of choices the user did not make.
    selecting_ = true;
    dropDown_->remove_all();
    dropDown_->append("all", "All pages");
    for (const auto& key : pages) dropDown_->append(key, measurementPageLabel(key, fileNames));
    dropDown_->set_active_id(value);
    selecting_ = false;
}

// Moves the selection without calling back, so the owner can pass on its own state without
// starting a loop. An id that is not in the list leaves the current selection in place.
void MeasurementPageSelector::select(const std::string& value) {
    if (dropDown_->get_active_id() == value) return;
    selecting_ = true;
    dropDown_->set_active_id(value);
    selecting_ = false;
}

MeasurementLinkCountButton::MeasurementLinkCountButton(engine::Ref ref, const std::string& measurementId,
                                                       int linkCount, int stagedCount, bool linksOpen,
                                                       std::function<void()> onPressed)
    : View(std::move(ref)), onPressed_(std::move(onPressed)) {
    set_name("measurement_expand_" + measurementId);
    set_label(linkCountText(linkCount, stagedCount));
    set_tooltip_text(linkCountTooltip(linkCount));
    // Minus one leaves the width to the label; the height is at least 36 pixels.
    set_size_request(-1, 36);
    set_relief(Gtk::RELIEF_NONE);
    signal_clicked().connect([this] {
        if (onPressed_) onPressed_();
    });
    // The counts are captured by value because the callback is kept for later theme changes, when
    // the constructor's parameters are gone.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this, stagedCount, linksOpen](const vondi::AppThemeData& theme) {
        const auto& scheme = theme.colorScheme;
        // Staged changes win over the open state: with two staged and the links open the ink is
        // tertiary, not primary. With nothing staged, open links give primary and closed ones the
        // muted surface ink.
        ink_ = stagedCount >= 1 ? scheme.tertiary : (linksOpen ? scheme.primary : scheme.onSurfaceVariant);
        if (auto* label = buttonLabel(*this)) inkLabel(*label, *ink_);
        // The pill behind the label is painted by on_draw from the same ink, so changing the
        // label's colour alone would leave the old pill in place.
        queue_draw();
    });
}

MeasurementLinkCountButton::~MeasurementLinkCountButton() = default;

bool MeasurementLinkCountButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Nothing is painted until a theme has supplied an ink. The pill is a faint tint of it and
    // goes in before the base class draws the label on top.
    if (ink_) pill(cr, get_allocated_width(), get_allocated_height(), vondi::withOpacity(*ink_, 0.1));
    return View::on_draw(cr);
}

// Shows one of three forms, tested in this order: a unit mismatch, a drift from the priced to the
// measured quantity, or the plain quantity. A mismatch hides the drift even when both are given,
// and the count of items still to measure is used only in the plain form.
MeasurementQuantityReading::MeasurementQuantityReading(engine::Ref ref, std::optional<double> quantity,
                                                       const std::optional<std::string>& unit,
                                                       const std::optional<QuantityDrift>& drift,
                                                       const std::optional<std::string>& mismatch, int toMeasureCount,
                                                       bool emphasised)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 4) {
    set_name("measurement_quantity_reading");
    if (mismatch) {
        auto* warning = plainLabel("⚠", "measurement_reading_warning");
        follow_ = std::make_unique<vondi::DocThemeFollow>(
            *this, [warning](const vondi::AppThemeData& theme) { inkLabel(*warning, theme.colorScheme.error); });
        pack_start(*warning, false, false);
        pack_start(*plainLabel(quantityWithUnit(quantity, unit), "measurement_reading_priced"), false, false);
        set_tooltip_text(*mismatch);
    } else if (drift) {
        // Both flags are stored because paint needs them again each time it rebuilds the
        // attributes, long after the constructor's arguments are gone.
        grows_ = driftGrows(*drift);
        emphasised_ = emphasised;
        auto* priced = plainLabel(formatQuantity(drift->quantity), "measurement_reading_priced");
        auto attributes = Pango::AttrList();
        auto strike = Pango::Attribute::create_attr_strikethrough(true);
        attributes.insert(strike);
        priced->set_attributes(attributes);
        priced->get_style_context()->add_class("dim-label");
        pack_start(*priced, false, false);
        auto* arrow = plainLabel("→", "measurement_reading_arrow");
        auto* figure = plainLabel(quantityWithUnit(drift->measured, drift->unit), "measurement_reading_measured");
        pack_start(*arrow, false, false);
        pack_start(*figure, false, false);
        // The struck-through priced figure stays out of this list and keeps its dimmed look;
        // arrow, measured figure and percentage share the drift colour.
        tinted_ = {arrow, figure};
        if (const auto percent = driftPercentText(*drift)) {
            auto* change = plainLabel(*percent, "measurement_reading_percent");
            pack_start(*change, false, false);
            tinted_.push_back(change);
        }
        // Runs after the list is complete. Since paint returns early when the colour has not
        // changed, a label added later would stay uncoloured until the colour next differs.
        paint();
        signal_style_updated().connect([this] { paint(); });
        // The colour is looked up from this widget, which has no parent while it is being built,
        // so it is looked up again once the widget is placed or moved in the tree.
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { paint(); });
    } else {
        std::string text = quantityWithUnit(quantity, unit);
        if (toMeasureCount > 0) {
            text += " · to measure";
            set_tooltip_text(toMeasureTooltip(toMeasureCount));
        }
        auto* priced = plainLabel(text, "measurement_reading_priced");
        priced->get_style_context()->add_class("dim-label");
        pack_start(*priced, false, false);
    }
    show_all_children();
}

MeasurementQuantityReading::~MeasurementQuantityReading() = default;

void MeasurementQuantityReading::paint() {
    // A growing quantity keeps its fixed green; a shrinking one takes the theme's error colour.
    const std::uint32_t colour = grows_ ? 0xFF2E7D32u : paneToneColor(*this, PaneTone::danger);
    // The signals that lead here can fire without a change of colour; remembering the last one
    // saves rebuilding the attributes and laying out the labels again.
    if (driftColour_ == colour) return;
    driftColour_ = colour;
    for (auto* widget : tinted_) {
        // The cast is unchecked and relies on the constructor putting nothing but labels in the
        // list.
        auto* label = static_cast<Gtk::Label*>(widget);
        auto attributes = Pango::AttrList();
        auto foreground = Pango::Attribute::create_attr_foreground(
            static_cast<guint16>(((colour >> 16) & 0xFF) * 257), static_cast<guint16>(((colour >> 8) & 0xFF) * 257),
            static_cast<guint16>((colour & 0xFF) * 257));
        attributes.insert(foreground);
        // The attribute list is rebuilt from nothing, so the measured figure's weight and tabular
        // digits must be added again each time. It is recognised by the name given in the
        // constructor, and renaming it there would lose both.
        if (label->get_name() == "measurement_reading_measured") {
            auto weight = Pango::Attribute::create_attr_weight(
                emphasised_ ? Pango::WEIGHT_BOLD : Pango::WEIGHT_SEMIBOLD);
            attributes.insert(weight);
            auto features = Pango::Attribute::create_attr_font_features("tnum");
            attributes.insert(features);
        }
        label->set_attributes(attributes);
    }
}

// The measurement pointer in the options is used at once and must not be null. The gestures cover
// just the top strip; the action buttons and drift lines below it lie outside, so pressing there
// is no tap on the row.
MeasurementRow::MeasurementRow(engine::Ref ref, MeasurementRowOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), options_(std::move(options)) {
    const auto& m = *options_.measurement;
    // A lit row goes by one fixed name in place of its id, so a lookup by measurement id has to
    // use the names of the inner widgets.
    set_name(options_.lit ? "measurement_lit_row" : "measurement_" + m.id);
    if (options_.ghosted) set_opacity(0.45);
    set_app_paintable(true);
    // Room for the lit and focus bars on the left edge.
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    // With a bar width of 3 this is 2 * 3 + 4 = 10 pixels: two bars side by side and a gap of 4
    // before the content.
    content->set_margin_start(static_cast<int>(2 * kBarWidth + 4));
    pack_start(*content, true, true);

    auto* events = Gtk::manage(new Gtk::EventBox());
    events->set_name("measurement_row_" + m.id);
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    if (options_.selecting) {
        auto* box = Gtk::manage(new Gtk::CheckButton());
        box->set_name("measurement_select_" + m.id);
        // Set before the handler is connected, so showing a row that is already selected does not
        // call onSelect.
        box->set_active(options_.selected);
        box->signal_toggled().connect([this, box] {
            // By the time the signal arrives the box has flipped, so its own state is the new one,
            // whereas the flag in the options still holds the old.
            if (options_.onSelect) options_.onSelect(box->get_active());
        });
        top->pack_start(*box, false, false);
    }
    top->pack_start(*Gtk::manage(new vondi::MeasurementSwatch(
                        m.color() ? std::optional<std::string>(vondi::MeasurementSwatch::hexOf(*m.color()))
                                  : std::nullopt,
                        m.origin, 10)),
                    false, false);
    auto* names = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* label = plainLabel(m.label, "measurement_label_" + m.id);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    names->pack_start(*label, false, false);
    if (const auto origin = measurementOriginLine(m.origin)) {
        auto* line = plainLabel(*origin, "measurement_origin_" + m.id);
        line->get_style_context()->add_class("dim-label");
        names->pack_start(*line, false, false);
    }
    top->pack_start(*names, true, true);
    if (m.disputed) {
        auto* warning = plainLabel("⚠", "measurement_disputed_" + m.id);
        // Only collected here; the theme callback at the end of the constructor gives it the error
        // colour.
        errorLabels_.push_back(warning);
        warning->set_tooltip_text(m.disputeReason.value_or("Needs review"));
        top->pack_start(*warning, false, false);
    }
    // A placeholder has nothing measured to show, so words stand where the figure would be.
    auto* figure = plainLabel(m.isPlaceholder() ? "to measure" : quantityWithUnit(m.value, m.unit),
                              "measurement_figure_" + m.id);
    setFigureStyle(*figure, Pango::WEIGHT_SEMIBOLD);
    top->pack_start(*figure, false, false);
    events->add(*top);
    content->pack_start(*events, false, false);

    // The widget does not hold a reference to its gestures, so they are kept in members; a local
    // would be destroyed at the end of the constructor. Acting on release instead of on press
    // leaves time for a long press to cancel the tap.
    press_ = Gtk::GestureMultiPress::create(*events);
    press_->signal_released().connect([this](int, double, double) { tapped(); });
    longPress_ = Gtk::GestureLongPress::create(*events);
    longPress_->signal_pressed().connect([this](double, double) {
        // The press became a long press: its release is no tap.
        press_->reset();
        longPressed();
    });

    auto* second = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    second->set_name("measurement_row_actions_" + m.id);
    second->set_halign(Gtk::ALIGN_END);
    if (m.editState && m.editState->locked)
        second->pack_start(*Gtk::manage(new EditedLockBadge(this->ref(), EditedLockBadgeInputs::fromEditState(*m.editState))),
                           false, false);
    // Needs both a measurement with origin "mark" and a callback. Without the check on the
    // callback the button would appear but do nothing.
    if (m.origin == "mark" && options_.onOpenSource)
        second->pack_start(*actionButton("Show on drawing", "measurement_show_on_drawing_" + m.id, options_.onOpenSource),
                           false, false);
    second->pack_start(*Gtk::manage(new MeasurementLinkCountButton(this->ref(), m.id, static_cast<int>(options_.linked.size()),
                                                            options_.stagedCount, options_.linksOpen, [this] {
                                                                if (options_.onToggleLinks) options_.onToggleLinks();
                                                            })),
                       false, false);
    content->pack_start(*second, false, false);
    // A line is added per linked item that has drifted. Items whose unit does not match are left
    // out here, though they still count in the links button above.
    for (const auto& link : options_.linked)
        if (link.drift && !link.unitMismatch()) content->pack_start(*driftLine(link), false, false);
    // Tested after the loop because driftLine adds to the tertiary labels. A row with neither kind
    // of label needs no theme callback and creates none.
    if (!tertiaryLabels_.empty() || !errorLabels_.empty())
        follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
            for (auto* label : tertiaryLabels_) inkLabel(*label, theme.colorScheme.tertiary);
            for (auto* label : errorLabels_) inkLabel(*label, theme.colorScheme.error);
        });
    show_all_children();
}

bool MeasurementRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const double height = get_allocated_height();
    double x = 0;
    if (options_.lit) {
        const auto decoration = twinLitRowDecoration(scheme);
        if (decoration.color) fillArea(cr, *this, *decoration.color);
        if (const auto& bar = decoration.leftBorder) {
            leftBar(cr, x, bar->width, height, bar->color);
            // Moves the start past the lit bar so that the focus bar stands next to it. With a lit
            // bar of width 3 the focus bar covers 3 to 6; in an unlit row it covers 0 to 3.
            x += bar->width;
        }
    }
    if (options_.focused) leftBar(cr, x, kBarWidth, height, scheme.primary);
    return View::on_draw(cr);
}

MeasurementRow::~MeasurementRow() = default;

// While selecting, a tap asks for the opposite of the current selection; otherwise it opens or
// closes the links. The stored flag is not changed here, so the row keeps its old state until its
// owner supplies a new one.
void MeasurementRow::tapped() {
    if (options_.selecting) {
        if (options_.onSelect) options_.onSelect(!options_.selected);
    } else if (options_.onToggleLinks) {
        options_.onToggleLinks();
    }
}

// Does not ask whether selecting is on, so a long press can begin a selection as well as change
// one.
void MeasurementRow::longPressed() {
    if (options_.onSelect) options_.onSelect(!options_.selected);
}

// Builds the line for one drifted item. Locked and skipped items are dimmed and lose their
// emphasis, and a skip button is added only where this measurement is the one to offer it.
Gtk::Widget* MeasurementRow::driftLine(const MeasurementLinkedLineItem& link) {
    const auto& item = *link.item;
    const std::string& measurementId = options_.measurement->id;
    // An item with no lock information counts as unlocked.
    const bool locked = item.isLocked.value_or(false);
    const bool skipped = options_.skipped.contains(item.id);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    line->set_name("measurement_drift_" + measurementId + "_" + item.id);
    line->set_margin_start(16);
    auto* name = plainLabel(item.name.value_or(item.id), "measurement_drift_name");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    line->pack_start(*name, true, true);
    auto* reading = Gtk::manage(new MeasurementQuantityReading(this->ref(), item.quantity, item.unit, link.drift,
                                                               link.unitMismatchReason, link.toMeasureCount,
                                                               !locked && !skipped));
    if (locked || skipped) reading->set_opacity(0.45);
    line->pack_start(*reading, false, false);
    // A locked item returns here, before the skip button, because there is no update to leave it
    // out of.
    if (locked) {
        auto* lock = Gtk::manage(new Gtk::EventBox());
        lock->set_name("measurement_locked_" + item.id);
        lock->add(*icon("lock", 14));
        lock->set_tooltip_text("Locked: the quantity stays as priced.");
        line->pack_start(*lock, false, false);
        return line;
    }
    const auto owner = options_.skipOwners.find(item.id);
    // Several measurements can feed one item, and the owner map names the one that offers the
    // choice. If A and B both feed an item and A owns it, A's row gets the button while B's shows
    // only the reading, still dimmed when the item is skipped.
    if (owner == options_.skipOwners.end() || owner->second.measurementId != measurementId) return line;
    if (const auto note = skipScopeNote(owner->second.backingCount))
        line->pack_start(*plainLabel(*note, "measurement_skip_scope_" + item.id), false, false);
    // The id is copied because the button outlives the reference to the link. The click asks for
    // the opposite of the state the line was built with.
    auto* skip = actionButton(skipped ? "↺" : "⊘", "measurement_skip_" + measurementId + "_" + item.id,
                              [this, id = item.id, skipped] {
                                  if (options_.onSkip) options_.onSkip(id, !skipped);
                              });
    skip->set_relief(Gtk::RELIEF_NONE);
    skip->set_tooltip_text(skipped ? "Include in the update" : "Leave out of the update");
    if (skipped)
        if (auto* icon = buttonLabel(*skip)) tertiaryLabels_.push_back(icon);
    line->pack_start(*skip, false, false);
    return line;
}

// Lists the linked items first, then the staged links that have not been applied, and last the
// button to link another. A staged unlink gets no tile of its own; it shows on the tile of the
// item it concerns.
MeasurementLinksSection::MeasurementLinksSection(engine::Ref ref, MeasurementLinksSectionOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), options_(std::move(options)) {
    set_name("measurement_links_" + options_.measurementId);
    set_margin_start(16);
    // Points into the staged changes held in the options, which were moved into the member
    // beforehand and stay unchanged while the tiles are built.
    std::vector<const MeasurementBatchChange*> pending;
    for (const auto& change : options_.stagedChanges)
        if (change.kind == MeasurementBatchChangeKind::link) pending.push_back(&change);
    // A staged link is enough to suppress this text, even though nothing is linked yet.
    if (options_.linked.empty() && pending.empty())
        pack_start(*plainLabel("This measurement feeds no line items yet.", "measurement_links_none"), false, false);
    for (const auto& link : options_.linked) pack_start(*linkedTile(link), false, false);
    for (const auto* change : pending) pack_start(*pendingTile(*change), false, false);
    auto* link = iconButton("add_link", "Link line item", "measurement_link_" + options_.measurementId, [this] {
        if (options_.onLinkLineItem) options_.onLinkLineItem();
    });
    link->set_halign(Gtk::ALIGN_START);
    pack_start(*link, false, false);
    // Created once all tiles exist, because they fill the list of inked widgets that this callback
    // goes through.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        for (const auto& inked : inked_) {
            const Argb colour = inked.ink == Ink::error ? theme.colorScheme.error : theme.colorScheme.tertiary;
            // The outline flag also says what the widget is: a box whose border is coloured, or a
            // label whose text is. The casts are unchecked, so an entry with the wrong flag would
            // be treated as the wrong type.
            if (inked.outline) {
                static_cast<vondi::DocBox*>(inked.widget)->setLook({.border = colour, .borderWidth = 1, .radius = 10});
            } else {
                inkLabel(*static_cast<Gtk::Label*>(inked.widget), colour);
            }
        }
    });
    show_all_children();
}

MeasurementLinksSection::~MeasurementLinksSection() = default;

// Marks a change that waits for the update and lets the user withdraw it. The key identifies the
// change to onWithdraw and must be the change's own.
Gtk::Widget* MeasurementLinksSection::stagedChip(const std::string& label, const std::string& key, Ink ink) {
    auto* chip = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 2));
    chip->set_name("measurement_staged_chip");
    chip->set_valign(Gtk::ALIGN_CENTER);
    auto* text = plainLabel(label, "measurement_staged_chip_label");
    text->set_margin_start(8);
    auto small = Pango::AttrList();
    auto scale = Pango::Attribute::create_attr_scale(PANGO_SCALE_SMALL);
    small.insert(scale);
    text->set_attributes(small);
    chip->pack_start(*text, false, false);
    // The chip is entered twice, once for its border and once for its text, so both follow the
    // same ink. The smaller text size set above survives, as inking keeps other attributes.
    inked_.push_back({chip, ink, true});
    inked_.push_back({text, ink, false});
    auto* withdraw = actionButton("✕", "measurement_withdraw_" + key, [this, key] {
        if (options_.onWithdraw) options_.onWithdraw(key);
    });
    withdraw->set_relief(Gtk::RELIEF_NONE);
    withdraw->set_tooltip_text("Withdraw");
    chip->pack_start(*withdraw, false, false);
    return chip;
}

Gtk::Widget* MeasurementLinksSection::linkedTile(const MeasurementLinkedLineItem& link) {
    const auto& item = *link.item;
    auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    tile->set_name("measurement_tile_" + options_.measurementId + "_" + item.id);
    auto* trailing = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    trailing->set_name("measurement_tile_trailing_" + item.id);
    if (item.editState && item.editState->locked)
        trailing->pack_start(
            *Gtk::manage(new EditedLockBadge(this->ref(), EditedLockBadgeInputs::fromEditState(*item.editState))),
            false, false);
    const MeasurementBatchChange* unlink = nullptr;
    // The search does not stop at the first match, so with several staged unlinks for one item the
    // last one supplies the key.
    for (const auto& change : options_.stagedChanges)
        if (change.kind == MeasurementBatchChangeKind::unlink && change.lineItemId == item.id) unlink = &change;
    // A staged unlink replaces the unlink button with a chip that can withdraw it, so the same
    // link cannot be staged for removal again from this tile.
    if (unlink) {
        trailing->pack_start(*stagedChip("Unlinks on update", unlink->key(), Ink::error), false, false);
    } else {
        auto* button = iconButton("link_off", "", "measurement_unlink_" + options_.measurementId + "_" + item.id,
                                  [this, link] {
                                      if (options_.onUnlink) options_.onUnlink(link);
                                  });
        button->set_tooltip_text("Unlink from this measurement");
        trailing->pack_start(*button, false, false);
    }
    trailing->show_all();
    const QsFormat format;
    const auto cost = item.cost();
    tile->pack_start(*Gtk::manage(new LineItemQuickEditRow(
                         this->ref(),
                         {.assessmentId = options_.assessmentId,
                          .lineItemId = item.id,
                          .name = item.name.value_or(item.id),
                          .quantity = item.quantity,
                          .unit = item.unit,
                          .rateText = item.unitPrice ? std::optional(format.rate(*item.unitPrice)) : std::nullopt,
                          .totalText = cost ? std::optional(format.total(*cost)) : std::nullopt,
                          .isGroup = item.lineItemType == "GROUP",
                          .onOpen = [this, id = item.id] {
                              if (options_.onOpenLineItem) options_.onOpenLineItem(id);
                          },
                          .trailing = trailing})),
                     false, false);
    // Passes false for emphasis, so a drifted figure here is semibold, where an active drift line
    // in the measurement row is bold.
    auto* reading = Gtk::manage(new MeasurementQuantityReading(this->ref(), item.quantity, item.unit, link.drift,
                                                               link.unitMismatchReason, link.toMeasureCount, false));
    reading->set_halign(Gtk::ALIGN_END);
    tile->pack_start(*reading, false, false);
    for (const auto& row : link.materialRows) {
        auto* line = plainLabel("▪ " + row->name.value_or(row->id) + "  " + quantityWithUnit(row->quantity, row->unit),
                                "measurement_material_" + row->id);
        line->set_margin_start(16);
        tile->pack_start(*line, false, false);
    }
    return tile;
}

// The change's key serves both as part of the tile's name and as the key its chip withdraws. The
// item's name comes from the change itself, as the item is not yet among the linked ones.
Gtk::Widget* MeasurementLinksSection::pendingTile(const MeasurementBatchChange& change) {
    const auto key = change.key();
    auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    tile->set_name("measurement_pending_" + key);
    tile->pack_start(*icon("link", 16), false, false);
    auto* name = plainLabel(change.lineItemName, "measurement_pending_name");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    inked_.push_back({name, Ink::tertiary, false});
    tile->pack_start(*name, true, true);
    tile->pack_start(*stagedChip("Links on update", key, Ink::tertiary), false, false);
    return tile;
}

MeasurementTotalsFooter::MeasurementTotalsFooter(engine::Ref ref,
                                                 const std::vector<AssessmentMeasurementListItem>& measurements)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4) {
    set_name("measurement_totals");
    const auto totals = measurementTotals(measurements);
    // Leaves the footer without children, which on_draw takes as the sign to paint no background.
    if (totals.empty()) return;
    auto* tiles = Gtk::manage(new Gtk::FlowBox());
    tiles->set_selection_mode(Gtk::SELECTION_NONE);
    tiles->set_column_spacing(8);
    tiles->set_row_spacing(8);
    // Totals can be non-empty and still give no tile, for instance when there is only an
    // untotalled line. The flag keeps an empty tile area and its spacing out of the footer.
    bool any = false;
    if (totals.area != 0) {
        tiles->add(*totalTile("AREAS", {formatQuantity(totals.area) + " m2"}, nullptr));
        any = true;
    }
    if (totals.length != 0) {
        tiles->add(*totalTile("LENGTHS", {formatQuantity(totals.length) + " m"}, nullptr));
        any = true;
    }
    if (!totals.counts.empty()) {
        std::vector<std::string> lines;
        // The tile lists at most three kinds and the rest go behind a button. With five kinds it
        // shows three lines and "+2 more"; the tooltip holds the other two, and the dialog all
        // five in sorted order.
        for (std::size_t i = 0; i < totals.counts.size() && i < 3; ++i) lines.push_back(countTotalLine(totals.counts[i]));
        Gtk::Widget* more = nullptr;
        if (totals.counts.size() > 3) {
            std::string tooltip;
            for (std::size_t i = 3; i < totals.counts.size(); ++i) {
                if (!tooltip.empty()) tooltip += '\n';
                tooltip += countTotalLine(totals.counts[i]);
            }
            auto* label = plainLabel("+" + std::to_string(totals.counts.size() - 3) + " more",
                                     "measurement_totals_more_counts");
            label->set_tooltip_text(tooltip);
            auto* button = Gtk::manage(new Gtk::Button());
            button->set_name("measurement_count_breakdown");
            button->set_relief(Gtk::RELIEF_NONE);
            button->add(*label);
            // The dialog lists a copy taken now, so it stays still while shown.
            button->signal_clicked().connect([this, button, counts = sortedCountTotals(totals.counts)] {
                auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
                for (std::size_t i = 0; i < counts.size(); ++i) {
                    if (i > 0) list->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
                    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
                    row->pack_start(*plainLabel(counts[i].label, "measurement_count_kind"), true, true);
                    auto* total = plainLabel(formatQuantity(counts[i].total), "measurement_count_total");
                    setFigureStyle(*total, Pango::WEIGHT_BOLD);
                    row->pack_end(*total, false, false);
                    list->pack_start(*row, false, false);
                }
                // The list scrolls within 70 % of the window's height, title row included.
                const auto* top = button->get_toplevel();
                const int windowHeight = top ? top->get_allocated_height() : 0;
                auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
                scroller->set_name("measurement_count_breakdown_list");
                scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
                // Lets a short list take just the height it needs; the maximum below matters only
                // once the list is longer.
                scroller->set_propagate_natural_height(true);
                // The 96 pixels are taken off for what surrounds the list. A window 800 high gives
                // 560 - 96 = 464; one 300 high gives 210 - 96 = 114, which is raised to the floor
                // of 120, as is the negative result for a height of 0.
                scroller->set_max_content_height(std::max(120, static_cast<int>(windowHeight * 0.7) - 96));
                scroller->add(*list);
                scroller->show_all();
                spawn(PaneDialog::show(*button, {.title = "Counts by kind", .body = scroller, .maxWidth = 520}));
                // The dialog is in its layer by now: its close button takes this dialog's key.
                if (auto* window = button->get_toplevel()) {
                    NamedSearch search{"pane_dialog_close", {}};
                    collectNamed(GTK_WIDGET(window->gobj()), &search);
                    // The tree may hold more than one close button of this name, so the last one
                    // found is renamed. If none is found, nothing changes.
                    if (!search.found.empty()) search.found.back()->set_name("measurement_count_breakdown_close");
                }
            });
            more = button;
        }
        tiles->add(*totalTile("COUNT", lines, more));
        any = true;
    }
    if (any) pack_start(*tiles, false, false);
    // Independent of the tiles: this line can appear under them or stand alone.
    if (const auto line = totals.untotalledLine()) {
        auto* untotalled = plainLabel(*line, "measurement_totals_untotalled");
        untotalled->get_style_context()->add_class("dim-label");
        pack_start(*untotalled, false, false);
    }
    show_all_children();
}

MeasurementTotalsFooter::~MeasurementTotalsFooter() = default;

bool MeasurementTotalsFooter::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Checks for children instead of keeping a flag, so either the tiles or the untotalled line is
    // enough to bring the background in, and an empty footer stays invisible.
    if (!get_children().empty()) {
        fillArea(cr, *this, vondi::appThemeOf(*this).colorScheme.surfaceContainerLow);
    }
    return View::on_draw(cr);
}

}  // namespace quillory
