/*
 * Lays out, paints and answers input for a run of ledger lines held in one button, with no child
 * widget per line. Texts are shaped under a shared key of font and text roles. From their sizes
 * arrange() gives each line a vertical band, and painting, hit testing and selection read those
 * bands. A change of font or role resets the cached widths to -1, which forces new measuring and
 * placing. Pointer and keyboard handlers report to stops_ before the base button sees the event,
 * and on_clicked() then asks stops_ which line the click belongs to.
 */
#include "app/screens/assessments/widgets/takeoff_detail/quantity_ladder_lines.h"

#include "app/screens/assessments/widgets/takeoff_detail/painted_texts.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/shaped_text.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/menu.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// The ledger line's room: inset at its sides (and per depth), above and below.
constexpr int kInsetX = 4;
// Added to the left inset once per depth level, with a negative depth counted as 0: depth 2 starts
// its sign at 4 + 2 * 16 = 36.
constexpr int kDepthIndent = 16;
constexpr int kInsetY = 6;
// The least width of the sign column; a wider sign widens the column for its own line only, so
// that line's label starts further right.
constexpr int kSignWidth = 20;
// A result line stands this far below what comes before it.
constexpr int kTotalGap = 4;
// Kept free between the room for label and tags and the amount at the right edge.
constexpr int kAmountGap = 8;
// Between the label and its tags, and between their runs.
constexpr int kTagSpacing = 6;
// The least room a wrapping label asks for (about ten characters).
constexpr int kLeastLabel = 80;
// The tap feedback: a wash of this ink, half on hover, whole while pressed.
constexpr vondi::Argb kWash = 0x14000000u;
// A press that moves this far is a drag over the label, not a tap.
constexpr double kDragSlop = 4;

// The widget's own CSS box takes no room and draws nothing: the lines are painted. One parsed
// sheet for every run.
constexpr const char* kLinesCss =
    "button.ladder-lines, button.ladder-lines:hover, button.ladder-lines:active, "
    "button.ladder-lines:focus, button.ladder-lines:disabled { background-color: transparent; "
    "background-image: none; box-shadow: none; border-width: 0; padding: 0; min-height: 0; min-width: 0; "
    "outline-width: 0; }\n";

// The font the widget's context shapes in, as a hash: told apart without writing it out as text.
unsigned fontOf(Gtk::Widget& widget) {
    // The description belongs to the Pango context and is not freed here. A context without one
    // gives 0, and the result is only compared with other hashes.
    const PangoFontDescription* font = pango_context_get_font_description(widget.get_pango_context()->gobj());
    return font ? pango_font_description_hash(font) : 0;
}

// The keys GTK's button takes as activation, keypad and ISO variants included. A key left out here
// would still click the button, but stops_ would not be told that the click came from the
// keyboard.
bool activationKey(guint key) {
    return key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter || key == GDK_KEY_space ||
           key == GDK_KEY_KP_Space;
}

}  // namespace

// The two callbacks tell stops_ how many lines there are and which take a tap. They read lines_
// when called, so a line without onTap is not usable as a stop.
LadderLines::LadderLines(Lines lines)
    : lines_(std::move(lines)),
      stops_(
          *this, [this] { return int(lines_.size()); },
          [this](int index) { return bool(lines_[std::size_t(index)]->onTap); }, true) {
    get_style_context()->add_class("ladder-lines");
    vondi::setSharedStylesheet(*this, "ladder-lines", kLinesCss);
    set_relief(Gtk::RELIEF_NONE);
    // With no tappable line the button takes no keyboard focus, so a run of plain result lines is
    // not a tab stop.
    set_can_focus(std::any_of(lines_.begin(), lines_.end(), [](const auto& line) { return bool(line->onTap); }));
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
}

LadderLines::~LadderLines() = default;

