/*
 * Draws one chat message as a single GTK container: bubble, shadow, fallback avatar, time,
 * delivery line, texts and copy mark are painted, while a given avatar and added content are real
 * child widgets. Width is settled first and height follows from it, with insideHeight both
 * measuring and placing. on_size_allocate keeps the result in placed_, which drawing, hit tests
 * and partArea read, so they answer for the last allocation. Pointer events on the main window go
 * to hover tracking and the text cells; a small input-only window takes the clicks on the copy
 * mark.
 */
#include "vondi_common/widgets/chat/chat_widgets_bubble_frame.h"

#include "engine/ui/drawn_text.h"
#include "engine/ui/own_window.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/widgets/chat/chat_widgets_drawn_text.h"

#include <atkmm/object.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/tooltip.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace vondi {

namespace {

// Kept free on all four sides of the bubble's content, so the inside is 24 pixels narrower and
// shorter than the bubble.
constexpr int kPadding = 12;
constexpr int kAvatar = 28;
constexpr int kAvatarIcon = 14;
constexpr int kDeliveryIcon = 12;
constexpr int kCopySize = 22;
constexpr int kCopyIcon = 14;
constexpr int kCopyInset = 4;
// kTail is the tighter corner at the bottom on the avatar's side; the other three corners use
// kRadius.
constexpr double kRadius = 16, kTail = 4;
// Frame clock times are in microseconds, so a whole fade from 0 to 1 takes 150 ms.
constexpr double kFadeMicros = 150000.0;

// Reads the color as 0xAARRGGBB and multiplies its own alpha by opacity: 0x80FF0000 at 0.5 gives
// full red with alpha 128 / 255 * 0.5, about 0.25.
void setArgb(cairo_t* cr, Argb color, double opacity = 1.0) {
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          ((color >> 24) & 0xFF) / 255.0 * opacity);
}

// Corners clockwise from the top left.
void roundedPath(cairo_t* cr, double x, double y, double w, double h, const double r[4]) {
    // Starting a new sub-path drops the current point; otherwise cairo would draw a line from it
    // to the first arc. The straight edges are the lines cairo adds between one arc's end and the
    // next one's start.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r[1], y + r[1], r[1], -M_PI / 2, 0);
    cairo_arc(cr, x + w - r[2], y + h - r[2], r[2], 0, M_PI / 2);
    cairo_arc(cr, x + r[3], y + h - r[3], r[3], M_PI / 2, M_PI);
    cairo_arc(cr, x + r[0], y + r[0], r[0], M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A symbolic icon in one ink at the window's scale, loaded once for the run: every bubble paints the same few.
cairo_surface_t* symbolicIcon(GtkWidget* widget, const char* name, int size, Argb ink) {
    using Key = std::tuple<std::string, int, Argb, int, GtkIconTheme*>;
    // The map owns the surfaces and is not freed, so callers must not destroy what they get. The
    // key holds everything that changes the pixels: a 14 pixel icon at scale 2 is a different
    // entry from the same icon at scale 1.
    static auto* icons = new std::map<Key, cairo_surface_t*>();
    GtkIconTheme* theme = gtk_icon_theme_get_for_screen(gtk_widget_get_screen(widget));
    const int scale = std::max(1, gtk_widget_get_scale_factor(widget));
    Key key{name, size, ink, scale, theme};
    if (auto found = icons->find(key); found != icons->end()) return found->second;
    cairo_surface_t* surface = nullptr;
    if (GtkIconInfo* info = gtk_icon_theme_lookup_icon_for_scale(theme, name, size, scale, GTK_ICON_LOOKUP_FORCE_SIZE)) {
        const GdkRGBA rgba{((ink >> 16) & 0xFF) / 255.0, ((ink >> 8) & 0xFF) / 255.0, (ink & 0xFF) / 255.0,
                           ((ink >> 24) & 0xFF) / 255.0};
        if (GdkPixbuf* pixbuf = gtk_icon_info_load_symbolic(info, &rgba, nullptr, nullptr, nullptr, nullptr, nullptr)) {
            // The surface holds its own copy of the pixels and carries scale as its device scale,
            // so the pixbuf can be released right away.
            surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, scale, nullptr);
            g_object_unref(pixbuf);
        }
        g_object_unref(info);
    }
    // A failed lookup is stored as null too, so a missing icon is not searched for again on every
    // draw.
    icons->emplace(std::move(key), surface);
    return surface;
}

// x and y are the top left of a size by size box, and the icon is centred in it. A 24 by 28 pixel
// surface at scale 2 measures 12 by 14, so in a 14 box it moves 1 to the right and 0 down. A
// missing icon paints nothing.
void paintIcon(cairo_t* cr, GtkWidget* widget, const char* name, int size, Argb ink, double x, double y,
               double opacity = 1.0) {
    cairo_surface_t* surface = symbolicIcon(widget, name, size, ink);
    if (!surface) return;
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    const double width = cairo_image_surface_get_width(surface) / scaleX;
    const double height = cairo_image_surface_get_height(surface) / scaleY;
    cairo_save(cr);
    cairo_set_source_surface(cr, surface, x + (size - width) / 2.0, y + (size - height) / 2.0);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
}

int layoutHeight(const Glib::RefPtr<Pango::Layout>& layout) {
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    return height;
}

int layoutWidth(const Glib::RefPtr<Pango::Layout>& layout) {
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    return width;
}

}  // namespace

