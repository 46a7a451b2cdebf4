#include "app/screens/assessments/tender/widgets/line_item_tag_chip_field.h"
#include "vondi_common/theme/appearance/gradient_paint.h"

#include <atk/atk.h>
#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <gdkmm/general.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quillory {

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 6;
constexpr int kDot = 6;
constexpr int kDotGap = 8;
constexpr int kMinHeight = 30;
constexpr double kRadius = 16;

const LineItemTagChipField* fieldOf(AtkObject* object) {
    if (!object || !GTK_IS_ACCESSIBLE(object)) return nullptr;
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    if (!widget) return nullptr;
    return dynamic_cast<const LineItemTagChipField*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)));
}

// The field's accessible: a panel whose children are the chips.
struct ChipFieldAccessible {
    GtkWidgetAccessible parent;
};
struct ChipFieldAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};
GType chip_field_accessible_get_type();
G_DEFINE_TYPE(ChipFieldAccessible, chip_field_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

gint chip_field_accessible_get_n_children(AtkObject* object) {
    const LineItemTagChipField* field = fieldOf(object);
    return field ? field->chipCount() : 0;
}

AtkObject* chip_field_accessible_ref_child(AtkObject* object, gint index) {
    const LineItemTagChipField* field = fieldOf(object);
    if (!field || index < 0 || index >= field->chipCount()) return nullptr;
    AtkObject* chip = field->chipAccessible(index);
    return chip ? ATK_OBJECT(g_object_ref(chip)) : nullptr;
}

void chip_field_accessible_class_init(ChipFieldAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->get_n_children = chip_field_accessible_get_n_children;
    ATK_OBJECT_CLASS(klass)->ref_child = chip_field_accessible_ref_child;
}

void chip_field_accessible_init(ChipFieldAccessible*) {}

// One chip's accessible: its index kept on it; its states read from the field while it lives.
const char* const kChipIndex = "quillory-tag-chip-index";

int chipIndexOf(AtkObject* object) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(object), kChipIndex)) - 1;
}

struct ChipAccessible {
    AtkObject parent;
};
struct ChipAccessibleClass {
    AtkObjectClass parent_class;
};
GType chip_accessible_get_type();
void chip_accessible_action_init(AtkActionIface* iface);
G_DEFINE_TYPE_WITH_CODE(ChipAccessible, chip_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, chip_accessible_action_init))

gint chip_accessible_get_index_in_parent(AtkObject* object) {
    return chipIndexOf(object);
}

AtkStateSet* chip_accessible_ref_state_set(AtkObject* object) {
    AtkStateSet* states = ATK_OBJECT_CLASS(chip_accessible_parent_class)->ref_state_set(object);
    const LineItemTagChipField* field = fieldOf(atk_object_get_parent(object));
    const int index = chipIndexOf(object);
    if (!field || index < 0 || index >= field->chipCount()) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_FOCUSABLE, ATK_STATE_CHECKABLE}) {
        atk_state_set_add_state(states, state);
    }
    if (field->get_mapped()) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (field->isSelected(index)) {
        atk_state_set_add_state(states, ATK_STATE_CHECKED);
        atk_state_set_add_state(states, ATK_STATE_PRESSED);
    }
    if (field->focusedChip() == index) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    return states;
}

void chip_accessible_class_init(ChipAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->get_index_in_parent = chip_accessible_get_index_in_parent;
    ATK_OBJECT_CLASS(klass)->ref_state_set = chip_accessible_ref_state_set;
}

void chip_accessible_init(ChipAccessible*) {}

gint chip_action_count(AtkAction*) {
    return 1;
}

const gchar* chip_action_name(AtkAction*, gint index) {
    return index == 0 ? "click" : nullptr;
}

gboolean chip_action_do(AtkAction* action, gint index) {
    if (index != 0) return FALSE;
    AtkObject* object = ATK_OBJECT(action);
    auto* field = const_cast<LineItemTagChipField*>(fieldOf(atk_object_get_parent(object)));
    const int chip = chipIndexOf(object);
    if (!field || chip < 0 || chip >= field->chipCount() || !field->is_sensitive()) return FALSE;
    field->toggleChip(chip);
    return TRUE;
}

