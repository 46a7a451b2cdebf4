/*
 * Turns theme text styles into Pango attributes, gives widgets their ink colour through CSS
 * classes, and paints and handles input for the document widgets. Colour classes live in one
 * screen-wide stylesheet, made on first use and extended when a new colour turns up. A theme
 * follower restyles its widget at once, then again when the theme or the widget's place in the
 * hierarchy changes; such a restyle typically ends in the label, ink and box look setters here.
 * Boxes paint fill, content and border themselves, while tap areas turn clicks and keys into a
 * callback run behind an exception barrier.
 */
#include "vondi_common/widgets/document/doc_style.h"

#include "engine/async/uncaught.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gdkmm/screen.h>
#include <gtkmm/stylecontext.h>
#include <pango/pango.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <set>

namespace vondi {

namespace {

// Widens 8 bits to Pango's 16 so that both ends map exactly: 0 stays 0, 255 becomes 65535, and
// 0x80 becomes 0x8080.
guint16 channel(int value) { return static_cast<guint16>(value * 257); }

// Start and end are byte offsets into the UTF-8 text, not characters. They must be set before the
// insert, because the list is ordered by start index. The list owns the attribute afterwards.
void insertRange(PangoAttrList* attributes, PangoAttribute* attribute, unsigned start, unsigned end) {
    attribute->start_index = start;
    attribute->end_index = end;
    pango_attr_list_insert(attributes, attribute);
}

// Rules shared by every document widget, and one class per ink colour in
// use: a stylesheet per widget would cost a restyle of its own each.
const char* kSharedRules =
    ".doc-flat { padding: 0; margin: 0; min-height: 0; min-width: 0; border: none; box-shadow: none;"
    " background: none; outline-offset: 0; }"
    ".doc-section-header title > arrow { min-width: 0; min-height: 0; margin: 0; padding: 0;"
    " -gtk-icon-source: none; }";

// The css text only grows: inks records which colours already have a rule in it, so the two must
// change together.
struct DocSheet {
    Glib::RefPtr<Gtk::CssProvider> provider = Gtk::CssProvider::create();
    std::string css = kSharedRules;
    std::set<Argb> inks;
    DocSheet() {
        provider->load_from_data(css);
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    }
};

// Deliberately never deleted, so it outlasts any widget torn down at exit. The first call needs a
// default screen to exist already.
DocSheet& docSheet() {
    static DocSheet* sheet = new DocSheet();
    return *sheet;
}

// Zero-padded to eight digits, so a colour has exactly one class name: 0x00112233 gives
// doc-ink-00112233.
std::string inkClass(Argb color) { return fmt::format("doc-ink-{:08x}", color); }

}  // namespace

void addDocStyleClass(Gtk::Widget& widget, const char* styleClass) {
    // Called only for its side effect: the shared rules must be installed for the class to have
    // any.
    docSheet();
    widget.get_style_context()->add_class(styleClass);
}


// A field the style leaves unset adds no attribute, so the label's own font setting shows through
// there. Start and end are byte offsets, as in insertRange.
void insertTextStyle(PangoAttrList* attributes, const TextStyle& style, std::optional<Argb> color, unsigned start,
                     unsigned end) {
    if (style.fontSize) {
        // Absolute size is in device units rather than points, scaled by Pango's 1024: 14 becomes
        // 14336.
        insertRange(attributes, pango_attr_size_new_absolute(static_cast<int>(*style.fontSize * PANGO_SCALE)), start,
                    end);
    }
    if (style.fontWeight) insertRange(attributes, pango_attr_weight_new(static_cast<PangoWeight>(*style.fontWeight)), start, end);
    if (style.letterSpacing) {
        insertRange(attributes, pango_attr_letter_spacing_new(static_cast<int>(*style.letterSpacing * PANGO_SCALE)),
                    start, end);
    }
    if (style.fontFamily) {
        std::string family = *style.fontFamily;
        // Pango reads a comma-separated family list in order of preference, so the fallbacks must
        // follow the main family.
        for (const auto& fallback : style.fontFamilyFallback) family += "," + fallback;
        insertRange(attributes, pango_attr_family_new(family.c_str()), start, end);
    }
    if (!style.fontFeatures.empty()) {
        std::string features;
        for (const auto& [tag, value] : style.fontFeatures) {
            if (!features.empty()) features += ", ";
            features += tag + " " + std::to_string(value);
        }
        insertRange(attributes, pango_attr_font_features_new(features.c_str()), start, end);
    }
    // Pango's own factor scales the font's natural line, not its size: the height is given whole.
    // Without a size the font's own line stays.
    if (style.lineHeight && *style.lineHeight > 0 && style.fontSize && *style.fontSize > 0) {
        // With size 14 and factor 1.5 the line is 21 units high, passed as 21504.
        insertRange(attributes,
                    pango_attr_line_height_new_absolute(static_cast<int>(*style.lineHeight * *style.fontSize * PANGO_SCALE)),
                    start, end);
    }
    // The colour passed in wins over the style's own; with neither, the text keeps the widget's
    // CSS colour, which is what setDocInk sets.
    if (const auto ink = color ? color : style.color) {
        insertRange(attributes, pango_attr_foreground_new(channel(redOf(*ink)), channel(greenOf(*ink)), channel(blueOf(*ink))),
                    start, end);
        // Pango's foreground attribute carries no alpha, so a translucent ink needs this second
        // attribute over the same range.
        insertRange(attributes, pango_attr_foreground_alpha_new(channel(alphaOf(*ink))), start, end);
    }
}

void setLabelTextStyle(Gtk::Label& label, const TextStyle& style, std::optional<Argb> color, bool tabular) {
    PangoAttrList* attributes = pango_attr_list_new();
    insertTextStyle(attributes, style, color);
    // Tabular figures give digits equal width, so a changing number does not jitter. Inserted
    // without a range, the attribute covers the whole text.
    if (tabular) pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum 1"));
    gtk_label_set_attributes(label.gobj(), attributes);
    // The label holds its own reference by now; this drops the one from creation.
    pango_attr_list_unref(attributes);
}

void setDocInk(Gtk::Widget& widget, Argb color) {
    DocSheet& sheet = docSheet();
    const std::string name = inkClass(color);
    // Only the first use of a colour gets here. Loading replaces all that the provider held, so
    // the whole accumulated text is loaded again, not just the new rule.
    if (sheet.inks.insert(color).second) {
        sheet.css += "." + name + " { color: " + cssColor(color) + "; }";
        sheet.provider->load_from_data(sheet.css);
    }
    static const Glib::Quark key("vondi-doc-ink");
    auto context = widget.get_style_context();
    // The widget remembers its current ink so the old class can be taken off. With both classes
    // on, the rule later in the sheet would win, whichever colour was asked for last.
    if (auto* previous = static_cast<Argb*>(widget.get_data(key))) {
        if (*previous == color) return;
        context->remove_class(inkClass(*previous));
        *previous = color;
    } else {
        // The widget owns this copy; the destroy function frees it along with the widget's data.
        widget.set_data(key, new Argb(color), [](void* p) { delete static_cast<Argb*>(p); });
    }
    context->add_class(name);
}

Gtk::Widget* docIcon(char32_t codePoint, int size, std::optional<Argb> color) {
    Gtk::Widget* icon = Gtk::manage(Glib::wrap(lucideIcon(codePoint, size)));
    if (color) setDocInk(*icon, *color);
    // The code point is packed into the pointer itself, so there is nothing to free.
    // docIconCodePoint reads it back.
    g_object_set_data(G_OBJECT(icon->gobj()), "vondi-doc-icon", GUINT_TO_POINTER(static_cast<guint>(codePoint)));
    icon->show();
    return icon;
}

// Gives 0 for a widget that docIcon did not make, since missing data reads as null.
char32_t docIconCodePoint(const Gtk::Widget& widget) {
    return static_cast<char32_t>(
        GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), "vondi-doc-icon")));
}

