/*
 * Paints a stack of texts in one drawing area instead of a label for each, and handles selection,
 * copying, focus and accessibility itself. Texts are shaped on first need, then arrange gives each
 * one a top and a height for the current width; drawing and hit tests call it first and share
 * those places. A font change drops the shapes and both cached widths. The selection lies within
 * one text and is kept as two byte offsets, which a drag, the keyboard focus or the menu sets and
 * which painting and copying read.
 */
#include "app/screens/assessments/widgets/takeoff_detail/painted_texts.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// The least room a text asks for (about ten characters), as a wrapping label's.
constexpr int kLeastTextRoom = 80;
// A press that moves this far is a drag over the text.
constexpr double kSelectSlop = 4;

// A hash is enough to notice that the font changed without keeping a copy of its description; 0
// stands for no font.
unsigned contextFont(Gtk::Widget& widget) {
    const PangoFontDescription* font = pango_context_get_font_description(widget.get_pango_context()->gobj());
    return font ? pango_font_description_hash(font) : 0;
}

}  // namespace

// Gives a byte offset, not a character count. Pango returns the start of the character hit and how
// many characters to step over when the point is nearer its far edge: on the right half of a
// leading "é" it returns index 0 and trailing 1, which becomes offset 2. The walk stops at the end
// of the text.
int textIndexAt(PangoLayout* layout, double x, double y) {
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, int(x * PANGO_SCALE), int(y * PANGO_SCALE), &index, &trailing);
    const char* text = pango_layout_get_text(layout);
    const char* point = text + index;
    for (; trailing > 0 && *point; --trailing) point = g_utf8_next_char(point);
    return int(point - text);
}

std::unique_ptr<Gtk::Menu> makeTextMenu(Gtk::Widget& owner, const std::string& prefix, std::function<void()> copy,
                                        std::function<void()> selectAll) {
    auto menu = std::make_unique<Gtk::Menu>();
    auto* copyItem = Gtk::manage(new Gtk::MenuItem("Copy"));
    copyItem->set_name(prefix + "_copy");
    copyItem->signal_activate().connect(std::move(copy));
    auto* all = Gtk::manage(new Gtk::MenuItem("Select All"));
    all->set_name(prefix + "_select_all");
    all->signal_activate().connect(std::move(selectAll));
    // Copy has to stay the first item, since popupTextMenu greys out the first one when nothing is
    // selected.
    menu->append(*copyItem);
    menu->append(*all);
    menu->show_all();
    menu->attach_to_widget(owner);
    return menu;
}

void popupTextMenu(Gtk::Menu& menu, bool selected, GdkEventButton* event) {
    const auto items = menu.get_children();
    if (!items.empty()) items.front()->set_sensitive(selected);
    menu.popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
}

PaintedTexts::PaintedTexts(std::vector<PaintedText> texts, PaintedTextsLook look)
    : look_(look), stops_(*this, [this] { return int(entries_.size()); }, {}, true) {
    entries_.reserve(texts.size());
    for (PaintedText& text : texts) entries_.push_back({std::move(text), {}, 0, 0});
    // Selectable, as the labels were: a click gives it the focus that Ctrl+C needs.
    set_can_focus(true);
    // Motion is asked for only while the left button is held, so plain hovering sends no motion
    // events here.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK | Gdk::KEY_PRESS_MASK);
}

PaintedTexts::~PaintedTexts() = default;

std::vector<std::string> PaintedTexts::texts() const {
    std::vector<std::string> out;
    for (const Entry& entry : entries_) out.push_back(entry.painted.text);
    return out;
}

// Called from the const measuring methods, so the shapes act as a cache; the const_cast is there
// only to reach the widget pointer that shaping takes. Further calls return at once until a font
// change clears shaped_.
void PaintedTexts::shapeAll() const {
    if (shaped_) return;
    auto* self = const_cast<PaintedTexts*>(this);
    for (Entry& entry : entries_) entry.shaped.shape(GTK_WIDGET(self->gobj()), entry.painted.text, entry.painted.style);
    shaped_ = true;
}