void chip_accessible_action_init(AtkActionIface* iface) {
    iface->get_n_actions = chip_action_count;
    iface->get_name = chip_action_name;
    iface->do_action = chip_action_do;
}

void chipFieldClassInit(void* gClass, void*) {
    auto* klass = static_cast<GtkWidgetClass*>(gClass);
    gtk_widget_class_set_accessible_type(klass, chip_field_accessible_get_type());
    gtk_widget_class_set_accessible_role(klass, ATK_ROLE_PANEL);
}

std::string validText(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

// The colour's own alpha is replaced by the one given.
void rgba(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb color, double alpha) {
    vondi::setSourceArgb(cr->cobj(), color | 0xFF000000u, alpha);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
    vondi::roundedRectPath(cr->cobj(), {x, y, w, h}, kRadius);
}

}  // namespace

struct LineItemTagChipField::Measured {
    Glib::RefPtr<Pango::Layout> layout;
    int width = 0;   // the whole chip's
    int height = 0;
};

LineItemTagChipFieldClassInit::LineItemTagChipFieldClassInit() : Glib::ExtraClassInit(chipFieldClassInit) {}

LineItemTagChipField::LineItemTagChipField(std::vector<Chip> chips, std::function<void(int, bool)> onToggled)
    : Glib::ObjectBase("QuilloryLineItemTagChipField"), chips_(std::move(chips)), onToggled_(std::move(onToggled)) {
    for (Chip& chip : chips_) chip.text = validText(chip.text);
    set_can_focus(!chips_.empty());
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
}

LineItemTagChipField::~LineItemTagChipField() {
    for (AtkObject*& chip : accessibles_) {
        if (chip) g_object_unref(std::exchange(chip, nullptr));
    }
}

std::string LineItemTagChipField::chipName(int index) const {
    return "line_item_tag_filter_" + chips_.at(index).key;
}

int LineItemTagChipField::chipNamed(std::string_view name) const {
    constexpr std::string_view prefix = "line_item_tag_filter_";
    if (!name.starts_with(prefix)) return -1;
    return chipOfKey(name.substr(prefix.size()));
}

int LineItemTagChipField::chipOfKey(std::string_view key) const {
    for (int i = 0; i < chipCount(); ++i) {
        if (chips_[i].key == key) return i;
    }
    return -1;
}

void LineItemTagChipField::toggleChip(int index) {
    if (index < 0 || index >= chipCount()) return;
    Chip& chip = chips_[index];
    chip.selected = !chip.selected;
    if (index < static_cast<int>(accessibles_.size()) && accessibles_[index]) {
        atk_object_notify_state_change(accessibles_[index], ATK_STATE_CHECKED, chip.selected);
        atk_object_notify_state_change(accessibles_[index], ATK_STATE_PRESSED, chip.selected);
    }
    queue_draw();
    if (onToggled_) onToggled_(index, chip.selected);
}

Gdk::Rectangle LineItemTagChipField::chipArea(int index) const {
    if (index < 0 || index >= static_cast<int>(places_.size())) return {};
    return places_[index];
}

AtkObject* LineItemTagChipField::chipAccessible(int index) const {
    if (index < 0 || index >= chipCount()) return nullptr;
    if (accessibles_.size() < chips_.size()) accessibles_.resize(chips_.size(), nullptr);
    AtkObject*& chip = accessibles_[index];
    if (!chip) {
        chip = ATK_OBJECT(g_object_new(chip_accessible_get_type(), nullptr));
        g_object_set_data(G_OBJECT(chip), kChipIndex, GINT_TO_POINTER(index + 1));
        atk_object_set_name(chip, chips_[index].text.c_str());
        atk_object_set_role(chip, ATK_ROLE_TOGGLE_BUTTON);
        atk_object_set_accessible_id(chip, chipName(index).c_str());
        atk_object_set_parent(chip, gtk_widget_get_accessible(const_cast<GtkWidget*>(GTK_WIDGET(gobj()))));
    }
    return chip;
}

// ---- size and places ----

