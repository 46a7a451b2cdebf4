/*
 * Measures, wraps, paints and runs several buttons inside one GTK button. addButton and setFace
 * change items_; shape measures the texts when first needed, and arrange wraps the results into
 * lines, which sizing, drawing, hit tests and tooltips share. Pointer and key events go to stops_,
 * which keeps the hovered, pressed and focused index, and on_clicked asks it which button to run.
 * Measures are cached with -1 for "not measured", and a change of font clears them.
 */
#include "app/screens/inspections/entries/entry_action_row.h"

#include "app/screens/inspections/entries/painted_shapes.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/shaped_text.h"
#include "vondi_common/theme/theme_scope.h"

#include <atkmm/object.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/tooltip.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// All in pixels. A button with an icon and a 50 pixel text is 12 + 18 + 6 + 50 + 12 = 98 wide.
// kRowGap is used both between neighbours and between lines.
constexpr int kRowIcon = 18;
constexpr int kRowRoundIcon = 20;
constexpr int kRowIconGap = 6;
constexpr int kRowPadX = 12;
constexpr int kRowLeastHeight = 28;
constexpr int kRowGap = 6;

// The widget's own CSS box takes no room and draws nothing: the buttons are painted. Given to each
// row (one parsed sheet for all), so the first card restyles nothing else on the screen. Its colour
// stays the same when a write disables the row: one that follows the disabled state makes GTK lay
// the whole window out again.
constexpr const char* kRowCss =
    "button.entry-action-row, button.entry-action-row:hover, button.entry-action-row:active, "
    "button.entry-action-row:focus, button.entry-action-row:disabled { background-color: transparent; "
    "background-image: none; box-shadow: none; border-width: 0; padding: 0; min-height: 0; min-width: 0; "
    "outline-width: 0; color: inherit; }\n";

// The colours of one painted button. Without a fill no background is painted; the ink colours the
// icon, the text and the hover and press layer.
struct RowInk {
    std::optional<vondi::Argb> fill;
    vondi::Argb ink;
};

// The order of the tests matters: disabled wins over everything, so a disabled stop button loses
// its error colour, and round wins over the look, so an icon alone is painted the same whatever
// look it has.
RowInk rowInkOf(CaptureButtonLook look, const vondi::ColorScheme& s, bool enabled, bool round) {
    if (!enabled) {
        // Looks with a background keep a faint one when disabled; text and round buttons have none
        // in either state.
        const bool filled = look != CaptureButtonLook::text && !round;
        return {filled ? std::optional(vondi::withOpacity(s.onSurface, 0.12)) : std::nullopt,
                vondi::withOpacity(s.onSurface, 0.38)};
    }
    if (round) return {std::nullopt, s.onSurfaceVariant};
    switch (look) {
        case CaptureButtonLook::filled: return {s.primary, s.onPrimary};
        case CaptureButtonLook::tonal: return {s.secondaryContainer, s.onSecondaryContainer};
        case CaptureButtonLook::stop: return {s.error, s.onError};
        case CaptureButtonLook::text: break;
    }
    return {std::nullopt, s.primary};
}

}  // namespace