ChatBubbleFrame::ChatBubbleFrame(ChatBubbleLook look, std::function<void()> onCopy)
    : look_(look), onCopy_(std::move(onCopy)) {
    // With a window of its own the frame gets pointer events directly, and painting and hit tests
    // count from the frame's own top left corner.
    set_has_window(true);
    // A key, not a name: every bubble shares one computed style.
    engine::ui::setTestKey(*this, "chat_bubble");
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK |
               Gdk::BUTTON_RELEASE_MASK);
    // GTK emits this signal only while the widget has its tooltip flag set, which setParts ties to
    // copyable.
    signal_query_tooltip().connect(
        [this](int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) { return tooltipAt(x, y, tooltip); });
}

ChatBubbleFrame::~ChatBubbleFrame() {
    // A widget already destroyed has dropped its tick with itself.
    if (fadeTick_ && gobj()) remove_tick_callback(std::exchange(fadeTick_, 0));
    // Its children go with it, as a box's would.
    std::vector<Gtk::Widget*> owned = children_;
    if (avatar_) owned.push_back(avatar_);
    // The members are emptied before the first unparent, so a call that comes back into this
    // object meanwhile finds no half-removed child. Managed children are deleted below; the others
    // stay with whoever owns them.
    children_.clear();
    avatar_ = nullptr;
    for (Gtk::Widget* child : owned) {
        child->unparent();
        if (child->is_managed_()) delete child;
    }
}

void ChatBubbleFrame::setParts(ChatBubbleParts parts) {
    // Compared before the move below overwrites the old parts. The cached layouts are dropped only
    // if their text changed, so a new icon or copyable flag costs no new text shaping.
    const bool texts = parts.time != parts_.time || parts.delivery != parts_.delivery;
    parts_ = std::move(parts);
    if (texts) {
        time_.reset();
        delivery_.reset();
    }
    set_has_tooltip(parts_.copyable);
    // Before assistive tools have asked for the accessible object there is nothing to keep up to
    // date.
    if (accessible_) describe();
    queue_resize();
}

// Replaces the avatar widget; null goes back to the painted disc. remove() ends in on_remove,
// which clears avatar_. The avatar is kept out of children_, so it adds nothing to the content's
// width or height.
void ChatBubbleFrame::setAvatar(Gtk::Widget* avatar) {
    if (avatar_) remove(*avatar_);
    if (!avatar) return;
    avatar->set_parent(*this);
    avatar_ = avatar;
    avatar->show();
    queue_resize();
}

// Goes through the container's add, which ends in on_add.
void ChatBubbleFrame::addContent(Gtk::Widget& child) { add(child); }

// Rebuilds the texts from scratch. The three indices point into texts_, so they are reset with it:
// activeText_ is the text last pressed or selected, focusText_ the one whose links Tab is in,
// hoverText_ the one under the pointer, and -1 means none.
void ChatBubbleFrame::setTexts(const std::vector<MarkdownBlock>& blocks,
                               std::function<void(const MarkdownLink&)> onTapLink, std::optional<GdkRGBA> selectionFill,
                               int gap) {
    texts_.clear();
    activeText_ = focusText_ = hoverText_ = -1;
    textGap_ = gap;
    bool links = false;
    std::string read;
    for (const MarkdownBlock& block : blocks) {
        Text text;
        text.cells = std::make_unique<ChatTextCells>(*this, onTapLink);
        text.cells->setSelectionFill(selectionFill);
        text.cells->setOrigin(0, 0);
        text.table = block.kind == MarkdownBlockKind::table;
        if (text.table) {
            text.cells->addTable(block);
        } else {
            text.cells->setFills(true);
            text.cells->add(block, 0, 0, PANGO_ALIGN_LEFT);
            // Read as the labels these texts were: tables were never among them.
            for (const std::string& part : text.cells->texts()) read += (read.empty() ? "" : " | ") + part;
        }
        links = links || text.cells->hasLinks();
        texts_.push_back(std::move(text));
    }
    // With texts "Hi" and "Bye" around a table, the string handed over is "Hi | Bye".
    engine::ui::setDrawnText(*this, read);
    // The links are what Tab can stop at in the painted texts, so a bubble without them does not
    // take keyboard focus itself.
    set_can_focus(links);
    add_events(Gdk::KEY_PRESS_MASK);
    if (accessible_) describe();
    queue_resize();
}

// Index of the first text covering the point, in window coordinates, or -1 in padding and gaps.
// The cells get their origin from insideHeight during allocation, so hits are right only after
// that.
int ChatBubbleFrame::textAt(int x, int y) const {
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (texts_[i].cells->covers(x, y)) return static_cast<int>(i);
    }
    return -1;
}

// A selection is read from the active text alone; with none active the result is an empty string.
std::string ChatBubbleFrame::selectedText() const {
    return activeText_ >= 0 ? texts_[static_cast<std::size_t>(activeText_)].cells->selectedText() : std::string();
}

void ChatBubbleFrame::selectAll() {
    if (texts_.empty()) return;
    // If no text has been pressed yet, the first one is selected and becomes active, so
    // selectedText and the Control keys then refer to it.
    if (activeText_ < 0) activeText_ = 0;
    texts_[static_cast<std::size_t>(activeText_)].cells->selectAll();
}