void LineItemTagChipField::measure() const {
    if (measuredValid_) return;
    measured_.assign(chips_.size(), Measured());
    auto* self = const_cast<LineItemTagChipField*>(this);
    // One layout measures every chip; a chip gets its own only when it is first drawn.
    Glib::RefPtr<Pango::Layout> layout = self->create_pango_layout("");
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        Measured& m = measured_[i];
        // Plain text: a tag is whatever the user typed, never read as markup.
        layout->set_text(chips_[i].text);
        int textWidth = 0, textHeight = 0;
        layout->get_pixel_size(textWidth, textHeight);
        m.width = kPadX + kDot + kDotGap + textWidth + kPadX;
        m.height = std::max(kMinHeight, textHeight + 2 * kPadY);
    }
    measuredValid_ = true;
}

int LineItemTagChipField::arrange(int width, std::vector<Gdk::Rectangle>* places) const {
    measure();
    if (places) places->assign(chips_.size(), Gdk::Rectangle());
    int x = 0, y = 0, runHeight = 0;
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const Measured& m = measured_[i];
        // A chip wider than the field takes a run of its own, cut to it.
        const int w = width > 0 ? std::min(m.width, width) : m.width;
        if (x > 0 && width > 0 && x + w > width) {
            x = 0;
            y += runHeight + kRunSpacing;
            runHeight = 0;
        }
        if (places) (*places)[i] = Gdk::Rectangle(x, y, w, m.height);
        x += w + kSpacing;
        runHeight = std::max(runHeight, m.height);
    }
    return chips_.empty() ? 0 : y + runHeight;
}

Gtk::SizeRequestMode LineItemTagChipField::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void LineItemTagChipField::get_preferred_width_vfunc(int& minimum, int& natural) const {
    measure();
    minimum = 0;
    natural = 0;
    for (const Measured& m : measured_) {
        minimum = std::max(minimum, std::min(m.width, 120));
        natural += m.width + (natural > 0 ? kSpacing : 0);
    }
}

void LineItemTagChipField::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int width = 0, ignored = 0;
    get_preferred_width_vfunc(ignored, width);
    minimum = natural = arrange(width, nullptr);
}

void LineItemTagChipField::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = arrange(width, nullptr);
}

void LineItemTagChipField::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void LineItemTagChipField::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::DrawingArea::on_size_allocate(allocation);
    arrange(allocation.get_width(), &places_);
}

void LineItemTagChipField::on_style_updated() {
    Gtk::DrawingArea::on_style_updated();
    measuredValid_ = false;
    queue_resize();
}

void LineItemTagChipField::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    Gtk::DrawingArea::on_screen_changed(previous);
    measuredValid_ = false;
    queue_resize();
}

// ---- drawing ----

bool LineItemTagChipField::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    measure();
    if (places_.size() != chips_.size()) arrange(get_allocated_width(), &places_);
    auto style = get_style_context();
    const Gdk::RGBA text = style->get_color(style->get_state());
    Gdk::RGBA ring;
    if (!style->lookup_color("theme_selected_bg_color", ring)) ring = text;
    const bool focusShown = has_focus() && has_visible_focus();
    double clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    cr->get_clip_extents(clipX1, clipY1, clipX2, clipY2);
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const Gdk::Rectangle& place = places_[i];
        if (place.get_y() > clipY2 || place.get_y() + place.get_height() < clipY1) continue;
        const Chip& chip = chips_[i];
        Measured& m = measured_[i];
        const double x = place.get_x() + 0.5, y = place.get_y() + 0.5;
        const double w = place.get_width() - 1, h = place.get_height() - 1;
        roundedRect(cr, x, y, w, h);
        if (chip.selected || static_cast<int>(i) == hovered_) {
            rgba(cr, chip.color, chip.selected ? 0.16 : 0.07);
            cr->fill_preserve();
        }
        rgba(cr, chip.color, chip.selected ? 0.65 : 0.28);
        cr->set_line_width(1);
        cr->stroke();
        if (focusShown && static_cast<int>(i) == focused_) {
            roundedRect(cr, x - 2, y - 2, w + 4, h + 4);
            Gdk::Cairo::set_source_rgba(cr, ring);
            cr->set_line_width(2);
            cr->stroke();
        }
        const double midY = place.get_y() + place.get_height() / 2.0;
        rgba(cr, chip.color, 1);
        cr->arc(place.get_x() + kPadX + kDot / 2.0, midY, kDot / 2.0, 0, 2 * M_PI);
        cr->fill();
        if (!m.layout) m.layout = create_pango_layout(chip.text);
        const int textX = place.get_x() + kPadX + kDot + kDotGap;
        const int room = place.get_x() + place.get_width() - kPadX - textX;
        if (place.get_width() < m.width) {
            m.layout->set_width(std::max(0, room) * PANGO_SCALE);
            m.layout->set_ellipsize(Pango::ELLIPSIZE_END);
        } else {
            m.layout->set_width(-1);
            m.layout->set_ellipsize(Pango::ELLIPSIZE_NONE);
        }
        int textWidth = 0, textHeight = 0;
        m.layout->get_pixel_size(textWidth, textHeight);
        Gdk::Cairo::set_source_rgba(cr, text);
        cr->move_to(textX, std::round(midY - textHeight / 2.0));
        m.layout->show_in_cairo_context(cr);
    }
    return true;
}