// Takes the inks and text roles from the theme. The font hash is carried over once a key exists,
// because font changes arrive through on_style_updated().
void LadderLines::restyle(const vondi::AppThemeData& theme) {
    const vondi::ColorScheme& s = theme.colorScheme;
    signInk_ = s.onSurfaceVariant;
    labelInk_ = s.onSurface;
    shade_ = s.surfaceContainerHigh;
    focusInk_ = s.primary;
    rule_ = s.outlineVariant;
    tint_ = s.tertiaryContainer;
    tintInk_ = s.onTertiaryContainer;
    LadderShapes shapes{.font = key_ ? key_->font : fontOf(*this),
                        .sign = theme.textTheme.bodyMedium.withWeight(700),
                        .label = theme.textTheme.bodyMedium,
                        .tag = theme.textTheme.labelSmall.withWeight(600),
                        .total = theme.textTheme.bodyMedium.withWeight(700)};
    themed_ = true;
    reshape(std::move(shapes));
    // Needed besides reshape(), which returns early when font and roles are the same; a theme that
    // differs only in its colours would otherwise not be repainted.
    queue_draw();
}

// Puts a new key in place only if a font or role differs. The key is a fresh immutable object, so
// lines that still hold the old one are noticed in shapeLine(), and the -1 widths stop arrange()
// and the height request from answering with old sizes.
void LadderLines::reshape(LadderShapes shapes) {
    if (key_ && *key_ == shapes) return;
    key_ = std::make_shared<const LadderShapes>(std::move(shapes));
    placedAt_ = measuredAt_ = -1;
    queue_resize();
}

void LadderLines::on_style_updated() {
    Gtk::Button::on_style_updated();
    // A new font shapes the texts again; a new state (hover, focus) only repaints.
    LadderShapes shapes = key_ ? *key_ : LadderShapes{};
    // Only the font is replaced and the roles stay, so a hover or focus change yields an equal key
    // and reshape() does nothing.
    shapes.font = fontOf(*this);
    reshape(std::move(shapes));
}

// The cast is there because the const size requests shape texts too, while the C API wants a
// mutable widget.
void LadderLines::shape(LadderLine::Text& text, const std::string& string, const std::optional<vondi::TextStyle>& style,
                        bool tabular) const {
    text.shape(GTK_WIDGET(const_cast<LadderLines*>(this)->gobj()), string, style, tabular);
}

// Must run before any text width or height of the line is read. It works in const methods because
// it changes the line object and not the run that points to it.
void LadderLines::shapeLine(LadderLine& line) const {
    if (!key_) const_cast<LadderLines*>(this)->restyle(vondi::appThemeOf(*this));
    // Shaped by another run in the same font and roles, the texts serve this one too.
    if (line.shapedWith != key_) {
        // The pointer differs here, so the contents are compared: equal keys from two runs keep
        // the shaped texts, different ones drop them all. Afterwards the line holds this run's
        // key, and the next call passes on the pointer check alone.
        if (!line.shapedWith || *line.shapedWith != *key_) {
            line.signText = {};
            line.labelText = {};
            line.amountText = {};
            line.tagTexts.clear();
        }
        line.shapedWith = key_;
    }
    shape(line.signText, line.sign, key_->sign, false);
    shape(line.labelText, line.label, line.total ? key_->total : key_->label, false);
    shape(line.amountText, line.amount, line.total ? key_->total : key_->label, true);
    // One shaped text per tag, in the same order; measuring and painting pair the two lists by
    // index.
    line.tagTexts.resize(line.tags.size());
    for (std::size_t i = 0; i < line.tags.size(); ++i) shape(line.tagTexts[i], line.tags[i].text, key_->tag, false);
}

