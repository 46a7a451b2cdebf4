/*
 * Lays square photo thumbnails out in wrapping rows and paints their icons, hover, press and focus
 * around the picture widgets. One input-only window above the pictures takes the pointer for all
 * of them. Layout, painting, hit testing and tooltips each ask squareOf for a photo's place, so
 * what is drawn and what is clicked agree at the allocated width. An index into slots_ is also the
 * index of a stop in stops_, with -1 for none: pointer events turn a position into that index, the
 * stops keep it, and on_draw reads it back.
 */
#include "app/screens/inspections/entries/entry_photo_strip.h"

#include "app/screens/inspections/entries/painted_shapes.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/tooltip.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr int kStripGap = 6;
constexpr int kStripIcon = 28;

}  // namespace

// The stops ask for their count through the lambda, so it follows slots_ whenever the photos
// change. The false connects tooltipAt ahead of the default handler.
EntryPhotoStrip::EntryPhotoStrip(int side) : side_(side), stops_(*this, [this] { return int(slots_.size()); }) {
    set_can_focus(true);
    set_has_tooltip(true);
    signal_query_tooltip().connect(sigc::mem_fun(*this, &EntryPhotoStrip::tooltipAt), false);
}

EntryPhotoStrip::~EntryPhotoStrip() = default;

void EntryPhotoStrip::setPhotos(std::vector<EntryPhoto> photos) {
    // Each slot is emptied before its picture is deleted: deletion takes the child out of the
    // strip, and on_remove then walks these same slots.
    for (Slot& slot : slots_) {
        if (Gtk::Widget* picture = std::exchange(slot.picture, nullptr)) delete picture;
    }
    slots_.clear();
    for (EntryPhoto& photo : photos) slots_.push_back({std::move(photo), nullptr});
    // The focus and pointer indices belong to the old photos; kept, they would mark a different
    // photo or point past the end.
    stops_.placeFocus(-1);
    stops_.forgetPointer();
    stops_.announce();
    queue_resize();
}

// The strip deletes the picture when it is replaced or the photos change, so it must be on the
// heap with no other owner. An index past the end is ignored: the picture is then neither added
// nor deleted here.
void EntryPhotoStrip::setPicture(std::size_t index, Gtk::Widget& picture) {
    if (index >= slots_.size()) return;
    if (Gtk::Widget* shown = std::exchange(slots_[index].picture, &picture)) delete shown;
    add(picture);
    picture.show_all();
}

// A picture can also leave without setPhotos or setPicture. Its slot forgets it here, so no
// dangling pointer stays and on_draw paints the icon again.
void EntryPhotoStrip::on_remove(Gtk::Widget* child) {
    for (Slot& slot : slots_) {
        if (slot.picture == child) slot.picture = nullptr;
    }
    DocLayout::on_remove(child);
}

std::vector<std::string> EntryPhotoStrip::photoNames() const {
    std::vector<std::string> names;
    for (const Slot& slot : slots_) names.push_back(slot.photo.name);
    return names;
}

std::optional<Gdk::Rectangle> EntryPhotoStrip::photoArea(std::string_view name) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].photo.name == name) return squareOf(i, get_allocated_width());
    }
    return std::nullopt;
}

std::optional<std::string> EntryPhotoStrip::focusedPhoto() const {
    const int focused = stops_.focused();
    if (focused < 0 || focused >= int(slots_.size())) return std::nullopt;
    return slots_[focused].photo.name;
}

Gtk::Widget* EntryPhotoStrip::picture(std::string_view name) const {
    for (const Slot& slot : slots_) {
        if (slot.photo.name == name) return slot.picture;
    }
    return nullptr;
}

// Adding one gap to the width makes up for the last square of a row, which has none after it. With
// a side of 72, a width of 228 gives 234 / 78 = 3 per row, while 227 gives 2. Index 4 at 3 per row
// is column 1, row 1, so it starts at (78, 78). A width below one side still holds one column.
Gdk::Rectangle EntryPhotoStrip::squareOf(std::size_t index, int width) const {
    const int perRow = std::max(1, (std::max(width, side_) + kStripGap) / (side_ + kStripGap));
    const int column = int(index) % perRow, row = int(index) / perRow;
    return Gdk::Rectangle(column * (side_ + kStripGap), row * (side_ + kStripGap), side_, side_);
}