// ---- input ----

int LineItemTagChipField::chipAt(double x, double y) const {
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const Gdk::Rectangle& r = places_[i];
        if (x >= r.get_x() && x < r.get_x() + r.get_width() && y >= r.get_y() && y < r.get_y() + r.get_height()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool LineItemTagChipField::on_button_press_event(GdkEventButton* event) {
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return false;
    pressed_ = chipAt(event->x, event->y);
    if (pressed_ < 0) return false;
    // A press focuses the field without showing the ring, as a button does with focus-on-click off.
    if (!is_focus()) {
        // A scrolled window's viewport brings a focused child's top into view: not on a press,
        // where the chip is under the pointer and the release must find it there.
        Gtk::ScrolledWindow* scrolled = scrolledAncestor();
        const double kept = scrolled ? scrolled->get_vadjustment()->get_value() : 0;
        grab_focus();
        if (scrolled) scrolled->get_vadjustment()->set_value(kept);
    }
    moveFocus(pressed_, false);
    return true;
}

bool LineItemTagChipField::on_button_release_event(GdkEventButton* event) {
    if (event->button != GDK_BUTTON_PRIMARY) return false;
    const int pressed = std::exchange(pressed_, -1);
    if (pressed < 0) return false;
    if (chipAt(event->x, event->y) == pressed) toggleChip(pressed);
    return true;
}

bool LineItemTagChipField::on_motion_notify_event(GdkEventMotion* event) {
    const int hovered = chipAt(event->x, event->y);
    if (hovered != hovered_) {
        hovered_ = hovered;
        queue_draw();
    }
    return false;
}

bool LineItemTagChipField::on_leave_notify_event(GdkEventCrossing*) {
    if (hovered_ >= 0) {
        hovered_ = -1;
        queue_draw();
    }
    return false;
}

void LineItemTagChipField::moveFocus(int index, bool scroll) {
    if (index < 0 || index >= chipCount()) return;
    const int previous = std::exchange(focused_, index);
    if (previous != index) notifyFocus(previous);
    if (scroll) scrollToFocused();
    queue_draw();
}

Gtk::ScrolledWindow* LineItemTagChipField::scrolledAncestor() {
    Gtk::Widget* up = get_parent();
    while (up && !dynamic_cast<Gtk::ScrolledWindow*>(up)) up = up->get_parent();
    return static_cast<Gtk::ScrolledWindow*>(up);
}

void LineItemTagChipField::scrollToFocused() {
    if (focused_ < 0 || focused_ >= static_cast<int>(places_.size())) return;
    Gtk::ScrolledWindow* scrolled = scrolledAncestor();
    // The scrolled content (inside its viewport, when it has one), whose allocation is in the adjustment's units.
    Gtk::Widget* content = scrolled ? scrolled->get_child() : nullptr;
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content)) content = viewport->get_child();
    if (!content) return;
    int x = 0, y = 0;
    if (!translate_coordinates(*content, places_[focused_].get_x(), places_[focused_].get_y(), x, y)) return;
    y += content->get_allocation().get_y();
    auto adjustment = scrolled->get_vadjustment();
    const double top = y - kRunSpacing, bottom = top + places_[focused_].get_height() + 2 * kRunSpacing;
    if (top < adjustment->get_value()) adjustment->set_value(top);
    else if (bottom > adjustment->get_value() + adjustment->get_page_size()) adjustment->set_value(bottom - adjustment->get_page_size());
}