void PaintedTexts::on_style_updated() {
    Gtk::DrawingArea::on_style_updated();
    // A new font shapes the texts again; a new state only repaints.
    const unsigned font = contextFont(*this);
    if (font == font_) return;
    font_ = font;
    for (Entry& entry : entries_) entry.shaped.reset();
    shaped_ = false;
    // No real width is -1, so the next placing and the next height request both start again from
    // the new shapes.
    placedAt_ = measuredAt_ = -1;
    queue_resize();
}

// The width left for wrapping, kept at 1 or more: with an inset of 12, a width of 10 would
// otherwise give -2.
int PaintedTexts::room(int width) const { return std::max(1, width - look_.insetStart); }

// Places the texts once per width and returns the total height. With insets of 4 above and below,
// spacing 6 and texts 16 and 32 high, the tops are 4 and 26 and the total is 26 + 32 + 4 = 62.
// Spacing goes between texts only, not before the first.
int PaintedTexts::arrange(int width) const {
    if (placedAt_ == width) return entries_.empty() ? 0 : entries_.back().y + entries_.back().height + look_.insetBottom;
    shapeAll();
    int y = look_.insetTop;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        if (i > 0) y += look_.spacing;
        entry.y = y;
        entry.height = entry.shaped.heightIn(room(width));
        y += entry.height;
    }
    placedAt_ = width;
    return y + look_.insetBottom;
}

Gtk::SizeRequestMode PaintedTexts::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The minimum lets long texts wrap while short ones keep their full width: a widest text of 300
// asks for at least 80 plus the inset, one of 50 for 50 plus the inset. The natural width fits the
// widest text unwrapped.
void PaintedTexts::get_preferred_width_vfunc(int& minimum, int& natural) const {
    shapeAll();
    int widest = 0;
    for (const Entry& entry : entries_) widest = std::max(widest, entry.shaped.width);
    minimum = look_.insetStart + std::min(widest, kLeastTextRoom);
    natural = look_.insetStart + widest;
}

void PaintedTexts::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    // Measured apart from the placing: a box asks at other widths than it allocates.
    if (measuredAt_ != width) {
        shapeAll();
        // Adds up insets, spacing and heights without touching the entries' places, so a query at
        // another width cannot shift what is drawn or hit.
        measuredHeight_ = look_.insetTop + look_.insetBottom;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            measuredHeight_ += (i > 0 ? look_.spacing : 0) + entries_[i].shaped.heightIn(room(width));
        }
        measuredAt_ = width;
    }
    minimum = natural = measuredHeight_;
}

// With no width given, the height is the one at the natural width.
void PaintedTexts::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int m = 0, n = 0;
    get_preferred_width_vfunc(m, n);
    get_preferred_height_for_width_vfunc(n, minimum, natural);
}

void PaintedTexts::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void PaintedTexts::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::DrawingArea::on_size_allocate(allocation);
    width_ = allocation.get_width();
    arrange(width_);
}

void PaintedTexts::on_realize() {
    Gtk::DrawingArea::on_realize();
    // A text cursor over the texts, as over a selectable label.
    GdkCursor* cursor = gdk_cursor_new_from_name(get_display()->gobj(), "text");
    // The window exists only once the widget is realized, so the cursor is set here. The window
    // takes its own reference, so ours is released; a null cursor, when the name is not found,
    // falls back to the parent window's.
    gdk_window_set_cursor(get_window()->gobj(), cursor);
    if (cursor) g_object_unref(cursor);
}

