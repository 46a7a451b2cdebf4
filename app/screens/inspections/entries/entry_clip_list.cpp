/*
 * Paints a card's voice clips inside one button widget: a play row for each clip and, where it has
 * a retry name, a pill below it. setClips flattens these into stops_, the pressable areas in
 * painted order, and layout, hit testing, focus and drawing all speak of a stop by its index
 * there. arrange gives the stops their rectangles and keeps the width it did so for in placedAt_,
 * where -1 forces a new placing. Pointer and key input passes through focus_, and the button's own
 * click ends in on_clicked, which runs the callback of the chosen stop.
 */
#include "app/screens/inspections/entries/entry_clip_list.h"

#include "app/screens/inspections/entries/entry_card_buttons.h"
#include "app/screens/inspections/entries/painted_shapes.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/shaped_text.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <atkmm/object.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr int kListIcon = 22;
constexpr int kListIconGap = 10;
// A row's room around its icon and texts, as a text button's.
constexpr int kListPadX = 12;
constexpr int kListPadY = 8;
// The least room a wrapping text asks for (about ten characters).
constexpr int kListLeastText = 80;
// Between a row and what follows it.
constexpr int kListSpacing = 2;
// The retry sits under its clip's texts, past the play icon.
constexpr int kListRetryIndent = 40;
constexpr int kListRetryPadX = 12;
constexpr int kListRetryLeastHeight = 28;
// Painted on the pill and also given as its accessible name, so the two cannot differ.
constexpr const char* kListRetryText = "Retry transcript";

// The widget's own CSS box takes no room and draws nothing: the rows are painted. Given to each
// list (one parsed sheet for all), so the first card restyles nothing else on the screen.
constexpr const char* kListCss =
    "button.entry-clip-list, button.entry-clip-list:hover, button.entry-clip-list:active, "
    "button.entry-clip-list:focus, button.entry-clip-list:disabled { background-color: transparent; "
    "background-image: none; box-shadow: none; border-width: 0; padding: 0; min-height: 0; min-width: 0; "
    "outline-width: 0; }\n";

}  // namespace