// The restyle callback runs once inside this constructor, so whatever it touches must be set up
// beforehand. DocSection therefore creates its follower last.
DocThemeFollow::DocThemeFollow(Gtk::Widget& widget, std::function<void(const AppThemeData&)> restyle)
    : widget_(widget), restyle_(std::move(restyle)) {
    widget_.signal_hierarchy_changed().connect(sigc::hide(sigc::mem_fun(*this, &DocThemeFollow::attach)));
    apply(appThemeOf(widget_));
}

// Runs when the widget gains or loses its toplevel. Assigning the new subscription replaces the
// one made for the previous place.
void DocThemeFollow::attach() {
    themeListener_ = listenAppTheme(widget_, [this](const AppThemeData& theme) {
        // A notification may bring changed contents at the same address; without this reset apply
        // would take it for the theme already applied.
        applied_ = nullptr;
        apply(theme);
    });
    apply(appThemeOf(widget_));
}

void DocThemeFollow::apply(const AppThemeData& theme) {
    // Compares addresses, not contents: moving the widget about under one theme object costs no
    // restyle.
    if (&theme == applied_) return;
    applied_ = &theme;
    restyle_(theme);
}

DocBox::DocBox(Gtk::Orientation orientation, int spacing) : Gtk::Box(orientation, spacing) {}