// Paints back to front: fill, rule at the left edge, then for each text its selection and its
// glyphs. The arrange call costs nothing while the width stands, and places the texts again if a
// font change has dropped their places.
bool PaintedTexts::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    arrange(width_);
    cairo_t* c = cr->cobj();
    const double height = get_allocated_height();
    if (vondi::alphaOf(look_.fill) > 0) {
        vondi::setSourceArgb(c, look_.fill);
        cairo_rectangle(c, 0, 0, width_, height);
        cairo_fill(c);
    }
    if (look_.ruleWidth > 0 && vondi::alphaOf(look_.rule) > 0) {
        vondi::setSourceArgb(c, look_.rule);
        cairo_rectangle(c, 0, 0, look_.ruleWidth, height);
        cairo_fill(c);
    }
    // The style's text colour for the current state, used for texts without a colour of their own.
    GdkRGBA own{};
    gtk_style_context_get_color(gtk_widget_get_style_context(GTK_WIDGET(gobj())), gtk_widget_get_state_flags(GTK_WIDGET(gobj())),
                                &own);
    const int textRoom = room(width_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        const auto& layout = entry.shaped.layoutIn(textRoom);
        const int x = look_.insetStart;
        if (selectionEntry_ == int(i) && selectionFrom_ != selectionTo_) {
            // The offsets are sorted because a drag backwards leaves the start after the end, and
            // Pango's ranges run from low to high.
            const int range[2] = {std::min(selectionFrom_, selectionTo_), std::max(selectionFrom_, selectionTo_)};
            cairo_region_t* region = gdk_pango_layout_get_clip_region(layout->gobj(), x, entry.y, range, 1);
            gdk_cairo_region(c, region);
            // The theme's focus ink faintly, as the ladder's lines show a selected label.
            vondi::setSourceArgb(c, vondi::appThemeOf(*this).colorScheme.primary, 0.3);
            cairo_fill(c);
            cairo_region_destroy(region);
        }
        if (entry.painted.color) {
            vondi::setSourceArgb(c, *entry.painted.color);
        } else {
            cairo_set_source_rgba(c, own.red, own.green, own.blue, own.alpha);
        }
        cairo_move_to(c, x, entry.y);
        pango_cairo_show_layout(c, layout->gobj());
    }
    return true;
}

// Covers the text itself rather than the full row: the width is the smaller of the unwrapped text
// and the room. An index past the end gives nothing.
std::optional<Gdk::Rectangle> PaintedTexts::textArea(std::size_t index) const {
    if (index >= entries_.size()) return std::nullopt;
    arrange(width_);
    const Entry& entry = entries_[index];
    return Gdk::Rectangle(look_.insetStart, entry.y, std::min(entry.shaped.width, room(width_)), entry.height);
}

// Insets, gaps between texts and the space right of a text give -1. The lower and right edges are
// exclusive, so with no spacing a point on a shared edge belongs to the text below only.
int PaintedTexts::textAt(double x, double y) const {
    arrange(width_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (y >= entry.y && y < entry.y + entry.height && x >= look_.insetStart &&
            x < look_.insetStart + std::min(entry.shaped.width, room(width_))) {
            return int(i);
        }
    }
    return -1;
}

// The point is clamped into the text, so a drag that leaves it still selects up to its nearest
// edge, and the height less 1 keeps the point on the last line. The caller must pass a valid
// index, as nothing checks it here.
int PaintedTexts::indexAt(int at, double x, double y) const {
    const Entry& entry = entries_[std::size_t(at)];
    const auto& layout = entry.shaped.layoutIn(room(width_));
    const double lx = std::clamp(x - look_.insetStart, 0.0, double(std::max(0, std::min(entry.shaped.width, room(width_)))));
    const double ly = std::clamp(y - entry.y, 0.0, double(std::max(0, entry.height - 1)));
    return textIndexAt(layout->gobj(), lx, ly);
}

// Sorted and clamped to the text, so either drag direction works: offsets 7 and 2 give the five
// bytes from 2. Without a selected text the result is empty.
std::string PaintedTexts::selectedText() const {
    if (selectionEntry_ < 0 || selectionEntry_ >= int(entries_.size())) return {};
    const std::string& text = entries_[std::size_t(selectionEntry_)].painted.text;
    const int from = std::clamp(std::min(selectionFrom_, selectionTo_), 0, int(text.size()));
    const int to = std::clamp(std::max(selectionFrom_, selectionTo_), 0, int(text.size()));
    return text.substr(std::size_t(from), std::size_t(to - from));
}