// The helper gets callbacks instead of a count, so it sees the current stops_ and retry state
// whenever it asks. They capture this, which ties focus_ to the life of this widget.
EntryClipList::EntryClipList()
    : focus_(*this, [this] { return int(stops_.size()); }, [this](int index) { return usable(index); }) {
    get_style_context()->add_class("entry-clip-list");
    vondi::setSharedStylesheet(*this, "entry-clip-list", kListCss);
    set_relief(Gtk::RELIEF_NONE);
    // Hover is tracked for each stop, so motion inside the button matters, not just entering and
    // leaving it.
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

EntryClipList::~EntryClipList() = default;

void EntryClipList::setClips(std::vector<EntryClip> clips) {
    rows_.clear();
    stops_.clear();
    for (EntryClip& clip : clips) {
        Row row{.clip = std::move(clip)};
        row.title.text = row.clip.title;
        row.subtitle.text = row.clip.subtitle;
        rows_.push_back(std::move(row));
        // Stops refer to rows by index because rows_ may move its elements as it grows. A clip
        // without a retry followed by one with it gives three stops: row 0, row 1, and row 1 again
        // as a retry.
        stops_.push_back({.row = rows_.size() - 1});
        if (!rows_.back().clip.retryName.empty()) stops_.push_back({.row = rows_.size() - 1, .retry = true});
    }
    // Indices from the old list may now mean other stops or none, so pointer and focus are reset.
    // placedAt_ goes too: the new stops have no rectangles yet, even if the width stays the same.
    focus_.forgetPointer();
    focus_.placeFocus(-1);
    placedAt_ = -1;
    focus_.announce();
    queue_resize();
}

void EntryClipList::setTheme(const vondi::AppThemeData& theme) {
    titleInk_ = theme.colorScheme.onSurface;
    subtitleInk_ = theme.colorScheme.onSurfaceVariant;
    themed_ = true;
    // Must be compared before the new styles are stored. A theme that differs only in colours
    // keeps the shaped texts and merely repaints; the retry text is left alone because it follows
    // the widget's font, not these styles.
    const bool restyled = titleStyle_ != theme.textTheme.bodyMedium || subtitleStyle_ != theme.textTheme.bodySmall;
    titleStyle_ = theme.textTheme.bodyMedium;
    subtitleStyle_ = theme.textTheme.bodySmall;
    if (restyled) {
        for (Row& row : rows_) row.title.whole.reset(), row.subtitle.whole.reset();
        placedAt_ = -1;
        queue_resize();
    }
    queue_draw();
}

void EntryClipList::setRetryEnabled(bool enabled) {
    if (retryEnabled_ == enabled) return;
    retryEnabled_ = enabled;
    // A retry that can no longer be pressed hands its focus ring to its clip, just above it.
    const int focused = focus_.focused();
    // setClips puts a retry directly behind its clip, so the index before it is that clip, which
    // stays usable.
    if (focused >= 0 && !usable(focused)) focus_.placeFocus(focused - 1);
    focus_.announce();
    // The look only: the list stays sensitive (its rows still play), so nothing restyles.
    queue_draw();
}

// Includes the range check, so the -1 that stopNamed gives for an unknown name can be passed
// straight in and counts as not usable.
bool EntryClipList::usable(int index) const {
    return index >= 0 && index < int(stops_.size()) && (!stops_[index].retry || retryEnabled_);
}

const std::string& EntryClipList::stopName(const Stop& stop) const {
    const EntryClip& clip = rows_[stop.row].clip;
    return stop.retry ? clip.retryName : clip.name;
}

// The first match in painted order wins, so names have to be distinct for each stop to be
// reachable.
int EntryClipList::stopNamed(std::string_view name) const {
    for (std::size_t i = 0; i < stops_.size(); ++i) {
        if (stopName(stops_[i]) == name) return int(i);
    }
    return -1;
}

// Takes the same way as a key press: the stop gets the focus, then clicked() leads to on_clicked,
// which asks focus_ what to run. Nothing of the list is read afterwards, since the callback may
// destroy it. True means the click was made, not that the stop had a callback.
bool EntryClipList::activateButton(std::string_view name) {
    const int index = stopNamed(name);
    if (!usable(index)) return false;
    focus_.setFocused(index);
    focus_.expectKeyClick();
    clicked();
    return true;
}

std::vector<std::string> EntryClipList::buttonNames() const {
    std::vector<std::string> names;
    for (const Stop& stop : stops_) names.push_back(stopName(stop));
    return names;
}

bool EntryClipList::buttonEnabled(std::string_view name) const { return usable(stopNamed(name)); }

std::optional<Gdk::Rectangle> EntryClipList::buttonArea(std::string_view name) const {
    const int index = stopNamed(name);
    if (index < 0) return std::nullopt;
    // The rectangles may not exist yet or may have been invalidated, so they are brought up to
    // date first; at an unchanged width this returns at once.
    arrange(get_allocated_width(), true);
    const Stop& stop = stops_[index];
    return Gdk::Rectangle(stop.x, stop.y, stop.width, stop.height);
}

std::optional<std::string> EntryClipList::focusedButton() const {
    const int focused = focus_.focused();
    if (focused < 0 || focused >= int(stops_.size())) return std::nullopt;
    return stopName(stops_[focused]);
}

std::string EntryClipList::accessibleName(std::string_view name) const {
    const int index = stopNamed(name);
    if (index < 0) return {};
    // All retries share this one text, so only their stop names tell them apart.
    return stops_[index].retry ? kListRetryText : rows_[stops_[index].row].clip.title;
}

// Reports the first clip only, however many rows there are.
std::optional<std::string> EntryClipList::shownText(std::string_view part) const {
    if (rows_.empty()) return std::nullopt;
    if (part == "entry-clip-name") return rows_.front().clip.title;
    if (part == "entry-clip-subtitle") return rows_.front().clip.subtitle;
    return std::nullopt;
}

void EntryClipList::shape(Line& line, const std::optional<vondi::TextStyle>& style) const {
    // The subtitles ("Server transcript available", …) and "Voice clip" are the same on many cards.
    line.WrappedText::shape(GTK_WIDGET(const_cast<EntryClipList*>(this)->gobj()), line.text, style);
}

int EntryClipList::heightIn(Line& line, const std::optional<vondi::TextStyle>& style, int room) const {
    shape(line, style);
    // An empty text takes no height at all, where an empty layout would still be one line high.
    if (line.text.empty()) return 0;
    return line.heightIn(room);
}

// At width 300 the texts get 300 - 24 - 22 - 10 = 244. If they come to 36 high, the row is 16 + 36
// = 52; if only to 18, the icon's 22 decides and the row is 38. The floor of 1 keeps the room
// positive at widths of 56 and below.
int EntryClipList::rowHeight(Row& row, int width) const {
    const int room = std::max(1, width - 2 * kListPadX - kListIcon - kListIconGap);
    const int texts = heightIn(row.title, titleStyle_, room) + heightIn(row.subtitle, subtitleStyle_, room);
    return 2 * kListPadY + std::max(kListIcon, texts);
}

// Measured on first use, with -1 meaning not yet. It also fills retryText_ and retryHeight_, so
// anything that reads those relies on this having run.
int EntryClipList::retryWidth() const {
    if (retryWidth_ < 0) {
        // In the widget's own font, as the card's other buttons: shaped once for every card.
        retryText_ = Glib::wrap(vondi::sharedShapedText(GTK_WIDGET(const_cast<EntryClipList*>(this)->gobj()), kListRetryText), true);
        int w = 0;
        retryText_->get_pixel_size(w, retryHeight_);
        retryWidth_ = 2 * kListRetryPadX + w;
    }
    return retryWidth_;
}

int EntryClipList::pillHeight() const {
    if (pillHeight_ < 0) {
        // Called for its side effect of setting retryHeight_. A text 17 high gives max(28, 21) =
        // 28, and one 30 high gives 34.
        retryWidth();
        pillHeight_ = std::max(kListRetryLeastHeight, retryHeight_ + 4);
    }
    return pillHeight_;
}

// With place false it only measures, so GTK can ask about any width without moving the stops that
// are on screen. With place true it stores the rectangles too. A row 52 high and its 28 high retry
// land at y 0 and 54, for a total of 82.
int EntryClipList::arrange(int width, bool place) const {
    // The bottom of the last stop equals the total the loop would return, as spacing is added only
    // between stops.
    if (place && placedAt_ == width) return stops_.empty() ? 0 : stops_.back().y + stops_.back().height;
    int y = 0;
    for (std::size_t i = 0; i < stops_.size(); ++i) {
        Stop& stop = stops_[i];
        if (i > 0) y += kListSpacing;
        const int height = stop.retry ? pillHeight() : rowHeight(rows_[stop.row], width);
        if (place) {
            stop.x = stop.retry ? kListRetryIndent : 0;
            stop.y = y;
            stop.width = stop.retry ? retryWidth() : width;
            stop.height = height;
        }
        y += height;
    }
    if (place) placedAt_ = width;
    return y;
}

// The texts wrap, so a narrower list is a taller one.
Gtk::SizeRequestMode EntryClipList::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void EntryClipList::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    for (Row& row : rows_) {
        shape(row.title, titleStyle_);
        shape(row.subtitle, subtitleStyle_);
        const int across = 2 * kListPadX + kListIcon + kListIconGap;
        const int widest = std::max(row.title.width, row.subtitle.width);
        // The minimum lets long texts wrap, the natural width does not. Texts 200 wide ask for 56
        // + 80 = 136 at least and 256 by preference; texts 50 wide ask for 106 in both.
        minimum = std::max(minimum, across + std::min(widest, kListLeastText));
        natural = std::max(natural, across + widest);
        // The pill's text does not wrap, so its full width counts towards the minimum as well.
        if (!row.clip.retryName.empty()) {
            minimum = std::max(minimum, kListRetryIndent + retryWidth());
            natural = std::max(natural, kListRetryIndent + retryWidth());
        }
    }
}