// As a ledger line lays out: the sign in its column, the label and its tags flowing in runs
// (each item centred across its run), the amount at the end; all from the top.
int LadderLines::lineHeight(LadderLine& line, int width, Place* place) const {
    shapeLine(line);
    const int start = kInsetX + kDepthIndent * std::max(0, line.depth);
    const int signWidth = std::max(kSignWidth, line.signText.width);
    const int amountX = width - kInsetX - line.amountText.width;
    // What is left for label and tags, at least 1 however narrow the widget. At width 300, depth
    // 1, a narrow sign and an amount 50 wide: start 20, amount at 246, room 246 - 8 - 20 - 20 =
    // 198.
    const int room = std::max(1, amountX - kAmountGap - start - signWidth);
    int x = 0, y = 0, run = 0;
    const auto item = [&](int w, int h) {
        w = std::min(w, room);
        // An item moves to a new run only if something already stands in this one, so an item as
        // wide as the room never leaves an empty run. With room 198, a label of 150 leaves x at
        // 156; a tag of 60 would end at 216 and wraps.
        if (x > 0 && x + w > room) {
            y += run + kTagSpacing;
            x = 0;
            run = 0;
        }
        x += w + kTagSpacing;
        run = std::max(run, h);
    };
    const int labelHeight = line.label.empty() ? 0 : line.labelText.heightIn(room);
    if (!line.label.empty()) item(line.labelText.width, labelHeight);
    for (const LadderLine::Text& tag : line.tagTexts) item(tag.width + 2 * vondi::kDocTagTextInsetX, tag.height + 2 * vondi::kDocTagTextInsetY);
    const int flow = y + run;
    if (place) {
        place->labelX = start + signWidth;
        place->labelRoom = room;
        // The label leads the first run, centred across it.
        place->labelY = (line.total ? kTotalGap : 0) + kInsetY;
    }
    return (line.total ? kTotalGap : 0) + 2 * kInsetY + std::max({line.signText.height, flow, line.amountText.height});
}

// Stacks the lines from the top without gaps and returns the total height. The result is kept for
// one width, so callers may call it freely before they read places_.
int LadderLines::arrange(int width) const {
    if (placedAt_ == width && places_.size() == lines_.size()) {
        return places_.empty() ? 0 : places_.back().y + places_.back().height;
    }
    places_.assign(lines_.size(), {});
    int y = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Place& place = places_[i];
        place.y = y;
        place.height = lineHeight(*lines_[i], width, &place);
        y += place.height;
    }
    placedAt_ = width;
    return y;
}

Gtk::SizeRequestMode LadderLines::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LadderLines::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    for (const auto& shared : lines_) {
        LadderLine& line = *shared;
        shapeLine(line);
        // The width that cannot shrink: insets, indent, sign column, gap and amount. These are the
        // terms lineHeight() subtracts, so at the natural width the label and all tags fit exactly
        // in one run.
        const int across = 2 * kInsetX + kDepthIndent * std::max(0, line.depth) +
                           std::max(kSignWidth, line.signText.width) + kAmountGap + line.amountText.width;
        int tags = 0;
        for (const LadderLine::Text& tag : line.tagTexts) tags += kTagSpacing + tag.width + 2 * vondi::kDocTagTextInsetX;
        // Each maximum is taken over all lines, so the widest line decides. With 102 across and a
        // label of 150, that line asks for at least 102 + 80 = 182.
        minimum = std::max(minimum, across + std::min(line.labelText.width, kLeastLabel));
        natural = std::max(natural, across + line.labelText.width + tags);
    }
}

// Passing no place leaves places_ untouched, so a question about another width does not move the
// bands that painting and hit testing use.
void LadderLines::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    // Measured apart from the placing: the box asks at other widths than it allocates.
    if (measuredAt_ != width || placedAt_ < 0) {
        measuredHeight_ = 0;
        for (const auto& line : lines_) measuredHeight_ += lineHeight(*line, width, nullptr);
        measuredAt_ = width;
    }
    minimum = natural = measuredHeight_;
}

// Without a given width, the height is the one at the natural width, where the labels do not have
// to wrap.
void LadderLines::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int m = 0, n = 0;
    get_preferred_width_vfunc(m, n);
    get_preferred_height_for_width_vfunc(n, minimum, natural);
}

void LadderLines::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void LadderLines::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Button::on_size_allocate(allocation);
    // Painting, hit tests and repaint areas use this stored width, so it has to be set before
    // arrange() runs.
    width_ = allocation.get_width();
    arrange(width_);
}