void LineItemTagChipField::notifyFocus(int previous) {
    const auto tell = [this](int index, bool on) {
        if (index < 0 || index >= static_cast<int>(accessibles_.size()) || !accessibles_[index]) return;
        atk_object_notify_state_change(accessibles_[index], ATK_STATE_FOCUSED, on);
    };
    tell(previous, false);
    if (is_focus()) {
        // Made when the focus reaches it, so a reader hears the chip that has it.
        chipAccessible(focused_);
        tell(focused_, true);
    }
}

int LineItemTagChipField::chipAcross(int from, int runs) const {
    if (from < 0 || from >= static_cast<int>(places_.size())) return -1;
    const Gdk::Rectangle& here = places_[from];
    const double mid = here.get_x() + here.get_width() / 2.0;
    // The next run's top in that direction.
    int runY = -1;
    if (runs > 0) {
        for (int i = from + 1; i < chipCount() && runY < 0; ++i) {
            if (places_[i].get_y() > here.get_y()) runY = places_[i].get_y();
        }
    } else {
        for (int i = from - 1; i >= 0 && runY < 0; --i) {
            if (places_[i].get_y() < here.get_y()) runY = places_[i].get_y();
        }
    }
    if (runY < 0) return -1;
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i < chipCount(); ++i) {
        if (places_[i].get_y() != runY) continue;
        const double distance = std::abs(places_[i].get_x() + places_[i].get_width() / 2.0 - mid);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool LineItemTagChipField::on_key_press_event(GdkEventKey* event) {
    if (chips_.empty()) return false;
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (mods & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
    int next = -1;
    switch (event->keyval) {
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        toggleChip(focused_);
        return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        next = focused_ - 1;
        break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        next = focused_ + 1;
        break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        next = chipAcross(focused_, -1);
        break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        next = chipAcross(focused_, 1);
        break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        next = 0;
        break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        next = chipCount() - 1;
        break;
    default:
        return false;
    }
    // At either end the key is still the field's: arrows never leave it.
    if (next >= 0 && next < chipCount()) moveFocus(next);
    return true;
}

bool LineItemTagChipField::on_focus(Gtk::DirectionType direction) {
    if (chips_.empty() || !get_can_focus() || !is_sensitive() || !get_mapped()) return false;
    const bool back = direction == Gtk::DIR_TAB_BACKWARD || direction == Gtk::DIR_UP || direction == Gtk::DIR_LEFT;
    if (!is_focus()) {
        // Coming in: the first chip going forward, the last going back.
        focused_ = back ? chipCount() - 1 : 0;
        grab_focus();
        notifyFocus(-1);
        scrollToFocused();
        queue_draw();
        return true;
    }
    const int next = focused_ + (back ? -1 : 1);
    if (next < 0 || next >= chipCount()) return false;  // out to the next control
    moveFocus(next);
    return true;
}

bool LineItemTagChipField::on_focus_in_event(GdkEventFocus* event) {
    queue_draw();
    return Gtk::DrawingArea::on_focus_in_event(event);
}

bool LineItemTagChipField::on_focus_out_event(GdkEventFocus* event) {
    if (focused_ >= 0 && focused_ < static_cast<int>(accessibles_.size()) && accessibles_[focused_]) {
        atk_object_notify_state_change(accessibles_[focused_], ATK_STATE_FOCUSED, false);
    }
    queue_draw();
    return Gtk::DrawingArea::on_focus_out_event(event);
}

}  // namespace quillory