const MarkdownLink* ChatBubbleFrame::linkAt(int x, int y) const {
    const int at = textAt(x, y);
    return at >= 0 ? texts_[static_cast<std::size_t>(at)].cells->linkAt(x, y) : nullptr;
}

// Collects the texts of one kind in display order. A table gives its whole text, a plain block its
// first part, and an unknown name an empty list.
std::vector<std::string> ChatBubbleFrame::shownTexts(std::string_view name) const {
    std::vector<std::string> out;
    for (const Text& text : texts_) {
        if (name != (text.table ? "chat_markdown_table" : "chat_markdown_text")) continue;
        out.push_back(text.table ? text.cells->wholeText() : text.cells->texts().front());
    }
    return out;
}

// The base widget type tells GTK that a widget of whatever kind may be added at any time.
GType ChatBubbleFrame::child_type_vfunc() const { return Gtk::Widget::get_type(); }

// GTK draws, maps and destroys children through this walk, so the avatar must be listed although
// it is not in children_.
void ChatBubbleFrame::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // The callback may remove the child it is given.
    std::vector<Gtk::Widget*> all = children_;
    if (avatar_) all.push_back(avatar_);
    for (Gtk::Widget* child : all) callback(child->gobj(), data);
}

// The order of adding is the order from top to bottom, below the texts.
void ChatBubbleFrame::on_add(Gtk::Widget* child) {
    children_.push_back(child);
    child->set_parent(*this);
    queue_resize();
}

void ChatBubbleFrame::on_remove(Gtk::Widget* child) {
    // Asked first because unparenting can drop the last reference to the child. A hidden child
    // took no room, so its removal needs no new layout.
    const bool visible = child->get_visible();
    if (child == avatar_) {
        avatar_ = nullptr;
    } else {
        auto found = std::find(children_.begin(), children_.end(), child);
        // A widget that is neither the avatar nor listed content is left alone, still parented
        // wherever it is.
        if (found == children_.end()) return;
        children_.erase(found);
    }
    child->unparent();
    if (visible) queue_resize();
}

// Without a visible avatar widget the column is as wide as the painted disc, so switching between
// the two keeps a column even when no widget is set.
int ChatBubbleFrame::avatarWidth() const {
    if (!avatar_ || !avatar_->get_visible()) return kAvatar;
    int minimum = 0, natural = 0;
    avatar_->get_preferred_width(minimum, natural);
    return natural;
}

int ChatBubbleFrame::avatarHeight() const {
    if (!avatar_ || !avatar_->get_visible()) return kAvatar;
    int minimum = 0, natural = 0;
    avatar_->get_preferred_height(minimum, natural);
    return natural;
}

// Made on first use and kept until setParts changes the text or on_style_updated drops it. The
// method is const because measuring needs it, hence the casts for the calls that are not.
const Glib::RefPtr<Pango::Layout>& ChatBubbleFrame::timeLayout() const {
    if (!time_) {
        time_ = const_cast<ChatBubbleFrame*>(this)->create_pango_layout(parts_.time);
        Pango::FontDescription font = const_cast<ChatBubbleFrame*>(this)->get_pango_context()->get_font_description();
        // An absolute size is in device units, so the time is 11 pixels high whatever the font
        // resolution; the family and weight stay the widget's own.
        font.set_absolute_size(11 * PANGO_SCALE);
        time_->set_font_description(font);
    }
    return time_;
}

// Cached like the time's layout, but left in the widget's normal font size.
const Glib::RefPtr<Pango::Layout>& ChatBubbleFrame::deliveryLayout() const {
    if (!delivery_) delivery_ = const_cast<ChatBubbleFrame*>(this)->create_pango_layout(parts_.delivery);
    return delivery_;
}

// The widest part decides, and the padding is added once at the end. The painted lines do not
// wrap, so they raise the minimum as well. With content of 40 to 200, a delivery text of 50 and a
// time of 30, painted is 12 + 4 + 50 = 66, and the result is 90 minimum and 224 natural.
void ChatBubbleFrame::contentWidths(int& minimum, int& natural) const {
    minimum = natural = 0;
    for (const Text& text : texts_) {
        int m = 0, n = 0;
        text.cells->widths(m, n);
        minimum = std::max(minimum, m);
        natural = std::max(natural, n);
    }
    for (Gtk::Widget* child : children_) {
        if (!child->get_visible()) continue;
        int m = 0, n = 0;
        child->get_preferred_width(m, n);
        minimum = std::max(minimum, m);
        natural = std::max(natural, n);
    }
    int painted = 0;
    if (!parts_.delivery.empty()) painted = kDeliveryIcon + 4 + layoutWidth(deliveryLayout());
    if (!parts_.time.empty()) painted = std::max(painted, layoutWidth(timeLayout()));
    minimum = std::max(minimum, painted) + 2 * kPadding;
    natural = std::max(natural, painted) + 2 * kPadding;
}

// Natural width, cut to what the avatar and gap leave, but not below the minimum. With 400 given,
// an avatar of 28 and a gap of 8, 364 is left: a natural width of 500 becomes 364 and one of 224
// stays. With 100 given, 64 is left, so a minimum of 90 wins.
int ChatBubbleFrame::bubbleWidthFor(int width) const {
    int minimum = 0, natural = 0;
    contentWidths(minimum, natural);
    return std::max(minimum, std::min(natural, width - avatarWidth() - gap()));
}