// Queues a redraw but no resize: the look, border width included, takes no part in the box's size
// or its children's placement.
void DocBox::setLook(const DocBoxLook& look) {
    if (look == look_) return;
    look_ = look;
    queue_draw();
}

namespace {

// Whole user units fall on whole device pixels: clips that meet at them leave
// no seam. A zoomed or shifted drawing (a preview, a drag image) may not.
bool onWholePixels(cairo_t* c) {
    // Checks scale and offset after the device scale. On a 2x surface an offset of 0.5 lands on
    // pixel 1 and passes; a 0.75 zoom gives 1.5 and fails, as does any rotation or skew.
    cairo_matrix_t m;
    cairo_get_matrix(c, &m);
    double sx = 1;
    double sy = 1;
    cairo_surface_get_device_scale(cairo_get_group_target(c), &sx, &sy);
    auto whole = [](double v) { return v == std::round(v); };
    return m.xy == 0 && m.yx == 0 && whole(m.xx * sx) && whole(m.yy * sy) && whole(m.x0 * sx) && whole(m.y0 * sy);
}

}  // namespace

bool DocBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // Limits the radius to half the shorter side: an oversized pill radius on a 40 by 20 box
    // becomes 10.
    const double r = std::min({look_.radius, w / 2, h / 2});
    cairo_t* c = cr->cobj();
    const bool filled = alphaOf(look_.fill) > 0;
    const bool bordered = look_.borderWidth > 0 && alphaOf(look_.border) > 0;
    // A rounded shape sends every paint through a mask as large as the box:
    // on whole pixels only the corner squares take it, the cross between them
    // is a plain (fast) box for the fill, the content's clip and the border.
    const int corner = static_cast<int>(std::ceil(r));
    // Both sides must leave room between the corners. A 100 by 40 box with radius 12 splits, with
    // a 76 wide middle; a full pill, 20 high with radius 10, does not.
    const bool split = corner > 0 && 2 * corner < w && 2 * corner < h && onWholePixels(c);
    const std::pair<double, double> corners[] = {{0, 0}, {w - corner, 0}, {0, h - corner}, {w - corner, h - corner}};
    // The two bars overlap in the middle but form one path, so a translucent fill is laid down
    // once there.
    const auto cross = [&] {
        cairo_rectangle(c, corner, 0, w - 2 * corner, h);
        cairo_rectangle(c, 0, corner, w, h - 2 * corner);
    };
    // Runs paint once in each corner square, clipped to it.
    const auto inCorners = [&](const std::function<void()>& paint) {
        // Clips only ever shrink, so each corner needs its own save and restore to start from the
        // full area.
        for (const auto& [x, y] : corners) {
            cairo_save(c);
            cairo_rectangle(c, x, y, corner, corner);
            cairo_clip(c);
            paint();
            cairo_restore(c);
        }
    };
    cairo_save(c);
    if (!split) {
        roundedRectPath(c, {0, 0, w, h}, r);
        if (filled) {
            setSourceArgb(c, look_.fill);
            // Keeps the path, which the clip below uses to cut the children to the same rounded
            // shape.
            cairo_fill_preserve(c);
        }
        cairo_clip(c);
        Gtk::Box::on_draw(cr);
    } else {
        if (filled) {
            setSourceArgb(c, look_.fill);
            cross();
            cairo_fill(c);
            inCorners([&] {
                roundedRectPath(c, {0, 0, w, h}, r);
                cairo_fill(c);
            });
        }
        cairo_save(c);
        cross();
        cairo_clip(c);
        // In the split case the children are drawn five times, here and once per corner. The clips
        // do not overlap, so nothing blends twice, but a child's draw handler must cope with
        // repeated calls in one frame.
        Gtk::Box::on_draw(cr);
        cairo_restore(c);
        inCorners([&] {
            roundedRectPath(c, {0, 0, w, h}, r);
            cairo_clip(c);
            Gtk::Box::on_draw(cr);
        });
    }
    // Drops the content clip before the border is painted over the children's edges.
    cairo_restore(c);
    if (!bordered) return true;
    setSourceArgb(c, look_.border);
    const double bw = look_.borderWidth;
    if (look_.topBorderOnly) {
        cairo_rectangle(c, 0, 0, w, bw);
        cairo_fill(c);
        return true;
    }
    // A stroke is centred on its path, so the path moves in by half the width: a border of 1 runs
    // along 0.5 and covers 0 to 1. The radius shrinks equally to keep the outer curve.
    const double inset = bw / 2;
    const auto stroke = [&] {
        roundedRectPath(c, {inset, inset, w - 2 * inset, h - 2 * inset}, std::max(0.0, r - inset));
        cairo_set_line_width(c, bw);
        cairo_stroke(c);
    };
    // Whole-pixel straight sides are plain boxes; the stroke's corners stay within the squares.
    if (split && bw == std::round(bw) && bw <= corner) {
        // The bars stop at the corner squares, where the clipped stroke takes over, so a
        // translucent border is not painted twice at the joins.
        cairo_rectangle(c, corner, 0, w - 2 * corner, bw);
        cairo_rectangle(c, corner, h - bw, w - 2 * corner, bw);
        cairo_rectangle(c, 0, corner, bw, h - 2 * corner);
        cairo_rectangle(c, w - bw, corner, bw, h - 2 * corner);
        cairo_fill(c);
        inCorners(stroke);
    } else {
        stroke();
    }
    return true;
}