// stops_ is given callbacks instead of a count, so it reads items_ as they are when it asks and
// needs no word of added or hidden buttons.
EntryActionRow::EntryActionRow()
    : stops_(*this, [this] { return int(items_.size()); }, [this](int index) { return usable(index); }) {
    get_style_context()->add_class("entry-action-row");
    vondi::setSharedStylesheet(*this, "entry-action-row", kRowCss);
    set_relief(Gtk::RELIEF_NONE);
    set_has_tooltip(true);
    // The false connects this ahead of the default handler, which knows one tooltip for the whole
    // widget and not one for each painted button.
    signal_query_tooltip().connect(sigc::mem_fun(*this, &EntryActionRow::tooltipAt), false);
    // Hover moves between painted buttons without the pointer leaving the widget, so enter and
    // leave events alone would not show it.
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

EntryActionRow::~EntryActionRow() = default;

// The index stays valid for setFace, since items are only ever added at the end. Names are not
// checked for duplicates; activateButton and face take the first match.
std::size_t EntryActionRow::addButton(EntryRowButton button) {
    items_.push_back(Item{.button = std::move(button)});
    syncSensitive();
    queue_resize();
    return items_.size() - 1;
}

// An index out of range is ignored, and so is a face equal to the current one, which costs neither
// a repaint nor a layout.
void EntryActionRow::setFace(std::size_t index, EntryRowFace face) {
    if (index >= items_.size()) return;
    Item& item = items_[index];
    EntryRowFace& was = item.button.face;
    const bool sameText = face.text == was.text;
    const auto reserved = [&](const std::string& text) {
        return std::find(item.button.reserved.begin(), item.button.reserved.end(), text) != item.button.reserved.end();
    };
    // Whether the button keeps its width. With "Voice" and "Stop" reserved, going from one to the
    // other does, as the room already fits the wider; going to an unreserved text does not.
    // Swapping one icon for another keeps it too, but gaining or losing an icon does not.
    const bool sameRoom = face.shown == was.shown && face.icon.empty() == was.icon.empty() &&
                          (sameText || (reserved(face.text) && reserved(was.text)));
    const bool changed = !sameText || face.icon != was.icon || face.look != was.look || face.enabled != was.enabled ||
                         face.shown != was.shown;
    if (!changed) return;
    // was refers to this same face, so every comparison with the old one has to be made before
    // this line.
    item.button.face = std::move(face);
    // Only the text's own measure is dropped. The reserved width stays, as the reserved texts do
    // not change with the face.
    if (!sameText) {
        item.layout.reset();
        item.textWidth = -1;
    }
    // A focused button that was just hidden or disabled gives up the focus ring, so Enter is not
    // left pointing at it.
    if (!usable(stops_.focused())) stops_.placeFocus(-1);
    syncSensitive();
    stops_.announce();
    if (sameRoom) {
        queue_draw();
    } else {
        queue_resize();
    }
}

// Has to follow every change to items_ or to a face, since usable depends on both.
void EntryActionRow::syncSensitive() {
    // With nothing to press the row takes no focus, and reads as disabled.
    bool any = false;
    for (std::size_t i = 0; i < items_.size(); ++i) any = any || usable(int(i));
    if (get_sensitive() != any) set_sensitive(any);
}

// The first button of that name decides: when it cannot be used the answer is false, and a later
// one with the same name is not tried.
bool EntryActionRow::activateButton(std::string_view name) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].button.name != name) continue;
        if (!usable(int(i))) return false;
        // Both calls have to come before clicked(), because on_clicked runs inside it and takes
        // its index from stops_.
        stops_.setFocused(int(i));
        stops_.expectKeyClick();
        clicked();
        // What ran may have let this widget go, so no member is read from here on.
        return true;
    }
    return false;
}

std::vector<std::string> EntryActionRow::buttonNames() const {
    std::vector<std::string> names;
    for (const Item& item : items_) names.push_back(item.button.name);
    return names;
}

const EntryRowFace* EntryActionRow::face(std::string_view name) const {
    for (const Item& item : items_) {
        if (item.button.name == name) return &item.button.face;
    }
    return nullptr;
}

// Arranges first, because a face changed since the last allocation may have moved the buttons.
std::optional<Gdk::Rectangle> EntryActionRow::buttonArea(std::string_view name) const {
    arrange(get_allocated_width(), true);
    for (Item& item : items_) {
        if (item.button.name == name && item.button.face.shown) {
            return Gdk::Rectangle(item.x, item.y, widthOf(item), pillHeight());
        }
    }
    return std::nullopt;
}

std::optional<std::string> EntryActionRow::focusedButton() const {
    const int focused = stops_.focused();
    if (focused < 0 || focused >= int(items_.size())) return std::nullopt;
    return items_[focused].button.name;
}

std::string EntryActionRow::accessibleName(std::string_view name) const {
    for (const Item& item : items_) {
        if (item.button.name == name) return item.button.face.text.empty() ? item.button.tooltip : item.button.face.text;
    }
    return {};
}