// Stacks texts, children, delivery and time, and returns the height without padding. A null
// geometry only measures; otherwise the parts are placed as well, and sharing one pass keeps
// measured and placed heights equal. Two texts of 20 with a gap of 8, a delivery line of 14 and a
// time of 13 without timeGap give 20 + 8 + 20 + 6 + 14 + 13 = 81, with deliveryY 54 and timeY 68.
int ChatBubbleFrame::insideHeight(int inside, Geometry* geometry) const {
    int y = 0;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const Text& text = texts_[i];
        if (i > 0) y += textGap_;
        if (geometry) {
            // Cells are moved in the allocating pass alone; GTK may measure at widths that are not
            // used in the end.
            text.cells->place(inside);
            text.cells->setOrigin(geometry->bubbleX + kPadding, kPadding + y);
        }
        const int height = text.cells->heightAt(inside);
        if (geometry) {
            // The method is const for the sake of measuring, so the cast lets the placing pass
            // note where each text went. partArea reads y and height later.
            auto& placed = const_cast<Text&>(text);
            placed.y = y;
            placed.height = height;
        }
        y += height;
    }
    for (Gtk::Widget* child : children_) {
        if (!child->get_visible()) continue;
        int minimum = 0, natural = 0;
        child->get_preferred_height_for_width(inside, minimum, natural);
        if (geometry) {
            // Children get their natural height at this width. The position counts from the
            // frame's own window, not from the parent's.
            Gtk::Allocation place(geometry->bubbleX + kPadding, kPadding + y, inside, natural);
            child->size_allocate(place);
        }
        y += natural;
    }
    if (!parts_.delivery.empty()) {
        y += 6;
        if (geometry) geometry->deliveryY = y;
        y += std::max(kDeliveryIcon, layoutHeight(deliveryLayout()));
    }
    if (!parts_.time.empty()) {
        // The space above the time is optional, while the delivery line has its 6 pixels in each
        // case.
        if (parts_.timeGap) y += 6;
        if (geometry) geometry->timeY = y;
        y += layoutHeight(timeLayout());
    }
    return y;
}

// Fills in the horizontal positions only; the height and the painted lines' offsets come from
// insideHeight during allocation. At width 400 with an avatar of 28, a gap of 8 and a bubble of
// 224, a user's avatar sits at 372 and the bubble at 140; otherwise they sit at 0 and 36.
ChatBubbleFrame::Geometry ChatBubbleFrame::geometryAt(int width) const {
    Geometry g;
    g.bubbleWidth = bubbleWidthFor(width);
    const int avatar = avatarWidth();
    if (look_.user) {
        g.avatarX = width - avatar;
        g.bubbleX = g.avatarX - gap() - g.bubbleWidth;
    } else {
        g.avatarX = 0;
        g.bubbleX = avatar + gap();
    }
    return g;
}

Gtk::SizeRequestMode ChatBubbleFrame::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ChatBubbleFrame::get_preferred_width_vfunc(int& minimum, int& natural) const {
    contentWidths(minimum, natural);
    const int around = avatarWidth() + gap();
    minimum += around;
    natural += around;
}

void ChatBubbleFrame::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    const int bubble = bubbleWidthFor(width);
    // A short message is still as tall as its avatar. Minimum and natural are equal, since the
    // height is fixed once the width is known.
    minimum = natural = std::max(avatarHeight(), insideHeight(bubble - 2 * kPadding, nullptr) + 2 * kPadding);
}

// With no width given, the height is the one at natural width. The vfuncs are called directly, as
// GTK asks of a widget that measures itself from inside its own size request.
void ChatBubbleFrame::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int narrowest = 0, widest = 0;
    get_preferred_width_vfunc(narrowest, widest);
    get_preferred_height_for_width_vfunc(widest, minimum, natural);
}

void ChatBubbleFrame::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void ChatBubbleFrame::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    if (get_realized())
        gdk_window_move_resize(get_window()->gobj(), allocation.get_x(), allocation.get_y(), allocation.get_width(),
                               allocation.get_height());
    Geometry g = geometryAt(allocation.get_width());
    // Passing the geometry makes this call place the texts and children too, not just add up the
    // height.
    g.bubbleHeight = insideHeight(g.bubbleWidth - 2 * kPadding, &g) + 2 * kPadding;
    if (avatar_ && avatar_->get_visible()) {
        Gtk::Allocation place(g.avatarX, 0, avatarWidth(), avatarHeight());
        avatar_->size_allocate(place);
    }
    // Must come before placeCopyWindow and the pointer check, as copyRect and bubbleArea read
    // placed_.
    placed_ = g;
    placeCopyWindow();
    // A row moved under a still pointer gets no crossing while the pointer stays in its window.
    if (inside_ && get_realized() && get_mapped()) {
        GdkWindow* window = get_window()->gobj();
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
        double x = 0, y = 0;
        if (pointer) {
            gdk_window_get_device_position_double(window, pointer, &x, &y, nullptr);
            // Runs only while inside_ is set, so a new layout can end a hover here but not start
            // one.
            setInside(bubbleArea().intersects(Gdk::Rectangle(int(x), int(y), 1, 1)));
        }
    }
}