DocTapArea::DocTapArea(std::function<void()> onTap, double radius) : onTap_(std::move(onTap)), radius_(radius) {
    // Without a visible window the area still receives events, but paints into its parent's window
    // and counts as windowless in docEventPoint.
    set_visible_window(false);
    set_can_focus(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK |
               Gdk::KEY_PRESS_MASK);
}

bool DocTapArea::on_button_press_event(GdkEventButton* event) {
    // GTK sends extra double and triple press events besides the plain ones; they are ignored
    // here, so a double click counts as two taps.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    pressed_ = true;
    queue_draw();
    return true;
}

bool DocTapArea::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !pressed_) return false;
    // Cleared wherever the release lands, so dragging off the area and letting go cancels the tap.
    pressed_ = false;
    queue_draw();
    // Released over the area; the event may come up from a child's window.
    double x = event->x;
    double y = event->y;
    if (docEventPoint(*this, event->window, x, y) && x >= 0 && y >= 0 && x < get_allocated_width() &&
        y < get_allocated_height()) {
        runDocCallback(onTap_);
    }
    return true;
}

bool DocTapArea::on_enter_notify_event(GdkEventCrossing*) {
    hovered_ = true;
    queue_draw();
    return false;
}

bool DocTapArea::on_leave_notify_event(GdkEventCrossing*) {
    // The pressed state is left alone: the stronger wash stays until the button is released.
    hovered_ = false;
    queue_draw();
    return false;
}

bool DocTapArea::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    // Acts on the press, not the release, so holding the key down repeats the callback.
    case GDK_KEY_KP_Space: runDocCallback(onTap_); return true;
    default: return Gtk::EventBox::on_key_press_event(event);
    }
}

bool DocTapArea::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Children go first, so that the wash and focus ring lie on top of them.
    Gtk::EventBox::on_draw(cr);
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double wash = pressed_ ? 1.0 : hovered_ ? 0.5 : 0.0;
    if (wash > 0) {
        roundedRectPath(cr->cobj(), {0, 0, w, h}, std::min({radius_, w / 2, h / 2}));
        setSourceArgb(cr->cobj(), feedback_, wash);
        cr->fill();
    }
    if (has_focus()) get_style_context()->render_focus(cr, 1, 1, w - 2, h - 2);
    return true;
}

DocFlatButton::DocFlatButton() {
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    addDocStyleClass(*this, "doc-flat");
}

// Turns a point in an event's window into the widget's coordinates, in place. On false the values
// may already be partly converted, so callers must not use them.
bool docEventPoint(const Gtk::Widget& widget, GdkWindow* window, double& x, double& y) {
    if (!widget.get_realized()) return false;
    GdkWindow* target = const_cast<GdkWindow*>(widget.get_window()->gobj());
    while (window && window != target) {
        gdk_window_coords_to_parent(window, x, y, &x, &y);
        window = gdk_window_get_parent(window);
    }
    if (!window) return false;
    // A windowless widget's window is its parent's, so its own origin still has to come off: x 13
    // in that window, with the widget at 8, becomes 5.
    if (!widget.get_has_window()) {
        const Gtk::Allocation allocation = widget.get_allocation();
        x -= allocation.get_x();
        y -= allocation.get_y();
    }
    return true;
}

// An exception is reported and goes no further, so it does not unwind through the event handler
// that made the call. An empty callback does nothing.
void runDocCallback(const std::function<void()>& callback) {
    if (!callback) return;
    try {
        callback();
    } catch (...) {
        engine::reportUncaughtError(std::current_exception(), engine::captureStackText(), engine::ErrorOrigin::toolkit);
    }
}

}  // namespace vondi