bool LadderLines::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int width = width_;
    arrange(width);
    cairo_t* c = cr->cobj();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cr->get_clip_extents(x1, y1, x2, y2);
    const bool active = (get_state_flags() & Gtk::STATE_FLAG_ACTIVE) != 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Place& place = places_[i];
        // Skips bands outside the area being repainted, which is what makes the single-band
        // repaints of showSelected() cheap.
        if (place.y >= y2 || place.y + place.height <= y1) continue;
        LadderLine& line = *lines_[i];
        const int index = int(i);
        const int gap = line.total ? kTotalGap : 0;
        const vondi::PaintRect box{0, double(place.y + gap), double(width), double(place.height - gap)};
        const double radius = std::min({vondi::AppShape::sm, box.width / 2, box.height / 2});
        // Highlight wins over selection when a line has both, and a result line shows its rule
        // only when it has neither fill.
        if (line.highlighted || line.selected) {
            vondi::roundedRectPath(c, box, radius);
            vondi::setSourceArgb(c, line.highlighted ? tint_ : shade_);
            cairo_fill(c);
        } else if (line.total) {
            vondi::setSourceArgb(c, rule_);
            cairo_rectangle(c, 0, box.y, box.width, 1);
            cairo_fill(c);
        }
        const vondi::Argb signInk = line.highlighted ? tintInk_ : signInk_;
        const vondi::Argb labelInk = line.highlighted ? tintInk_ : labelInk_;
        // A line without a tap gets no wash. The pressed line gets the full wash only while the
        // button itself is active; under the pointer but not pressed it gets half.
        const double wash = !line.onTap ? 0 : active && index == stops_.pressed() ? 1.0 : index == stops_.hovered() ? 0.5 : 0;
        if (wash > 0) {
            vondi::roundedRectPath(c, box, radius);
            vondi::setSourceArgb(c, kWash, wash);
            cairo_fill(c);
        }
        if (index == stops_.focused() && has_visible_focus()) {
            vondi::roundedRectPath(c, {1.0, place.y + 1.0, width - 2.0, place.height - 2.0}, radius - 1);
            vondi::setSourceArgb(c, focusInk_);
            cairo_set_line_width(c, 2);
            cairo_stroke(c);
        }
        const int start = kInsetX + kDepthIndent * std::max(0, line.depth);
        const int top = place.y + gap + kInsetY;
        vondi::setSourceArgb(c, signInk);
        cairo_move_to(c, start, top);
        pango_cairo_show_layout(c, line.signText.whole->gobj());
        vondi::setSourceArgb(c, labelInk);
        cairo_move_to(c, width - kInsetX - line.amountText.width, top);
        pango_cairo_show_layout(c, line.amountText.whole->gobj());
        // The label and tags, in runs as they were measured.
        const int room = place.labelRoom;
        int x = 0, y = 0;
        struct Item {
            int x, y, w, h;
            int tag;
        };
        std::vector<Item> items;
        std::vector<std::pair<std::size_t, int>> runs;  // first item, run height
        int run = 0;
        // Must wrap by the same rule as item() in lineHeight(). If the two differ, the painted
        // runs no longer fit the height that was reserved.
        const auto item = [&](int w, int h, int tag) {
            w = std::min(w, room);
            if (x > 0 && x + w > room) {
                runs.emplace_back(items.size(), run);
                y += run + kTagSpacing;
                x = 0;
                run = 0;
            }
            items.push_back({x, y, w, h, tag});
            x += w + kTagSpacing;
            run = std::max(run, h);
        };
        if (!line.label.empty()) item(line.labelText.width, line.labelText.heightIn(room), -1);
        for (std::size_t t = 0; t < line.tagTexts.size(); ++t) {
            const LadderLine::Text& tag = line.tagTexts[t];
            item(tag.width + 2 * vondi::kDocTagTextInsetX, tag.height + 2 * vondi::kDocTagTextInsetY, int(t));
        }
        runs.emplace_back(items.size(), run);
        std::size_t r = 0;
        // The number stored with a run is the index just past its last item. With two items in the
        // first run and one in the second, the entries end at 2 and 3, so item 2 moves r on to the
        // second run.
        for (std::size_t k = 0; k < items.size(); ++k) {
            while (r < runs.size() && k >= runs[r].first) ++r;
            const int runHeight = r < runs.size() ? runs[r].second : run;
            const Item& at = items[k];
            const double ix = place.labelX + at.x;
            // Centres the item in its run: a label 18 high in a run of 24 starts 3 lower.
            const double iy = top + at.y + (runHeight - at.h) / 2;
            if (at.tag < 0) {
                const auto& layout = line.labelText.layoutIn(room);
                // Painted before the label so that the text stays on top. The range goes to GDK in
                // rising order, since a drag to the left leaves selectionFrom_ above selectionTo_.
                if (selectionLine_ == index && selectionFrom_ != selectionTo_) {
                    // The selected text's ranges, in the theme's focus ink faintly.
                    const int from = std::min(selectionFrom_, selectionTo_), to = std::max(selectionFrom_, selectionTo_);
                    const int range[2] = {from, to};
                    cairo_region_t* region = gdk_pango_layout_get_clip_region(layout->gobj(), int(ix), int(iy), range, 1);
                    gdk_cairo_region(c, region);
                    vondi::setSourceArgb(c, focusInk_, 0.3);
                    cairo_fill(c);
                    cairo_region_destroy(region);
                }
                vondi::setSourceArgb(c, labelInk);
                cairo_move_to(c, ix, iy);
                pango_cairo_show_layout(c, layout->gobj());
                continue;
            }
            const LadderTag& tag = line.tags[std::size_t(at.tag)];
            vondi::roundedRectPath(c, {ix, iy, double(at.w), double(at.h)}, std::min(at.w, at.h) / 2.0);
            vondi::setSourceArgb(c, vondi::withOpacity(tag.color, vondi::kDocTagTintOpacity));
            cairo_fill(c);
            vondi::setSourceArgb(c, tag.color);
            cairo_move_to(c, ix + vondi::kDocTagTextInsetX, iy + vondi::kDocTagTextInsetY);
            pango_cairo_show_layout(c, line.tagTexts[std::size_t(at.tag)].whole->gobj());
        }
    }
    return true;
}