// The avatar column and the empty side of the row lie outside, so the pointer there does not count
// as hovering, although the window covers them.
Gdk::Rectangle ChatBubbleFrame::bubbleArea() const {
    return Gdk::Rectangle(placed_.bubbleX, 0, placed_.bubbleWidth, placed_.bubbleHeight);
}

// The top right corner of the bubble: at bubbleX 140 and width 224, x is 140 + 224 - 4 - 22 = 338
// and y is 4.
Gdk::Rectangle ChatBubbleFrame::copyRect() const {
    return Gdk::Rectangle(placed_.bubbleX + placed_.bubbleWidth - kCopyInset - kCopySize, kCopyInset, kCopySize,
                          kCopySize);
}

void ChatBubbleFrame::placeCopyWindow() {
    // A mark that is fading out keeps its window until its opacity reaches 0, so it can be clicked
    // for as long as it can be seen.
    const bool wanted = parts_.copyable && (copyShown_ || copyOpacity_ > 0) && get_mapped();
    // Made when the mark is first shown: most bubbles are never hovered.
    if (!copyWindow_ && wanted) makeCopyWindow();
    if (!copyWindow_) return;
    const Gdk::Rectangle rect = copyRect();
    gdk_window_move_resize(copyWindow_, rect.get_x(), rect.get_y(), rect.get_width(), rect.get_height());
    // Shown raises it over the children's own windows (a selectable text's).
    if (wanted) gdk_window_show(copyWindow_);
    else gdk_window_hide(copyWindow_);
}

void ChatBubbleFrame::on_realize() {
    engine::ui::realizeOwnWindow(GTK_WIDGET(gobj()), GDK_EXPOSURE_MASK);
    for (Text& text : texts_) text.cells->windowMade();
    // A new window has no pointer shape set by a text, so the next motion must choose one again.
    hoverText_ = -1;
}

// Needs the realized main window as its parent, which placeCopyWindow ensures by asking for a
// mapped widget.
void ChatBubbleFrame::makeCopyWindow() {
    const Gdk::Rectangle rect = copyRect();
    GdkWindowAttr input{};
    input.window_type = GDK_WINDOW_CHILD;
    input.x = rect.get_x();
    input.y = rect.get_y();
    input.width = rect.get_width();
    input.height = rect.get_height();
    // An input-only window shows nothing; it catches the pointer above the children, and on_draw
    // paints the mark on the main window.
    input.wclass = GDK_INPUT_ONLY;
    input.event_mask = GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK;
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(GTK_WIDGET(gobj())), "pointer");
    input.cursor = cursor;
    // The cursor is optional: if the theme has none by that name, its flag is left out and the
    // window shows its parent's shape. The window keeps its own reference, so ours is released
    // next.
    copyWindow_ = gdk_window_new(get_window()->gobj(), &input, GDK_WA_X | GDK_WA_Y | (cursor ? GDK_WA_CURSOR : 0));
    if (cursor) g_object_unref(cursor);
    // Registering routes this window's events to this widget's handlers. It must be undone before
    // the window is destroyed, as on_unrealize does.
    gtk_widget_register_window(GTK_WIDGET(gobj()), copyWindow_);
}

void ChatBubbleFrame::on_unrealize() {
    for (Text& text : texts_) text.cells->unrealized();
    if (copyWindow_) {
        gtk_widget_unregister_window(GTK_WIDGET(gobj()), copyWindow_);
        // Done before the base class destroys the main window, this one's parent. Clearing the
        // pointer lets placeCopyWindow make a new one after the next realize.
        gdk_window_destroy(std::exchange(copyWindow_, nullptr));
    }
    Gtk::Container::on_unrealize();
}

void ChatBubbleFrame::on_map() {
    Gtk::Container::on_map();
    // Comes after the base call, because placeCopyWindow asks whether the widget is mapped.
    placeCopyWindow();
}

void ChatBubbleFrame::on_unmap() {
    // A row scrolled away or rebuilt under the pointer gets no leave of its own.
    setInside(false);
    if (copyWindow_) gdk_window_hide(copyWindow_);
    Gtk::Container::on_unmap();
}

