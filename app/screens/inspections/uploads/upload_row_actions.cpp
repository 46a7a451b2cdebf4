/*
 * Paints a row of text pills inside one button widget and routes pointer, keyboard and
 * accessibility events to the pill they concern. setActions and setTheme store what to show and
 * drop the measured texts when those no longer fit; shape() measures again on demand. Sizing,
 * drawing, hit testing and actionArea call shape() before reading shaped_, so an index into
 * actions_ is also an index into shaped_. stops_ keeps which pill is hovered, pressed or focused,
 * and on_clicked asks it which action to run.
 */
#include "app/screens/inspections/uploads/upload_row_actions.h"

#include "app/screens/inspections/entries/entry_card_buttons.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/shaped_text.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <atkmm/object.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>
#include <pangomm/context.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

namespace {

// Each action's pill: the text with this room around it, a gap between pills.
constexpr int kPillPadX = 12;
constexpr int kPillLeastHeight = 36;
constexpr int kPillGap = 4;

// The widget's own CSS box takes no room and draws nothing: the pills are painted. Given to each
// widget (one parsed sheet for all), so the first sheet restyles nothing else on the screen.
constexpr const char* kActionsCss =
    "button.upload-row-actions, button.upload-row-actions:hover, button.upload-row-actions:active, "
    "button.upload-row-actions:focus { background-color: transparent; background-image: none; box-shadow: none; "
    "border-width: 0; padding: 0; min-height: 0; min-width: 0; outline-width: 0; }\n";

}  // namespace

// One measured pill. Its height is not kept here, since each pill is drawn as tall as the widget.
struct UploadRowActions::Shaped {
    Glib::RefPtr<Pango::Layout> layout;
    int textWidth = 0;
    int textHeight = 0;
    // The pill's start and width along the row.
    int x = 0;
    int width = 0;
};

// The count is passed as a callback, so stops_ gets the current number of actions whenever it
// asks, not the zero of construction.
UploadRowActions::UploadRowActions() : stops_(*this, [this] { return int(actions_.size()); }) {
    get_style_context()->add_class("upload-row-actions");
    vondi::setSharedStylesheet(*this, "upload-row-actions", kActionsCss);
    set_relief(Gtk::RELIEF_NONE);
    set_halign(Gtk::ALIGN_START);
    // Motion has to be asked for: the pointer can pass from one pill to the next without entering
    // or leaving the widget.
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

// Defaulted here, where Shaped is complete: the header only declares it, and destroying the vector
// needs its definition.
UploadRowActions::~UploadRowActions() = default;

void UploadRowActions::setActions(std::vector<UploadRowAction> actions) {
    // Sizes are compared first because std::equal walks actions_ for the length of the new list.
    // Only texts count, as name, colour and callback do not change a pill's size.
    const bool sameTexts = actions.size() == actions_.size() &&
                           std::equal(actions.begin(), actions.end(), actions_.begin(),
                                      [](const auto& a, const auto& b) { return a.text == b.text; });
    actions_ = std::move(actions);
    // Focus beyond the new end moves to the last pill: with focus on 2 and two actions left, it
    // goes to 1. An emptied list gives -1, which is no focus.
    if (stops_.focused() >= int(actions_.size())) stops_.placeFocus(int(actions_.size()) - 1);
    stops_.forgetPointer();
    if (sameTexts) {
        queue_draw();
        return;
    }
    // Needed even when the number of actions is unchanged: shape() compares only counts and would
    // keep the old layouts.
    shaped_.clear();
    stops_.announce();
    queue_resize();
}

void UploadRowActions::setTheme(const vondi::AppThemeData& theme) {
    const vondi::TextStyle& style = theme.textTheme.labelLarge;
    if (!style_ || !(*style_ == style)) {
        style_ = style;
        shaped_.clear();
        queue_resize();
    }
    ink_ = theme.colorScheme.primary;
    errorInk_ = theme.colorScheme.error;
    // Until this is set, on_draw takes the ink from the widget's CSS colour.
    inked_ = true;
    queue_draw();
}

std::vector<std::string> UploadRowActions::actionNames() const {
    std::vector<std::string> names;
    for (const auto& action : actions_) names.push_back(action.name);
    return names;
}

// Measures first, so it can be asked before the widget was ever sized or drawn. With duplicate
// names the first one is found.
std::optional<Gdk::Rectangle> UploadRowActions::actionArea(std::string_view name) const {
    shape();
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i].name == name) return Gdk::Rectangle(shaped_[i].x, 0, shaped_[i].width, get_allocated_height());
    }
    return std::nullopt;
}