void EntryClipList::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = arrange(width, false);
}

// Without a width to go by, the height is the one at the natural width.
void EntryClipList::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int m = 0, n = 0;
    get_preferred_width_vfunc(m, n);
    get_preferred_height_for_width_vfunc(n, minimum, natural);
}

void EntryClipList::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void EntryClipList::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Button::on_size_allocate(allocation);
    // Only the width matters to the stops, so an allocation that changes just the height or
    // position leaves them as they are.
    arrange(allocation.get_width(), true);
}

// The base class is not called, so the button paints no frame of its own. Placing first also makes
// sure that the pill's text has been shaped before it is drawn below.
bool EntryClipList::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = vondi::appThemeOf(*this);
    const vondi::ColorScheme& s = theme.colorScheme;
    arrange(get_allocated_width(), true);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cr->get_clip_extents(x1, y1, x2, y2);
    const bool active = (get_state_flags() & Gtk::STATE_FLAG_ACTIVE) != 0;
    for (std::size_t i = 0; i < stops_.size(); ++i) {
        const Stop& stop = stops_[i];
        // Stops wholly outside the area being redrawn are skipped, which keeps a repaint of one
        // row cheap.
        if (stop.x >= x2 || stop.x + stop.width <= x1 || stop.y >= y2 || stop.y + stop.height <= y1) continue;
        const int index = int(i);
        const bool enabled = usable(index);
        // The theme's corner is capped at half the height, so a pill 28 high is rounded by 14 at
        // most.
        const double radius =
            std::min(stop.height / 2.0, (stop.retry ? theme.filledButton : theme.textButton).shape.radius.topLeft);
        const vondi::Argb ink = enabled ? s.primary : vondi::withOpacity(s.onSurface, 0.38);
        // Hover and press as a layer of the ink, as the theme's buttons show them.
        const double layer = !enabled                                                   ? 0
                             : active && index == focus_.pressed()                      ? 0.12
                             : index == focus_.hovered() || index == focus_.pressed() ? 0.08
                                                                                        : 0;
        // A stop still marked as pressed while the button itself is not active gets the lighter
        // 0.08 layer, the same as hover.
        if (layer > 0) {
            vondi::setSourceArgb(cr->cobj(), ink, layer);
            fillRoundedBox(cr->cobj(), stop.x, stop.y, stop.width, stop.height, radius);
        }
        if (index == focus_.focused() && has_visible_focus()) {
            // The 2 pixel line is centred on its path, so moving the path in by 1 puts the ring's
            // outer edge on the edge of the stop instead of past it.
            vondi::roundedRectPath(cr->cobj(), {stop.x + 1.0, stop.y + 1.0, stop.width - 2.0, stop.height - 2.0},
                                   radius - 1);
            vondi::setSourceArgb(cr->cobj(), s.primary);
            cr->set_line_width(2);
            cr->stroke();
        }
        if (stop.retry) {
            vondi::setSourceArgb(cr->cobj(), ink);
            // Rounded down to a whole pixel: a text 17 high in a pill of 28 starts 5 down, not
            // 5.5.
            cr->move_to(stop.x + kListRetryPadX, stop.y + std::floor((stop.height - retryHeight_) / 2.0));
            pango_cairo_show_layout(cr->cobj(), retryText_->gobj());
            continue;
        }
        Row& row = rows_[stop.row];
        // A row 52 high has 36 inside its padding, so the 22 high icon starts 8 + 7 = 15 below the
        // row's top.
        const int inner = stop.height - 2 * kListPadY;
        const int room = std::max(1, stop.width - 2 * kListPadX - kListIcon - kListIconGap);
        // The icon in the text button's ink, centred across the two lines.
        vondi::setSourceArgb(cr->cobj(), s.primary);
        // The translation is for the glyph only; without the restore it would shift the texts and
        // every later stop.
        cr->save();
        cr->translate(stop.x + kListPadX, stop.y + kListPadY + std::max(0, (inner - kListIcon) / 2));
        paintGlyph(GTK_WIDGET(gobj()), cr->cobj(),
                              vondi::IconGlyph{vondi::kMaterialIconsFamily, "play_arrow", "MaterialIcons",
                                               vondi::materialIconCodepoint("play_arrow"), kListIcon, "material-icon"},
                              kListIcon, kListIcon);
        cr->restore();
        // The room has to be worked out as in rowHeight, or the texts could wrap into more lines
        // than the row was made for. Measuring also shapes any text whose shape was dropped.
        const int texts = heightIn(row.title, titleStyle_, room) + heightIn(row.subtitle, subtitleStyle_, room);
        int y = stop.y + kListPadY + std::max(0, (inner - texts) / 2);
        // Until setTheme has run, the colours come from the theme looked up for this draw.
        const std::pair<Line*, vondi::Argb> lines[] = {{&row.title, themed_ ? titleInk_ : s.onSurface},
                                                       {&row.subtitle, themed_ ? subtitleInk_ : s.onSurfaceVariant}};
        for (const auto& [line, lineInk] : lines) {
            if (line->text.empty()) continue;
            const int height = heightIn(*line, line == &row.title ? titleStyle_ : subtitleStyle_, room);
            const auto& layout = line->layoutIn(room);
            vondi::setSourceArgb(cr->cobj(), lineInk);
            cr->move_to(stop.x + kListPadX + kListIcon + kListIconGap, y);
            pango_cairo_show_layout(cr->cobj(), layout->gobj());
            y += height;
        }
    }
    return true;
}