bool ChatBubbleFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    cairo_t* cr = context->cobj();
    GtkWidget* self = GTK_WIDGET(gobj());
    const Geometry& g = placed_;
    // GTK may call draw for one window of several, so the bubble is painted only when the frame's
    // own window is due.
    if (gtk_cairo_should_draw_window(cr, get_window()->gobj())) {
        const double x = g.bubbleX, w = g.bubbleWidth, h = g.bubbleHeight;
        // Index 2 is the bottom right and 3 the bottom left, so the tight corner points to the
        // avatar: right for the user, left otherwise.
        const double radii[4] = {kRadius, kRadius, look_.user ? kTail : kRadius, look_.user ? kRadius : kTail};
        // A soft shadow a pixel down, as "0 1px 2px" gives.
        const double shadowRadii[4] = {radii[0] + 1, radii[1] + 1, radii[2] + 1, radii[3] + 1};
        // Two layers make the soft edge: a half-strength shape one pixel wider on both sides, then
        // the full shadow one pixel lower. The fill covers the rest.
        setArgb(cr, look_.shadow, 0.5);
        roundedPath(cr, x - 1, 0, w + 2, h + 2, shadowRadii);
        cairo_fill(cr);
        setArgb(cr, look_.shadow);
        roundedPath(cr, x, 1, w, h, radii);
        cairo_fill(cr);
        setArgb(cr, look_.fill);
        roundedPath(cr, x, 0, w, h, radii);
        cairo_fill(cr);

        // The same test as in avatarWidth, so the disc appears just where its 28 pixels were
        // reserved.
        if (!avatar_ || !avatar_->get_visible()) {
            setArgb(cr, look_.avatarFill);
            cairo_arc(cr, g.avatarX + kAvatar / 2.0, kAvatar / 2.0, kAvatar / 2.0, 0, 2 * M_PI);
            cairo_fill(cr);
            paintIcon(cr, self, look_.user ? "avatar-default-symbolic" : "starred-symbolic", kAvatarIcon,
                      look_.avatarInk, g.avatarX + (kAvatar - kAvatarIcon) / 2.0, (kAvatar - kAvatarIcon) / 2.0);
        }

        const int inside = g.bubbleWidth - 2 * kPadding;
        setArgb(cr, look_.ink);
        if (g.deliveryY >= 0 && !parts_.delivery.empty()) {
            const auto& layout = deliveryLayout();
            const int textHeight = layoutHeight(layout);
            const int line = std::max(kDeliveryIcon, textHeight);
            // Right-aligned for both looks. With a text 50 wide, icon and space add 16, so the
            // line starts 66 before the inside's right edge. Icon and text are each centred on the
            // taller of the two.
            const double left = g.bubbleX + kPadding + inside - (kDeliveryIcon + 4 + layoutWidth(layout));
            const double top = kPadding + g.deliveryY;
            paintIcon(cr, self, parts_.deliveryIcon.c_str(), kDeliveryIcon, look_.ink, left,
                      top + (line - kDeliveryIcon) / 2.0);
            setArgb(cr, look_.ink);
            cairo_move_to(cr, left + kDeliveryIcon + 4, top + (line - textHeight) / 2.0);
            pango_cairo_show_layout(cr, layout->gobj());
        }
        if (g.timeY >= 0 && !parts_.time.empty()) {
            const auto& layout = timeLayout();
            // The time sits on the avatar's side: right for the user, left otherwise.
            const double left = g.bubbleX + kPadding + (look_.user ? inside - layoutWidth(layout) : 0);
            setArgb(cr, look_.ink);
            cairo_move_to(cr, left, kPadding + g.timeY);
            pango_cairo_show_layout(cr, layout->gobj());
        }
        for (Text& text : texts_) text.cells->draw(cr);
    }
    // The base class draws the children, so it comes after the bubble's fill, which would hide
    // them, and before the copy mark, which lies on top.
    Gtk::Container::on_draw(context);
    if (parts_.copyable && copyOpacity_ > 0 && gtk_cairo_should_draw_window(cr, get_window()->gobj())) {
        const Gdk::Rectangle rect = copyRect();
        const double radii[4] = {4, 4, 4, 4};
        setArgb(cr, look_.copyFill, copyOpacity_);
        roundedPath(cr, rect.get_x(), rect.get_y(), rect.get_width(), rect.get_height(), radii);
        cairo_fill(cr);
        paintIcon(cr, self, "edit-copy-symbolic", kCopyIcon, look_.ink, rect.get_x() + (kCopySize - kCopyIcon) / 2.0,
                  rect.get_y() + (kCopySize - kCopyIcon) / 2.0, copyOpacity_);
    }
    return false;
}

void ChatBubbleFrame::on_style_updated() {
    Gtk::Container::on_style_updated();
    // The cells hold their own text and must hear of the new style before the resize measures them
    // again.
    for (Text& text : texts_) text.cells->styleChanged();
    // A new font shapes the painted texts again.
    time_.reset();
    delivery_.reset();
    queue_resize();
}

void ChatBubbleFrame::setInside(bool inside) {
    // Enter, motion, allocation and unmap all report here freely; onHover_ hears of real changes
    // alone.
    if (inside == inside_) return;
    inside_ = inside;
    if (onHover_) onHover_(inside);
}

bool ChatBubbleFrame::on_enter_notify_event(GdkEventCrossing* event) {
    // An inferior crossing is a move between this window and one of its children, such as the copy
    // mark's. Counting it would end the hover just as the pointer reached the mark.
    if (event->window == get_window()->gobj() && event->detail != GDK_NOTIFY_INFERIOR)
        setInside(bubbleArea().intersects(Gdk::Rectangle(int(event->x), int(event->y), 1, 1)));
    return false;
}

bool ChatBubbleFrame::on_leave_notify_event(GdkEventCrossing* event) {
    if (event->window == get_window()->gobj() && event->detail != GDK_NOTIFY_INFERIOR) setInside(false);
    return false;
}

bool ChatBubbleFrame::on_motion_notify_event(GdkEventMotion* event) {
    if (event->window != get_window()->gobj()) return false;
    // The window is wider than the bubble, so crossings are not enough: hover also changes while
    // the pointer moves inside the window.
    setInside(bubbleArea().intersects(Gdk::Rectangle(int(event->x), int(event->y), 1, 1)));
    if (texts_.empty()) return false;
    // While a drag that began on a text goes on, that text gets the motion even when the pointer
    // is outside it, so the selection can keep following.
    if (textPressed_ && activeText_ >= 0) return texts_[static_cast<std::size_t>(activeText_)].cells->motion(event);
    // The texts share the window's pointer shape: one entered sets it afresh, and off them it is the window's own.
    const int over = textAt(int(event->x), int(event->y));
    if (over != hoverText_) {
        hoverText_ = over;
        if (over >= 0) texts_[static_cast<std::size_t>(over)].cells->forgetPointer();
        else gdk_window_set_cursor(get_window()->gobj(), nullptr);
    }
    return over >= 0 && texts_[static_cast<std::size_t>(over)].cells->motion(event);
}