// Without places this only measures. The last photo is in the lowest row, so its bottom edge is
// the height: four photos of side 72 at width 228 take 78 + 72 = 150.
int EntryPhotoStrip::arrange(int width, std::vector<Place>* places) const {
    if (slots_.empty()) return 0;
    if (places) {
        // The pictures in their photos' squares, in the children's order.
        for (Gtk::Widget* child : children()) {
            // A child that no slot holds still gets a default place, which keeps the list in step
            // with children().
            Place place;
            for (std::size_t i = 0; i < slots_.size(); ++i) {
                if (slots_[i].picture != child) continue;
                const Gdk::Rectangle square = squareOf(i, width);
                place = {square.get_x(), square.get_y(), square.get_width(), square.get_height()};
            }
            places->push_back(place);
        }
    }
    const Gdk::Rectangle last = squareOf(slots_.size() - 1, width);
    return last.get_y() + last.get_height();
}

// The natural width is one row of all photos, 3 * 72 + 2 * 6 = 228 for three of side 72; the
// minimum is a single column. No photos ask for 0, where the formula would give -6.
void EntryPhotoStrip::widths(int& minimum, int& natural) const {
    const int count = int(slots_.size());
    minimum = count ? side_ : 0;
    natural = count ? count * side_ + (count - 1) * kStripGap : 0;
}

void EntryPhotoStrip::on_size_allocate(Gtk::Allocation& allocation) {
    DocLayout::on_size_allocate(allocation);
    // The input window is the strip's own, so it has to be moved along by hand. There is none
    // before realizing.
    if (input_) input_->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(), allocation.get_height());
}

void EntryPhotoStrip::on_realize() {
    DocLayout::on_realize();
    const Gtk::Allocation allocation = get_allocation();
    GdkWindowAttr attributes{};
    attributes.x = allocation.get_x();
    attributes.y = allocation.get_y();
    attributes.width = allocation.get_width();
    attributes.height = allocation.get_height();
    attributes.window_type = GDK_WINDOW_CHILD;
    // Input-only: the window catches events but paints nothing, so the pictures show through it.
    attributes.wclass = GDK_INPUT_ONLY;
    attributes.event_mask = gtk_widget_get_events(GTK_WIDGET(gobj())) | GDK_BUTTON_PRESS_MASK |
                            GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK |
                            GDK_ENTER_NOTIFY_MASK | GDK_TOUCH_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_window(GTK_WIDGET(gobj())), &attributes, GDK_WA_X | GDK_WA_Y);
    // Registering sends the window's events to this widget's handlers.
    gtk_widget_register_window(GTK_WIDGET(gobj()), window);
    // Our own reference beside the one gdk_window_destroy drops.
    input_ = Glib::wrap(window, true);
}

void EntryPhotoStrip::on_unrealize() {
    if (input_) {
        // The raw pointer outlives the reset because the reference that gdk_window_destroy drops
        // is still held. The window is unregistered before it is destroyed, and the base class
        // goes last since its window is the parent.
        GdkWindow* window = input_->gobj();
        input_.reset();
        gtk_widget_unregister_window(GTK_WIDGET(gobj()), window);
        gdk_window_destroy(window);
    }
    DocLayout::on_unrealize();
}

void EntryPhotoStrip::on_map() {
    DocLayout::on_map();
    // Above the pictures: the strip takes every press.
    if (input_) input_->show();
}

void EntryPhotoStrip::on_unmap() {
    if (input_) input_->hide();
    DocLayout::on_unmap();
}

bool EntryPhotoStrip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = vondi::appThemeOf(*this);
    const vondi::ColorScheme& s = theme.colorScheme;
    const int width = get_allocated_width();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Gdk::Rectangle square = squareOf(i, width);
        if (!slots_[i].picture) {
            vondi::setSourceArgb(cr->cobj(), s.onSurfaceVariant);
            cr->save();
            // Centres the icon: a side of 72 leaves (72 - 28) / 2 = 22 on each edge. Integer
            // division keeps the offset whole, which paintGlyph needs to use its cached mask.
            cr->translate(square.get_x() + (side_ - kStripIcon) / 2, square.get_y() + (side_ - kStripIcon) / 2);
            paintGlyph(GTK_WIDGET(gobj()), cr->cobj(),
                                  vondi::IconGlyph{vondi::kMaterialIconsFamily, "photo", "MaterialIcons",
                                                   vondi::materialIconCodepoint("photo"), kStripIcon, "material-icon"},
                                  kStripIcon, kStripIcon);
            cr->restore();
        }
    }
    DocLayout::on_draw(cr);
    // Hover, press and the focus ring above the pictures.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const int index = int(i);
        const Gdk::Rectangle square = squareOf(i, width);
        const vondi::PaintRect rect{double(square.get_x()), double(square.get_y()), double(side_), double(side_)};
        // Press wins over hover, so a thumbnail under a held button gets one layer, not both.
        const double layer = index == stops_.pressed() ? 0.12 : index == stops_.hovered() ? 0.08 : 0;
        if (layer > 0) {
            vondi::roundedRectPath(cr->cobj(), rect, vondi::AppShape::sm);
            vondi::setSourceArgb(cr->cobj(), s.onSurface, layer);
            cr->fill();
        }
        if (index == stops_.focused() && has_visible_focus()) {
            // A stroke lies half on each side of its path. Inset by 1, the 2 pixel ring ends at
            // the square's edge instead of spilling into the gap.
            vondi::roundedRectPath(cr->cobj(), {rect.x + 1, rect.y + 1, rect.width - 2, rect.height - 2}, vondi::AppShape::sm);
            vondi::setSourceArgb(cr->cobj(), s.primary);
            cr->set_line_width(2);
            cr->stroke();
        }
    }
    return false;
}