// Measures what is not measured yet. The text and the reserved texts are cached apart, so a new
// text does not measure the reserved ones again.
void EntryActionRow::shape(Item& item) const {
    if (item.textWidth >= 0) return;
    auto* self = const_cast<EntryActionRow*>(this);
    if (item.button.face.text.empty()) {
        item.layout.reset();
        item.textWidth = item.textHeight = 0;
    } else {
        // The true takes a reference of the item's own, so resetting item.layout gives back just
        // that one.
        item.layout = Glib::wrap(vondi::sharedShapedText(GTK_WIDGET(self->gobj()), item.button.face.text), true);
        item.layout->get_pixel_size(item.textWidth, item.textHeight);
    }
    if (item.reservedWidth < 0) {
        // Set even when nothing is reserved, so an empty list counts as measured.
        item.reservedWidth = 0;
        for (const std::string& text : item.button.reserved) {
            int w = 0, h = 0;
            pango_layout_get_pixel_size(vondi::sharedShapedText(GTK_WIDGET(self->gobj()), text), &w, &h);
            item.reservedWidth = std::max(item.reservedWidth, w);
        }
    }
}

// One height for all buttons, whatever they say, taken from a text with both a tall and a hanging
// letter. A text 17 high gives max(28, 21, 22) = 28, one 30 high gives 34.
int EntryActionRow::pillHeight() const {
    if (pillHeight_ < 0) {
        int w = 0, h = 0;
        auto* self = const_cast<EntryActionRow*>(this);
        pango_layout_get_pixel_size(vondi::sharedShapedText(GTK_WIDGET(self->gobj()), "Ag"), &w, &h);
        pillHeight_ = std::max({kRowLeastHeight, h + 4, kRowIcon + 4});
    }
    return pillHeight_;
}

// A button without text is as wide as it is high, which makes it a circle. Otherwise the widest
// reserved text sets the least room: with an icon, a text of 40 and a reserved width of 55, the
// result is 24 + 24 + 55 = 103.
int EntryActionRow::widthOf(Item& item) const {
    shape(item);
    const EntryRowFace& face = item.button.face;
    if (face.text.empty()) return pillHeight();
    const int text = std::max(item.textWidth, item.reservedWidth);
    return kRowPadX * 2 + (face.icon.empty() ? 0 : kRowIcon + kRowIconGap) + text;
}

// With place false nothing is moved, so GTK can ask about any width. For buttons 90, 80 and 70
// wide, 28 high, in a width of 200: they start at 0 and 96, the third would end at 252 and so
// starts the next line at y 34, and the height is 62. With no button shown it is 0.
int EntryActionRow::arrange(int width, bool place) const {
    const int height = pillHeight();
    int x = 0, y = 0;
    bool any = false;
    for (Item& item : items_) {
        if (!item.button.face.shown) continue;
        const int w = widthOf(item);
        // The first shown button never wraps, so one wider than the row does not leave an empty
        // line above it.
        if (any && x + w > width) {
            x = 0;
            y += height + kRowGap;
        }
        if (place) {
            item.x = x;
            item.y = y;
        }
        x += w + kRowGap;
        any = true;
    }
    return any ? y + height : 0;
}

Gtk::SizeRequestMode EntryActionRow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The minimum is the widest single button, since the rest can wrap; the natural width puts all on
// one line. Buttons 90, 80 and 70 wide give 90 and 252.
void EntryActionRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    int shown = 0;
    for (Item& item : items_) {
        if (!item.button.face.shown) continue;
        const int w = widthOf(item);
        minimum = std::max(minimum, w);
        natural += w + (shown++ ? kRowGap : 0);
    }
}

void EntryActionRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = arrange(width, false);
}

// Without a width to go by, the height is that of the natural width, where the shown buttons fit
// on one line.
void EntryActionRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int m = 0, n = 0;
    get_preferred_width_vfunc(m, n);
    get_preferred_height_for_width_vfunc(n, minimum, natural);
}

void EntryActionRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void EntryActionRow::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Button::on_size_allocate(allocation);
    arrange(allocation.get_width(), true);
}

// Paints everything itself and does not call Gtk::Button's drawing. The layout is redone first so
// that the pills sit where buttonAt looks for them.
bool EntryActionRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = vondi::appThemeOf(*this);
    const vondi::ColorScheme& s = theme.colorScheme;
    arrange(get_allocated_width(), true);
    const double h = pillHeight();
    const double radius = std::min(h / 2, theme.filledButton.shape.radius.topLeft);
    // The active state belongs to the whole widget; together with the pressed index it tells which
    // button is held down.
    const bool active = (get_state_flags() & Gtk::STATE_FLAG_ACTIVE) != 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        const EntryRowFace& face = item.button.face;
        if (!face.shown) continue;
        const int index = int(i);
        const bool round = face.text.empty();
        const double w = widthOf(item);
        const vondi::PaintRect pill{double(item.x), double(item.y), w, h};
        const double r = round ? h / 2 : radius;
        const RowInk ink = rowInkOf(face.look, s, face.enabled, round);
        if (ink.fill) {
            vondi::setSourceArgb(cr->cobj(), *ink.fill);
            fillRoundedBox(cr->cobj(), pill.x, pill.y, pill.width, pill.height, r);
        }
        // Hover and press as a layer of the ink, as the theme's buttons show them.
        const double layer = !face.enabled                           ? 0
                             : active && index == stops_.pressed()          ? 0.12
                             : index == stops_.hovered() || index == stops_.pressed() ? 0.08
                                                                      : 0;
        if (layer > 0) {
            vondi::setSourceArgb(cr->cobj(), ink.ink, layer);
            fillRoundedBox(cr->cobj(), pill.x, pill.y, pill.width, pill.height, r);
        }
        if (index == stops_.focused() && has_visible_focus()) {
            // A 2 pixel line runs 1 pixel to each side of its path, so moving the path in by 1
            // keeps the ring inside the pill.
            vondi::roundedRectPath(cr->cobj(), {pill.x + 1, pill.y + 1, pill.width - 2, pill.height - 2}, r - 1);
            // On a filled button the ring takes the ink, which stands out from the fill; primary
            // could be the fill itself.
            vondi::setSourceArgb(cr->cobj(), ink.fill ? ink.ink : s.primary);
            cr->set_line_width(2);
            cr->stroke();
        }
        vondi::setSourceArgb(cr->cobj(), ink.ink);
        const int iconSize = round ? kRowRoundIcon : kRowIcon;
        // Uses the text's own width, not the reserved one, so a short text sits centred in the
        // larger room. At a width of 103 with a text of 40, the content is 18 + 6 + 40 = 64 and
        // starts 19 in.
        const double content = (face.icon.empty() ? 0 : iconSize) +
                               (round ? 0 : (face.icon.empty() ? 0 : kRowIconGap) + item.textWidth);
        const double x = item.x + std::floor((w - content) / 2);
        if (!face.icon.empty()) {
            cr->save();
            cr->translate(x, item.y + std::floor((h - iconSize) / 2));
            paintGlyph(GTK_WIDGET(gobj()), cr->cobj(),
                                  vondi::IconGlyph{vondi::kMaterialIconsFamily, face.icon, "MaterialIcons",
                                                   vondi::materialIconCodepoint(face.icon), iconSize, "material-icon"},
                                  iconSize, iconSize);
            cr->restore();
        }
        if (!round && item.layout) {
            cr->move_to(x + (face.icon.empty() ? 0 : iconSize + kRowIconGap), item.y + std::floor((h - item.textHeight) / 2));
            pango_cairo_show_layout(cr->cobj(), item.layout->gobj());
        }
    }
    return true;
}