int LadderLines::lineAt(double y) const {
    arrange(width_);
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (y >= places_[i].y && y < places_[i].y + places_[i].height) return int(i);
    }
    return -1;
}

// Gives the first line with this key, or -1 if there is none.
int LadderLines::indexOf(std::string_view key) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i]->key == key) return int(i);
    }
    return -1;
}

// Without a key every line is deselected. Selection changes no sizes, so a repaint is enough;
// before the first placing there is no band to name and the whole widget is repainted.
void LadderLines::showSelected(const std::optional<std::string>& key) {
    for (const auto& line : lines_) {
        const bool now = key && line->key == *key;
        if (line->selected == now) continue;
        line->selected = now;
        // Only the line's own band is painted again.
        const int index = indexOf(line->key);
        if (placedAt_ >= 0 && index >= 0 && std::size_t(index) < places_.size()) {
            queue_draw_area(0, places_[std::size_t(index)].y, width_, places_[std::size_t(index)].height);
        } else {
            queue_draw();
        }
    }
}

std::optional<std::string> LadderLines::focusedLine() const {
    const int focused = stops_.focused();
    if (focused < 0 || focused >= int(lines_.size())) return std::nullopt;
    return lines_[std::size_t(focused)]->key;
}

void LadderLines::focusLine(const std::string& key) {
    const int index = indexOf(key);
    if (!stops_.usable(index)) return;
    stops_.setFocused(index);
    grab_focus();
}

// Taps a line from code along the keyboard's path. The focus and the expected key click are set
// before clicked(), because on_clicked() runs inside that call and asks stops_ for its line. The
// result is false if the line takes no tap.
bool LadderLines::activateLine(std::string_view key) {
    const int index = indexOf(key);
    if (!stops_.usable(index)) return false;
    stops_.setFocused(index);
    stops_.expectKeyClick();
    clicked();
    return true;
}