std::optional<std::string> UploadRowActions::focusedAction() const {
    const int focused = stops_.focused();
    if (focused < 0 || focused >= int(actions_.size())) return std::nullopt;
    return actions_[focused].name;
}

std::string UploadRowActions::actionText(std::string_view name) const {
    for (const auto& action : actions_) {
        if (action.name == name) return action.text;
    }
    return {};
}

namespace {

struct SharedText {
    Glib::RefPtr<Pango::Layout> layout;
    int width = 0;
    int height = 0;
};

// Every row shows the same few texts ("Retry", "Discard"): each is shaped once and shared by all rows.
SharedText sharedText(Gtk::Widget& widget, const std::string& text, const std::optional<vondi::TextStyle>& style) {
    PangoAttrList* attributes = pango_attr_list_new();
    vondi::TextStyle shape = style.value_or(vondi::TextStyle{});
    // The colour stays out of the layout and on_draw sets the ink as the cairo source, so a plain
    // and a destructive action with the same text can share one layout.
    shape.color.reset();
    vondi::insertTextStyle(attributes, shape, std::nullopt);
    SharedText shared;
    // The true makes the RefPtr take a reference of its own, which it gives back when it goes.
    shared.layout = Glib::wrap(vondi::sharedShapedText(GTK_WIDGET(widget.gobj()), text, nullptr, attributes), true);
    pango_attr_list_unref(attributes);
    shared.layout->get_pixel_size(shared.width, shared.height);
    return shared;
}

}  // namespace

// Fills the mutable cache from a const method, since GTK's size queries are const. A text 40 wide
// at x 0 makes a pill of 40 + 2 * 12 = 64, and the next one starts at 64 + 4 = 68.
void UploadRowActions::shape() const {
    // An empty list does not return here, though the counts match, so height_ is set back to its
    // least value.
    if (shaped_.size() == actions_.size() && !actions_.empty()) return;
    shaped_.clear();
    height_ = kPillLeastHeight;
    int x = 0;
    auto* self = const_cast<UploadRowActions*>(this);
    for (const auto& action : actions_) {
        const SharedText text = sharedText(*self, action.text, style_);
        Shaped shaped;
        shaped.layout = text.layout;
        shaped.textWidth = text.width;
        shaped.textHeight = text.height;
        shaped.x = x;
        shaped.width = shaped.textWidth + 2 * kPillPadX;
        x += shaped.width + kPillGap;
        // The tallest text decides for the whole row: a text 18 high needs 34 and stays at 36, one
        // 24 high raises it to 40.
        height_ = std::max(height_, shaped.textHeight + 16);
        shaped_.push_back(std::move(shaped));
    }
}

// The right edge of the last pill, so no gap trails the row: pills of 64 and 80 ask for 68 + 80 =
// 148.
void UploadRowActions::get_preferred_width_vfunc(int& minimum, int& natural) const {
    shape();
    minimum = natural = shaped_.empty() ? 0 : shaped_.back().x + shaped_.back().width;
}

// Without actions the widget asks for no height, although height_ still holds the least pill
// height.
void UploadRowActions::get_preferred_height_vfunc(int& minimum, int& natural) const {
    shape();
    minimum = natural = actions_.empty() ? 0 : height_;
}

// Pills never wrap, so the height does not depend on the width.
void UploadRowActions::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

void UploadRowActions::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