bool ChatBubbleFrame::on_button_press_event(GdkEventButton* event) {
    if (event->window == get_window()->gobj() && !texts_.empty()) {
        // As labels in the bubble's padding and gaps took none: only presses on a text.
        const int at = textAt(int(event->x), int(event->y));
        if (at < 0) return false;
        // A press of any button makes the text active, so selectedText follows a right click as
        // well.
        activeText_ = at;
        textPressed_ = event->button == 1;
        if (event->button == 1) {
            // A click starts Tab again from the clicked text's first link.
            for (Text& text : texts_) text.cells->dropLinkFocus();
            focusText_ = texts_[static_cast<std::size_t>(at)].cells->hasLinks() ? at : -1;
        }
        return texts_[static_cast<std::size_t>(at)].cells->press(event);
    }
    // Double and triple clicks send extra events of other types, which are not taken here; the
    // plain presses among them are.
    if (event->window != copyWindow_ || event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    // The press is only noted; copying waits for the release, so sliding off the mark cancels it.
    pressedCopy_ = true;
    return true;
}

bool ChatBubbleFrame::on_button_release_event(GdkEventButton* event) {
    // textPressed_ is cleared last in this test, so the release of another button leaves a running
    // drag alone.
    if (event->window == get_window()->gobj() && activeText_ >= 0 && event->button == 1 &&
        std::exchange(textPressed_, false))
        return texts_[static_cast<std::size_t>(activeText_)].cells->release(event);
    if (event->window != copyWindow_ || event->button != 1) return false;
    const bool pressed = std::exchange(pressedCopy_, false);
    // The button grab delivers the release here even if the pointer has left, with coordinates
    // relative to the copy window. A release at x = -3 or x = 22 is therefore outside and copies
    // nothing.
    const bool over = event->x >= 0 && event->y >= 0 && event->x < kCopySize && event->y < kCopySize;
    if (pressed && over && onCopy_) onCopy_();
    return true;
}

bool ChatBubbleFrame::on_key_press_event(GdkEventKey* event) {
    // Copy and Select All are the selected text's; Enter is the focused link's.
    const bool control = event->state & GDK_CONTROL_MASK;
    // With Control the pressed text comes first and the one with link focus is the fallback; other
    // keys go to the focused link's text. A key the text does not take goes on to the container.
    const int target = control ? (activeText_ >= 0 ? activeText_ : focusText_) : focusText_;
    if (target >= 0 && texts_[static_cast<std::size_t>(target)].cells->key(event)) return true;
    return Gtk::Container::on_key_press_event(event);
}

// Tab moves through the links of every text in turn, as through the labels'.
bool ChatBubbleFrame::on_focus(Gtk::DirectionType direction) {
    const bool links = std::any_of(texts_.begin(), texts_.end(), [](const Text& t) { return t.cells->hasLinks(); });
    // With no links to visit, Tab goes through the child widgets in the container's usual way.
    if (!links) return Gtk::Container::on_focus(direction);
    const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_DOWN || direction == Gtk::DIR_RIGHT;
    const int count = static_cast<int>(texts_.size());
    // The current text moves between its own links first; only when it has no further one does the
    // search go on to its neighbours.
    if (is_focus() && focusText_ >= 0 && texts_[static_cast<std::size_t>(focusText_)].cells->focus(direction))
        return true;
    const int step = forward ? 1 : -1;
    // Focus coming from outside starts at the first text, or at the last when going backwards.
    // With links in texts 0 and 2 of three, leaving 0 forwards starts at 1, skips it and enters 2.
    int from = forward ? 0 : count - 1;
    if (is_focus() && focusText_ >= 0) from = focusText_ + step;
    for (int i = from; i >= 0 && i < count; i += step) {
        if (!texts_[static_cast<std::size_t>(i)].cells->hasLinks()) continue;
        focusText_ = i;
        texts_[static_cast<std::size_t>(i)].cells->enterFocus(forward);
        return true;
    }
    // Returning false lets GTK carry the focus on to the next widget, and clearing the index makes
    // a later return start from the end again.
    focusText_ = -1;
    return false;
}

bool ChatBubbleFrame::tooltipAt(int x, int y, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    // Returning false tells GTK to show no tooltip; the mark must be at least partly visible and
    // under the pointer.
    if (!parts_.copyable || copyOpacity_ <= 0 || !copyRect().intersects(Gdk::Rectangle(x, y, 1, 1))) return false;
    tooltip->set_text("Copy");
    return true;
}

// Sets where the mark should end up and fades towards it, or jumps when asked to. An unmapped
// bubble does not fade, as there are no frames to show it in.
void ChatBubbleFrame::setCopyShown(bool shown, bool immediately) {
    copyShown_ = shown;
    if (immediately || !get_mapped()) {
        copyOpacity_ = immediately && shown ? 1.0 : 0.0;
        if (fadeTick_) remove_tick_callback(std::exchange(fadeTick_, 0));
        placeCopyWindow();
        queue_draw();
        return;
    }
    // Called before the fade so that the window takes clicks from its first frame.
    placeCopyWindow();
    // A running fade reads copyShown_ on each frame, so it turns round from its current opacity
    // and a second callback would double its speed.
    if (fadeTick_) return;
    // Zero marks the first frame, which has no earlier one to measure from and so takes a step of
    // 0.
    fadeLast_ = 0;
    fadeTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = clock->get_frame_time();
        // Opacity follows elapsed time, not the frame count: frames 16000 apart step by 16000 /
        // 150000, about 0.107, so the tenth such step reaches 1.
        const double step = fadeLast_ ? double(now - fadeLast_) / kFadeMicros : 0.0;
        fadeLast_ = now;
        const double target = copyShown_ ? 1.0 : 0.0;
        copyOpacity_ = target > copyOpacity_ ? std::min(target, copyOpacity_ + step)
                                             : std::max(target, copyOpacity_ - step);
        const Gdk::Rectangle rect = copyRect();
        queue_draw_area(rect.get_x(), rect.get_y(), rect.get_width(), rect.get_height());
        // Exact equality works because min and max above clamp the value to the target itself.
        if (copyOpacity_ == target) {
            // Returning false removes the callback, so its id is forgotten here; otherwise the
            // next fade would not start. placeCopyWindow then hides the window if the mark has
            // faded out.
            fadeTick_ = 0;
            placeCopyWindow();
            return false;
        }
        return true;
    });
}