std::optional<Gdk::Rectangle> LadderLines::lineArea(std::string_view key) const {
    const int index = indexOf(key);
    if (index < 0) return std::nullopt;
    arrange(width_);
    const Place& place = places_[std::size_t(index)];
    return Gdk::Rectangle(0, place.y, width_, place.height);
}

// Offsets are bytes into the label, put in order and clamped to it: from 9 to 4 in a label of 6
// bytes gives the 2 bytes from 4. With no selected line the result is empty.
std::string LadderLines::selectedText() const {
    if (selectionLine_ < 0 || selectionLine_ >= int(lines_.size())) return {};
    const std::string& label = lines_[std::size_t(selectionLine_)]->label;
    const int from = std::clamp(std::min(selectionFrom_, selectionTo_), 0, int(label.size()));
    const int to = std::clamp(std::max(selectionFrom_, selectionTo_), 0, int(label.size()));
    return label.substr(std::size_t(from), std::size_t(to - from));
}

// Joins the parts that are present: sign "+", label "Slab", tag "measured" and amount "12" read as
// "+ Slab, measured: 12". A missing part leaves no stray separator.
std::string LadderLines::accessibleText(std::string_view key) const {
    const int index = indexOf(key);
    if (index < 0) return {};
    const LadderLine& line = *lines_[std::size_t(index)];
    std::string out;
    for (const std::string* part : {&line.sign, &line.label}) {
        if (part->empty()) continue;
        out += (out.empty() ? "" : " ") + *part;
    }
    for (const LadderTag& tag : line.tags) out += (out.empty() ? "" : ", ") + tag.text;
    if (!line.amount.empty()) out += (out.empty() ? "" : ": ") + line.amount;
    return out;
}

bool LadderLines::on_focus(Gtk::DirectionType direction) { return stops_.focus(direction); }

bool LadderLines::on_key_press_event(GdkEventKey* event) {
    // Ctrl+C is taken only while some label text is selected; otherwise the key goes on to the
    // button.
    if ((event->state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_c || event->keyval == GDK_KEY_C)) {
        if (!selectedText().empty()) {
            copySelection();
            return true;
        }
    }
    // Has to come before the base handler, which turns the key into a click.
    if (activationKey(event->keyval)) stops_.expectKeyClick();
    return Gtk::Button::on_key_press_event(event);
}

// Expects a valid line and places that are up to date. The layout is asked for at the room used in
// painting, so wrapped rows match the screen, and points left of, right of or above the label are
// pulled to its edge.
int LadderLines::labelIndexAt(int line, double x, double y) const {
    const Place& place = places_[std::size_t(line)];
    const LadderLine& l = *lines_[std::size_t(line)];
    const auto& layout = l.labelText.layoutIn(place.labelRoom);
    const double lx = std::clamp(x - place.labelX, 0.0, double(std::max(0, l.labelText.width)));
    const double ly = std::max(0.0, y - place.y - place.labelY);
    return textIndexAt(layout->gobj(), lx, ly);
}

void LadderLines::copySelection() {
    const std::string text = selectedText();
    if (text.empty()) return;
    Gtk::Clipboard::get()->set_text(text);
}

void LadderLines::openMenu(int line, GdkEventButton* event) {
    if (!menu_) {
        // The menu is made once and reused, so its second action reads menuLine_ when it is chosen
        // instead of keeping the line of the first opening. It selects the whole label, from 0 to
        // its length in bytes.
        menu_ = makeTextMenu(*this, "ladder_lines", [this] { copySelection(); }, [this] {
            if (menuLine_ < 0 || menuLine_ >= int(lines_.size())) return;
            selectionLine_ = menuLine_;
            selectionFrom_ = 0;
            selectionTo_ = int(lines_[std::size_t(menuLine_)]->label.size());
            queue_draw();
        });
    }
    menuLine_ = line;
    popupTextMenu(*menu_, !selectedText().empty(), event);
}