// Takes coordinates relative to the strip. The right and bottom edges are excluded and gaps belong
// to no photo: with a side of 72, x from 72 up to 78 gives -1 and 78 is the second column.
int EntryPhotoStrip::photoAt(double x, double y) const {
    const int width = get_allocated_width();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Gdk::Rectangle square = squareOf(i, width);
        if (x >= square.get_x() && x < square.get_x() + side_ && y >= square.get_y() && y < square.get_y() + side_) {
            return int(i);
        }
    }
    return -1;
}

void EntryPhotoStrip::open(int index) {
    if (index < 0 || index >= int(slots_.size())) return;
    // A copy: opening may let this widget go.
    const std::function<void()> run = slots_[index].photo.open;
    if (run) run();
}

bool EntryPhotoStrip::on_focus(Gtk::DirectionType direction) { return stops_.focus(direction); }

bool EntryPhotoStrip::on_button_press_event(GdkEventButton* event) {
    // GDK reports a double click as an extra event after the plain presses; only the plain ones
    // count here.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    stops_.press(photoAt(event->x, event->y));
    if (stops_.pressed() >= 0) grab_focus();
    return true;
}

bool EntryPhotoStrip::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) return false;
    const int clicked = stops_.release(photoAt(event->x, event->y));
    // Opening may take the card away: nothing is touched after it.
    if (clicked >= 0) open(clicked);
    return true;
}

bool EntryPhotoStrip::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            // With no photo focused the key is left unhandled, so it can still reach another
            // handler.
            if (stops_.focused() < 0) return false;
            open(stops_.focused());
            return true;
        default: return DocLayout::on_key_press_event(event);
    }
}

bool EntryPhotoStrip::on_motion_notify_event(GdkEventMotion* event) {
    stops_.setHovered(photoAt(event->x, event->y));
    return false;
}

bool EntryPhotoStrip::on_leave_notify_event(GdkEventCrossing*) {
    stops_.setHovered(-1);
    return false;
}

bool EntryPhotoStrip::tooltipAt(int x, int y, bool keyboardTooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    // A tooltip asked for by keyboard has no pointer position to go by, so the focused photo
    // stands in.
    const int index = keyboardTooltip ? stops_.focused() : photoAt(x, y);
    if (index < 0) return false;
    tooltip->set_text("View photo");
    // Limits the tip to one thumbnail, so moving to the next one asks again.
    tooltip->set_tip_area(squareOf(std::size_t(index), get_allocated_width()));
    return true;
}

Glib::RefPtr<Atk::Object> EntryPhotoStrip::get_accessible_vfunc() {
    auto accessible = DocLayout::get_accessible_vfunc();
    stops_.accessibleMade();
    if (!accessible) return accessible;
    // Each thumbnail is a button "View photo"; the focused one's place tells them apart.
    if (accessible->get_role() != Atk::ROLE_PUSH_BUTTON) accessible->set_role(Atk::ROLE_PUSH_BUTTON);
    if (accessible->get_name() != "View photo") accessible->set_name("View photo");
    // With nothing focused the first photo is described, "Photo 1 of 3" for three; a focused index
    // of 1 reads "Photo 2 of 3".
    const int index = std::max(stops_.focused(), 0);
    const std::string place =
        slots_.empty() ? std::string() : "Photo " + std::to_string(index + 1) + " of " + std::to_string(slots_.size());
    if (accessible->get_description() != place) accessible->set_description(place);
    return accessible;
}

}  // namespace quillory