void EntryClipList::dropShapes() {
    for (Row& row : rows_) row.title.whole.reset(), row.subtitle.whole.reset();
    retryText_.reset();
    // placedAt_ must be reset together with the retry text: on_draw uses retryText_ without a
    // check, and only a new placing shapes it again.
    retryWidth_ = pillHeight_ = placedAt_ = -1;
}

void EntryClipList::on_style_updated() {
    Gtk::Button::on_style_updated();
    // A new font shapes the texts again; a new state (hover, focus) only repaints.
    std::string now = widgetFontText(*this);
    // State changes arrive here as well, so without this comparison each hover would shape and lay
    // out everything anew.
    if (now == font_) return;
    font_ = std::move(now);
    dropShapes();
    queue_resize();
}

// Right and bottom edges are exclusive, and the gaps belong to no stop: with a row ending at 52
// and its retry at 54, y 52 and 53 give -1. So does the space left and right of a pill.
int EntryClipList::stopAt(double x, double y) const {
    arrange(get_allocated_width(), true);
    for (std::size_t i = 0; i < stops_.size(); ++i) {
        const Stop& stop = stops_[i];
        if (x >= stop.x && x < stop.x + stop.width && y >= stop.y && y < stop.y + stop.height) return int(i);
    }
    return -1;
}