bool LadderLines::on_button_press_event(GdkEventButton* event) {
    if (event->button == 3 && event->type == GDK_BUTTON_PRESS) {
        // Over a label, the menu of selectable text; elsewhere nothing.
        const int at = lineAt(event->y);
        if (at >= 0 && !lines_[std::size_t(at)]->label.empty()) {
            // A right-click on another label than the selected one selects nothing there yet.
            if (selectionLine_ != at) selectionLine_ = -1;
            openMenu(at, event);
            return true;
        }
        return false;
    }
    // Double and triple press events go straight to the button, so they neither move the press
    // point nor drop the selection.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return Gtk::Button::on_button_press_event(event);
    const int at = lineAt(event->y);
    pressX_ = event->x;
    pressY_ = event->y;
    // A press over a label may start a selection of its text; let go of the one before.
    if (selectionLine_ >= 0) {
        selectionLine_ = -1;
        queue_draw();
    }
    // Remembers the line only if the press fell on its label's text; a press on the sign, a tag or
    // the amount can still tap but not select.
    selecting_ = at >= 0 && !lines_[std::size_t(at)]->label.empty() && event->x >= places_[std::size_t(at)].labelX &&
                         event->x < places_[std::size_t(at)].labelX + lines_[std::size_t(at)]->labelText.width
                     ? at
                     : -1;
    stops_.press(at);
    return Gtk::Button::on_button_press_event(event);
}

bool LadderLines::on_motion_notify_event(GdkEventMotion* event) {
    stops_.setHovered(lineAt(event->y));
    // Tested from the press point, not from the last event: a move of 3 by 3 (about 4.2) starts a
    // selection, 2 by 3 (about 3.6) is still a tap. The selection stays on the line where it
    // began, even if the pointer leaves that line.
    if (selecting_ >= 0 && (event->state & GDK_BUTTON1_MASK) &&
        std::hypot(event->x - pressX_, event->y - pressY_) >= kDragSlop) {
        selectionLine_ = selecting_;
        selectionFrom_ = labelIndexAt(selecting_, pressX_, pressY_);
        selectionTo_ = labelIndexAt(selecting_, event->x, event->y);
        // A drag is no tap.
        stops_.release(-1);
    }
    return Gtk::Button::on_motion_notify_event(event);
}

bool LadderLines::on_leave_notify_event(GdkEventCrossing* event) {
    stops_.setHovered(-1);
    return Gtk::Button::on_leave_notify_event(event);
}

bool LadderLines::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        // Runs before the base handler, because the click that handler sends asks stops_ for the
        // line at once.
        stops_.releaseForClick(lineAt(event->y), event->x, event->y);
        selecting_ = -1;
    }
    // The click this release makes may take the run away: nothing is touched after it.
    return Gtk::Button::on_button_release_event(event);
}

void LadderLines::on_clicked() {
    // A pointer's click taps the line it was pressed and released on; a key's (or an assistive
    // tool's) the focused line, else the first that takes a tap.
    const int index = stops_.takeClick();
    if (index < 0) return;
    // A copy: tapping may let this widget go.
    const std::function<void()> tap = lines_[std::size_t(index)]->onTap;
    vondi::runDocCallback(tap);
}

Glib::RefPtr<Atk::Object> LadderLines::get_accessible_vfunc() {
    auto accessible = Gtk::Button::get_accessible_vfunc();
    stops_.accessibleMade();
    if (!accessible) return accessible;
    // Named as the line Enter would tap; the description reads them all.
    int index = stops_.target();
    // Nothing to tap (a result line): read as the text it is, named by its first line.
    if (!stops_.usable(index)) {
        accessible->set_role(Atk::ROLE_LABEL);
        index = lines_.empty() ? -1 : 0;
    }
    const std::string name = index >= 0 ? accessibleText(lines_[std::size_t(index)]->key) : "";
    // Name and description are set only when they differ, so asking for the accessible again does
    // not announce a change that did not happen.
    if (accessible->get_name() != name) accessible->set_name(name);
    std::string all;
    for (const auto& line : lines_) all += (all.empty() ? "" : "; ") + accessibleText(line->key);
    if (accessible->get_description() != all) accessible->set_description(all);
    return accessible;
}

}  // namespace quillory