void EntryActionRow::on_style_updated() {
    Gtk::Button::on_style_updated();
    // A new font shapes the texts again; a new state (hover, focus) only repaints.
    std::string now = widgetFontText(*this);
    if (now == font_) return;
    font_ = std::move(now);
    for (Item& item : items_) {
        item.layout.reset();
        // Reserved texts are measured again too, unlike in setFace, because the font shapes them
        // as well.
        item.textWidth = item.reservedWidth = -1;
    }
    pillHeight_ = -1;
    queue_resize();
}

// Takes any index, so callers may pass the -1 that stands for no button.
bool EntryActionRow::usable(int index) const {
    return index >= 0 && index < int(items_.size()) && items_[index].button.face.shown &&
           items_[index].button.face.enabled;
}

// Gives -1 in the gaps and on hidden buttons. Disabled buttons are found too, so they still show
// their tooltips.
int EntryActionRow::buttonAt(double x, double y) const {
    arrange(get_allocated_width(), true);
    const int h = pillHeight();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (!item.button.face.shown) continue;
        if (x >= item.x && x < item.x + widthOf(item) && y >= item.y && y < item.y + h) return int(i);
    }
    return -1;
}

bool EntryActionRow::on_focus(Gtk::DirectionType direction) { return stops_.focus(direction); }

bool EntryActionRow::on_button_press_event(GdkEventButton* event) {
    stops_.press(buttonAt(event->x, event->y));
    return Gtk::Button::on_button_press_event(event);
}

bool EntryActionRow::on_button_release_event(GdkEventButton* event) {
    // Has to come before the base handler, which emits the click: on_clicked then asks stops_
    // which button it was for.
    stops_.releaseForClick(buttonAt(event->x, event->y), event->x, event->y);
    // The click this release makes may take the card away: nothing is touched after it.
    return Gtk::Button::on_button_release_event(event);
}

bool EntryActionRow::on_motion_notify_event(GdkEventMotion* event) {
    stops_.setHovered(buttonAt(event->x, event->y));
    return Gtk::Button::on_motion_notify_event(event);
}

bool EntryActionRow::on_leave_notify_event(GdkEventCrossing* event) {
    // Without this the last button under the pointer would stay lit after it left.
    stops_.setHovered(-1);
    return Gtk::Button::on_leave_notify_event(event);
}

bool EntryActionRow::tooltipAt(int x, int y, bool keyboardTooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    // A tooltip asked for from the keyboard has no useful pointer position, so it goes by the
    // focused button.
    const int index = keyboardTooltip ? stops_.focused() : buttonAt(x, y);
    if (index < 0 || index >= int(items_.size()) || items_[index].button.tooltip.empty()) return false;
    tooltip->set_text(items_[index].button.tooltip);
    Item& item = items_[index];
    // Ties the tooltip to this one button, so moving to its neighbour asks again.
    tooltip->set_tip_area(Gdk::Rectangle(item.x, item.y, widthOf(item), pillHeight()));
    return true;
}

void EntryActionRow::on_clicked() {
    // A key's or an assistive tool's activation before any focus runs the first usable one.
    const int index = stops_.takeClick();
    if (index < 0) return;
    // A copy: running it may let this widget go.
    const std::function<void()> run = items_[index].button.run;
    if (run) run();
}

Glib::RefPtr<Atk::Object> EntryActionRow::get_accessible_vfunc() {
    auto accessible = Gtk::Button::get_accessible_vfunc();
    stops_.accessibleMade();
    if (!accessible) return accessible;
    // Named as the button Enter would run; the description lists those shown.
    const int index = stops_.target();
    const std::string name = index >= 0 ? accessibleName(items_[index].button.name) : "";
    // Set only when it differs, so asking for the object again does not announce a change that did
    // not happen.
    if (accessible->get_name() != name) accessible->set_name(name);
    std::string all;
    // Hidden buttons are left out and disabled ones kept, giving for example "Photo, Voice, More
    // actions".
    for (const Item& item : items_) {
        if (item.button.face.shown) all += (all.empty() ? "" : ", ") + accessibleName(item.button.name);
    }
    if (accessible->get_description() != all) accessible->set_description(all);
    return accessible;
}

}  // namespace quillory