bool UploadRowActions::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    shape();
    const double h = get_allocated_height();
    const double radius = h / 2;
    const bool active = (get_state_flags() & Gtk::STATE_FLAG_ACTIVE) != 0;
    const bool sensitive = is_sensitive();
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const Shaped& shaped = shaped_[i];
        const int index = int(i);
        vondi::Argb ink = actions_[i].destructive ? errorInk_ : ink_;
        // Packs the CSS colour as alpha, red, green, blue from the top byte down, each channel
        // scaled from 0..1 to 0..255: opaque black becomes 0xFF000000.
        if (!inked_) {
            GdkRGBA color;
            GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(gobj()));
            gtk_style_context_get_color(style, gtk_style_context_get_state(style), &color);
            ink = (vondi::Argb(std::lround(color.alpha * 255)) << 24) | (vondi::Argb(std::lround(color.red * 255)) << 16) |
                  (vondi::Argb(std::lround(color.green * 255)) << 8) | vondi::Argb(std::lround(color.blue * 255));
        }
        const vondi::PaintRect pill{double(shaped.x), 0, double(shaped.width), h};
        // Hover and press as a layer of the ink, as the theme's text buttons show them.
        const double layer = !sensitive                             ? 0
                             : active && index == stops_.pressed()          ? 0.12
                             : index == stops_.hovered() || index == stops_.pressed() ? 0.08
                                                                      : 0;
        if (layer > 0) {
            vondi::roundedRectPath(cr->cobj(), pill, radius);
            vondi::setSourceArgb(cr->cobj(), ink, layer);
            cr->fill();
        }
        // The path lies 1 inside the pill because a 2 wide stroke reaches 1 to each side of it;
        // the ring then ends at the pill's edge.
        if (index == stops_.focused() && has_visible_focus()) {
            vondi::roundedRectPath(cr->cobj(), {pill.x + 1, pill.y + 1, pill.width - 2, pill.height - 2}, radius - 1);
            vondi::setSourceArgb(cr->cobj(), ink);
            cr->set_line_width(2);
            cr->stroke();
        }
        vondi::setSourceArgb(cr->cobj(), ink, sensitive ? 1.0 : 0.38);
        // Rounded down to a whole pixel: a text 19 high in a row of 36 starts at 8, not 8.5.
        cr->move_to(shaped.x + kPillPadX, std::floor((h - shaped.textHeight) / 2));
        pango_cairo_show_layout(cr->cobj(), shaped.layout->gobj());
    }
    return true;
}

void UploadRowActions::on_style_updated() {
    Gtk::Button::on_style_updated();
    // A new font shapes the texts again; a new state (hover, focus) only repaints.
    std::string now = widgetFontText(*this);
    if (now == font_) return;
    font_ = std::move(now);
    shaped_.clear();
    queue_resize();
}

// The y is ignored, as pills fill the height. The right edge is exclusive and a gap belongs to no
// pill: with pills at 0 to 64 and from 68, x 66 gives -1.
int UploadRowActions::actionAt(double x, double) const {
    shape();
    for (std::size_t i = 0; i < shaped_.size(); ++i) {
        if (x >= shaped_[i].x && x < shaped_[i].x + shaped_[i].width) return int(i);
    }
    return -1;
}

bool UploadRowActions::on_focus(Gtk::DirectionType direction) { return stops_.focus(direction); }

bool UploadRowActions::on_button_press_event(GdkEventButton* event) {
    stops_.press(actionAt(event->x, event->y));
    return Gtk::Button::on_button_press_event(event);
}

bool UploadRowActions::on_button_release_event(GdkEventButton* event) {
    // Must come before the base handler, which emits the click: on_clicked then takes the pill
    // recorded here.
    stops_.releaseForClick(actionAt(event->x, event->y), event->x, event->y);
    // The click this release makes may take the row away: nothing is touched after it.
    return Gtk::Button::on_button_release_event(event);
}

bool UploadRowActions::on_motion_notify_event(GdkEventMotion* event) {
    stops_.setHovered(actionAt(event->x, event->y));
    return Gtk::Button::on_motion_notify_event(event);
}

bool UploadRowActions::on_leave_notify_event(GdkEventCrossing* event) {
    stops_.setHovered(-1);
    return Gtk::Button::on_leave_notify_event(event);
}

void UploadRowActions::on_clicked() {
    // A key's or an assistive tool's activation before any focus runs the first, as it is named.
    const int index = stops_.takeClick();
    if (index < 0) return;
    // A copy: running it may let this widget go.
    const std::function<void()> run = actions_[index].run;
    // An action may come without a callback, and calling an empty std::function throws.
    if (run) run();
}

Glib::RefPtr<Atk::Object> UploadRowActions::get_accessible_vfunc() {
    auto accessible = Gtk::Button::get_accessible_vfunc();
    stops_.accessibleMade();
    if (!accessible) return accessible;
    // Named as the action Enter would run; the description lists them all.
    const int index = stops_.target();
    const std::string name = index >= 0 ? actions_[index].text : std::string();
    // Set only when it differs, so that asking for the accessible does not announce a change each
    // time.
    if (accessible->get_name() != name) accessible->set_name(name);
    std::string all;
    for (const auto& action : actions_) all += (all.empty() ? "" : ", ") + action.text;
    if (accessible->get_description() != all) accessible->set_description(all);
    return accessible;
}

}  // namespace quillory