bool EntryClipList::on_focus(Gtk::DirectionType direction) { return focus_.focus(direction); }

bool EntryClipList::on_button_press_event(GdkEventButton* event) {
    // Recorded before the base handler makes the button active, so that the pressed stop is
    // already known when the new state is drawn.
    focus_.press(stopAt(event->x, event->y));
    return Gtk::Button::on_button_press_event(event);
}

bool EntryClipList::on_button_release_event(GdkEventButton* event) {
    // Has to precede the base handler, which makes the click: on_clicked then asks focus_ which
    // stop it was for.
    focus_.releaseForClick(stopAt(event->x, event->y), event->x, event->y);
    // The click this release makes may take the card away: nothing is touched after it.
    return Gtk::Button::on_button_release_event(event);
}

bool EntryClipList::on_motion_notify_event(GdkEventMotion* event) {
    focus_.setHovered(stopAt(event->x, event->y));
    return Gtk::Button::on_motion_notify_event(event);
}

bool EntryClipList::on_leave_notify_event(GdkEventCrossing* event) {
    // The last motion may have been over a stop, which would otherwise stay lit after the pointer
    // has gone.
    focus_.setHovered(-1);
    return Gtk::Button::on_leave_notify_event(event);
}

void EntryClipList::on_clicked() {
    // A key's or an assistive tool's activation before any focus runs the first usable one.
    const int index = focus_.takeClick();
    // A negative index means that the click belongs to no stop, so nothing runs.
    if (index < 0) return;
    const Stop& stop = stops_[index];
    // A copy: running it may let this widget go.
    const std::function<void()> run = stop.retry ? rows_[stop.row].clip.retry : rows_[stop.row].clip.play;
    // A clip may come without a callback, and calling an empty std::function would throw.
    if (run) run();
}

Glib::RefPtr<Atk::Object> EntryClipList::get_accessible_vfunc() {
    auto accessible = Gtk::Button::get_accessible_vfunc();
    focus_.accessibleMade();
    if (!accessible) return accessible;
    // Named as the stop Enter would run; the description lists them all.
    const int index = focus_.target();
    const std::string name = index >= 0 && index < int(stops_.size()) ? accessibleName(stopName(stops_[index])) : "";
    // Set only when different, so that repeated requests for the accessible object do not announce
    // an unchanged name.
    if (accessible->get_name() != name) accessible->set_name(name);
    // One clip called "Voice clip" with a retry is described as "Voice clip, Retry transcript".
    std::string all;
    for (const Stop& stop : stops_) all += (all.empty() ? "" : ", ") + accessibleName(stopName(stop));
    if (accessible->get_description() != all) accessible->set_description(all);
    return accessible;
}

}  // namespace quillory