void PaintedTexts::selectWhole(int at) {
    if (at < 0 || at >= int(entries_.size())) return;
    selectionEntry_ = at;
    selectionFrom_ = 0;
    // The size in bytes, the same unit as Pango's offsets.
    selectionTo_ = int(entries_[std::size_t(at)].painted.text.size());
    queue_draw();
}

bool PaintedTexts::on_focus(Gtk::DirectionType direction) {
    // Moved onto by the keyboard, a text is selected whole, as a selectable label's is.
    if (!stops_.focus(direction)) return false;
    selectWhole(stops_.focused());
    return true;
}

void PaintedTexts::copySelection() {
    const std::string text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.empty()) Gtk::Clipboard::get()->set_text(text);
}

void PaintedTexts::openMenu(int at, GdkEventButton* event) {
    if (!menu_) {
        // The menu is built once and reused, so Select All reads menuEntry_ when it is chosen
        // instead of capturing one index.
        menu_ = makeTextMenu(*this, "painted_texts", [this] { copySelection(); }, [this] { selectWhole(menuEntry_); });
    }
    menuEntry_ = at;
    popupTextMenu(*menu_, !selectedText().empty(), event);
}

bool PaintedTexts::on_button_press_event(GdkEventButton* event) {
    // The extra events GTK sends for double and triple clicks are left alone; their single presses
    // have already come through here.
    if (event->type != GDK_BUTTON_PRESS) return false;
    const int at = textAt(event->x, event->y);
    if (event->button == 3) {
        if (at < 0) return false;
        // A right-click on another text than the selected one selects nothing there yet.
        if (selectionEntry_ != at) selectionEntry_ = -1;
        openMenu(at, event);
        return true;
    }
    if (event->button != 1) return false;
    if (at >= 0) stops_.placeFocus(at);
    grab_focus();
    if (selectionEntry_ >= 0) {
        selectionEntry_ = -1;
        queue_draw();
    }
    // A press off the texts stores -1, which makes the motion handler ignore the drag, and returns
    // false so that a parent can handle the press. Focus is taken and the old selection cleared
    // either way.
    selecting_ = at;
    pressX_ = event->x;
    pressY_ = event->y;
    return at >= 0;
}

bool PaintedTexts::on_motion_notify_event(GdkEventMotion* event) {
    if (selecting_ < 0 || !(event->state & GDK_BUTTON1_MASK)) return false;
    // The slop counts only until a selection starts: a move of 3 across and 2 down is about 3.6
    // and selects nothing, 3 and 3 is about 4.2 and does. After that, dragging back near the press
    // still updates the range, which starts at the press point itself.
    if (selectionEntry_ < 0 && std::hypot(event->x - pressX_, event->y - pressY_) < kSelectSlop) return true;
    selectionEntry_ = selecting_;
    selectionFrom_ = indexAt(selecting_, pressX_, pressY_);
    selectionTo_ = indexAt(selecting_, event->x, event->y);
    queue_draw();
    return true;
}

// Ends the drag but keeps the selection for copying.
bool PaintedTexts::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) selecting_ = -1;
    return false;
}

// Ctrl+C is taken only when there is something to copy; otherwise it goes to the base class like
// other keys.
bool PaintedTexts::on_key_press_event(GdkEventKey* event) {
    if ((event->state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_c || event->keyval == GDK_KEY_C) &&
        !selectedText().empty()) {
        copySelection();
        return true;
    }
    return Gtk::DrawingArea::on_key_press_event(event);
}

Glib::RefPtr<Atk::Object> PaintedTexts::get_accessible_vfunc() {
    auto accessible = Gtk::DrawingArea::get_accessible_vfunc();
    if (!accessible) return accessible;
    accessible->set_role(Atk::ROLE_LABEL);
    std::string name;
    for (const Entry& entry : entries_) name += (name.empty() ? "" : "\n") + entry.painted.text;
    // The accessible object can be asked for repeatedly, and setting a name notifies listeners, so
    // it is set only when the joined texts differ.
    if (accessible->get_name() != name) accessible->set_name(name);
    return accessible;
}

}  // namespace quillory