// Looks up a painted part by name. The painted avatar answers with an empty string, as it is shown
// but has no text; nullopt means that nothing of that name is painted, including when a real
// avatar widget has taken its place.
std::optional<std::string> ChatBubbleFrame::shownText(std::string_view name) const {
    if (name == (look_.user ? "chat_avatar_user" : "chat_avatar_assistant"))
        return (avatar_ && avatar_->get_visible()) ? std::nullopt : std::optional<std::string>("");
    if (!parts_.time.empty() && name == parts_.timeName) return parts_.time;
    if (!parts_.delivery.empty() && name == parts_.deliveryName) return parts_.delivery;
    if (std::vector<std::string> drawn = shownTexts(name); !drawn.empty()) return drawn.front();
    return std::nullopt;
}

// Area of a named part in the frame's own coordinates. The time and delivery rectangles repeat the
// alignment used in on_draw, so both places must change together. With several texts of one kind
// the first answers, and the copy mark answers whenever copyable is set, even while hidden.
std::optional<Gdk::Rectangle> ChatBubbleFrame::partArea(std::string_view name) const {
    if (name == "chat_copy_button") {
        if (!parts_.copyable) return std::nullopt;
        return copyRect();
    }
    const int inside = placed_.bubbleWidth - 2 * kPadding;
    for (const Text& text : texts_) {
        if (name == (text.table ? "chat_markdown_table" : "chat_markdown_text"))
            return Gdk::Rectangle(placed_.bubbleX + kPadding, kPadding + text.y, inside, text.height);
    }
    if (!parts_.time.empty() && name == parts_.timeName && placed_.timeY >= 0) {
        const int width = layoutWidth(timeLayout());
        return Gdk::Rectangle(placed_.bubbleX + kPadding + (look_.user ? inside - width : 0), kPadding + placed_.timeY,
                              width, layoutHeight(timeLayout()));
    }
    if (!parts_.delivery.empty() && name == parts_.deliveryName && placed_.deliveryY >= 0) {
        const int width = kDeliveryIcon + 4 + layoutWidth(deliveryLayout());
        return Gdk::Rectangle(placed_.bubbleX + kPadding + inside - width, kPadding + placed_.deliveryY, width,
                              std::max(kDeliveryIcon, layoutHeight(deliveryLayout())));
    }
    return std::nullopt;
}

Glib::RefPtr<Atk::Object> ChatBubbleFrame::get_accessible_vfunc() {
    auto accessible = Gtk::Container::get_accessible_vfunc();
    if (accessible && !accessible_) {
        // Set from the first request on, so that later setParts and setTexts calls refresh the
        // description. The object is passed along to spare describe from asking for it again while
        // it is being handed out.
        accessible_ = true;
        describe(accessible);
    }
    return accessible;
}

// Made only when assistive tools ask: the painted parts are read as the bubble's description.
void ChatBubbleFrame::describe(Glib::RefPtr<Atk::Object> accessible) {
    if (!accessible) accessible = get_accessible();
    if (!accessible) return;
    const char* who = look_.user ? "Your message" : "Assistant message";
    // For a user message at "10:32" with delivery "Sent", the name is the message text and the
    // description "Your message, 10:32, Sent". Without texts the name is "Your message" and the
    // description "10:32, Sent".
    std::string description = parts_.time;
    if (!texts_.empty()) {
        // The texts are read as labels inside the bubble would be: its name; the bubble's kind leads the rest.
        std::string name;
        for (const Text& text : texts_) name += (name.empty() ? "" : "\n\n") + text.cells->wholeText();
        accessible->set_name(name);
        description = who + (description.empty() ? "" : ", " + description);
    } else {
        accessible->set_name(who);
    }
    if (!parts_.delivery.empty()) description += (description.empty() ? "" : ", ") + parts_.delivery;
    accessible->set_description(description);
}

}  // namespace vondi
