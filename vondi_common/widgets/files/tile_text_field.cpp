/*
 * Shapes, places and draws a tile's texts and chips with Pango and Cairo in one windowless widget.
 * Size requests and drawing meet in placeAt, which shapes visible texts that lack a layout,
 * computes their boxes for a width and leaves them in the Shaped cache that on_draw and places()
 * read. A new text or a switch of layout marks the placement stale, while a new font or screen
 * drops the cache whole; either way a resize is queued.
 */
#include "vondi_common/widgets/files/tile_text_field.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <atkmm/object.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vondi {

namespace {

constexpr int kChipPadX = 6;
constexpr int kChipHeight = 18;
// What a text that gives way keeps at the least.
constexpr int kLeastRoom = 8;

bool isChip(const TileText& text) { return text.fill || text.border; }

// A column's width: at least its own, wider for a text that would not fit (a date is never cut).
int columnWidth(const TileText& text, int natural) {
    return std::max(text.width, natural + (isChip(text) ? 2 * kChipPadX : 0));
}

}  // namespace

// Pango's measures here outlive a change of width; the boxes do not. lines runs index for index
// with lines_.
struct TileTextField::Shaped {
    struct Text {
        // Shaped on one line when first shown; its width is set only to cut it.
        Glib::RefPtr<Pango::Layout> layout;
        int natural = 0;
        int height = 0;
        // The width the layout is cut to (-1: whole), and its height there.
        int cutAt = -1;
        int cutHeight = 0;
        // Where it goes at the width placed: the box (a chip's whole rectangle) and the text in it.
        int x = 0, y = 0, w = 0, h = 0;
        int textX = 0, textY = 0;
        bool placed = false;
    };
    std::vector<std::vector<Text>> lines;
    // The font the layouts were shaped with: a style change that keeps it keeps them.
    Pango::FontDescription font;
    // The width last placed at. placeAt clamps its argument to at least 1, so -1 matches no width
    // and forces a new placement.
    int width = -1;
    int height = 0;
};

TileTextLine tileTextLine(TileText text) {
    TileTextLine line;
    line.texts.push_back(std::move(text));
    return line;
}

TileTextField::TileTextField(std::vector<TileTextLine> lines, int spacing)
    : lines_(std::move(lines)), spacing_(spacing) {
    // Drawn on the parent's window, as a label is.
    set_has_window(false);
    set_name("tile_text_field");
}

TileTextField::~TileTextField() = default;

bool TileTextField::visible(const TileText& text) const { return !text.text.empty() && policyShows(text); }

bool TileTextField::policyShows(const TileText& text) const {
    switch (text.shown) {
        case TileTextShown::always: return true;
        case TileTextShown::wideOnly: return !narrow_;
        case TileTextShown::narrowOnly: return narrow_;
    }
    return true;
}

void TileTextField::setNarrow(bool narrow) {
    if (narrow == narrow_) return;
    // Without a text tied to one layout, the switch changes no box, so the placement and the size
    // stand.
    bool switched = false;
    for (const auto& line : lines_) {
        for (const auto& text : line.texts) switched = switched || text.shown != TileTextShown::always;
    }
    narrow_ = narrow;
    if (!switched) return;
    if (shaped_) shaped_->width = -1;
    queue_resize();
}

void TileTextField::setText(std::string_view name, const std::string& text) {
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        for (std::size_t t = 0; t < lines_[l].texts.size(); ++t) {
            TileText& shown = lines_[l].texts[t];
            if (shown.name != name || shown.text == text) continue;
            shown.text = text;
            if (shaped_) {
                // Clears the layout, the measures and the cut together, so shapeShown shapes this
                // entry anew. A kept cutAt could make fit skip setting the cut on the new layout.
                shaped_->lines[l][t] = {};
                shaped_->width = -1;
            }
            queue_resize();
        }
    }
}

bool TileTextField::hasShownText() const {
    for (const auto& line : lines_) {
        for (const auto& text : line.texts) {
            if (visible(text)) return true;
        }
    }
    return false;
}

std::optional<std::string> TileTextField::shownText(std::string_view name) const {
    for (const auto& line : lines_) {
        for (const auto& text : line.texts) {
            // A text the layout hides is passed over, so a wide and a narrow variant can share a
            // name and the one showing is found.
            if (text.name == name && policyShows(text)) return text.text;
        }
    }
    return std::nullopt;
}

TileTextField::Shaped& TileTextField::shaped() const {
    if (shaped_) return *shaped_;
    auto* self = const_cast<TileTextField*>(this);
    shaped_ = std::make_unique<Shaped>();
    shaped_->font = self->get_pango_context()->get_font_description();
    // Sized like lines_ so that the same two indices work in both. No method adds or removes texts
    // after construction, which keeps them in step.
    shaped_->lines.resize(lines_.size());
    for (std::size_t l = 0; l < lines_.size(); ++l) shaped_->lines[l].resize(lines_[l].texts.size());
    return *shaped_;
}

void TileTextField::shapeShown() const {
    Shaped& s = shaped();
    auto* self = const_cast<TileTextField*>(this);
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        for (std::size_t t = 0; t < lines_[l].texts.size(); ++t) {
            const TileText& text = lines_[l].texts[t];
            Shaped::Text& out = s.lines[l][t];
            // Hidden texts cost nothing until they show.
            if (out.layout || !visible(text)) continue;
            out.layout = self->create_pango_layout(text.text);
            out.layout->set_single_paragraph_mode(true);
            TextStyle style = text.style;
            // A foreground attribute would win over the source colour that on_draw sets from ink,
            // so the style goes in without its colour.
            style.color.reset();
            PangoAttrList* attributes = pango_attr_list_new();
            insertTextStyle(attributes, style, std::nullopt);
            pango_layout_set_attributes(out.layout->gobj(), attributes);
            pango_attr_list_unref(attributes);
            out.layout->get_pixel_size(out.natural, out.height);
        }
    }
}

// The height requests and on_draw both come here, so what is measured is what is drawn; y is the
// running height.
int TileTextField::placeAt(int width) const {
    Shaped& s = shaped();
    shapeShown();
    width = std::max(1, width);
    if (width == s.width) return s.height;
    s.width = width;
    // The text's box for a room, cut with an ellipsis when it does not fit.
    auto fit = [](const TileText& text, Shaped::Text& out, int room) {
        // A chip outside a column whose text is 50 wide, given a room of 40, has 40 - 12 = 28 for
        // the text, cuts it to 28 and comes out 40 wide. With a room of 70 it stays whole and is
        // 62 wide.
        const int pad = isChip(text) ? 2 * kChipPadX : 0;
        const int textRoom = std::max(1, room - pad);
        const int cut = out.natural > textRoom ? textRoom : -1;
        if (cut != out.cutAt) {
            out.cutAt = cut;
            out.layout->set_ellipsize(cut < 0 ? Pango::ELLIPSIZE_NONE : Pango::ELLIPSIZE_END);
            out.layout->set_width(cut < 0 ? -1 : cut * PANGO_SCALE);
            out.cutHeight = out.height;
            // Only a text that wraps changes height when cut: measuring forces Pango to lay it out.
            if (text.lines > 1) {
                out.layout->set_wrap(Pango::WRAP_WORD_CHAR);
                // A negative height is a number of lines to Pango: with lines at 2, -2 puts the
                // ellipsis at the end of the second line.
                out.layout->set_height(cut < 0 ? -1 : -text.lines);
                int w = 0;
                if (cut >= 0) out.layout->get_pixel_size(w, out.cutHeight);
            }
        }
        const int drawn = cut < 0 ? out.natural : cut;
        const int height = cut < 0 ? out.height : out.cutHeight;
        out.w = text.width > 0 ? room : drawn + pad;
        out.h = isChip(text) ? std::max(kChipHeight, height) : height;
        // In a column of 80, a text 50 wide with xalign 0.5 starts at 30 * 0.5 = 15. A chip's text
        // starts after its 6 px of padding whatever xalign says.
        out.textX = text.width > 0 && !isChip(text) ? int(std::lround((room - drawn) * text.xalign)) : pad / 2;
        out.textY = (out.h - height) / 2;
    };
    int y = 0;
    bool anyLine = false;
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const TileTextLine& line = lines_[l];
        std::vector<Shaped::Text>& shapedLine = s.lines[l];
        std::vector<std::size_t> shown;
        for (std::size_t t = 0; t < line.texts.size(); ++t) {
            // Cleared for hidden texts too, or one placed in an earlier layout would still be
            // drawn.
            shapedLine[t].placed = false;
            if (visible(line.texts[t])) shown.push_back(t);
        }
        if (shown.empty()) continue;
        // Added before a line rather than after it, so a line with nothing visible leaves no
        // double spacing and the last one no trailing space.
        if (anyLine) y += spacing_;
        anyLine = true;
        if (line.wraps) {
            int x = 0;
            int rowTop = y;
            int rowHeight = 0;
            std::size_t rowStart = 0;
            std::vector<std::size_t> placed;
            // A row's height is known when its last text is in, so y is set as the row closes, for
            // the texts from rowStart on.
            auto centreRow = [&] {
                for (std::size_t i = rowStart; i < placed.size(); ++i) {
                    Shaped::Text& out = shapedLine[placed[i]];
                    out.y = rowTop + (rowHeight - out.h) / 2;
                }
            };
            for (std::size_t t : shown) {
                Shaped::Text& out = shapedLine[t];
                fit(line.texts[t], out, width);
                // With width 100 and gap 4, a text of 60 leaves x at 64; one of 50 would end at
                // 114 and opens a new row. The test x > 0 keeps a row from closing empty.
                if (x > 0 && x + out.w > width) {
                    centreRow();
                    rowTop += rowHeight + line.lineGap;
                    rowHeight = 0;
                    x = 0;
                    rowStart = placed.size();
                }
                out.x = x;
                out.placed = true;
                placed.push_back(t);
                rowHeight = std::max(rowHeight, out.h);
                x += out.w + line.gap;
            }
            centreRow();
            y = rowTop + rowHeight;
            continue;
        }
        // One line: fixed columns and whole texts first, then the others in order in what is left.
        int left = width - line.gap * int(shown.size() - 1);
        // With width 200, gap 4 and three texts, left starts at 192. A column of 60 brings it to
        // 132; a text of 100 that gives way then takes 100 and the last one has 32.
        for (std::size_t t : shown) {
            const TileText& text = line.texts[t];
            if (text.width > 0) {
                left -= columnWidth(text, shapedLine[t].natural);
            } else if (text.whole) {
                left -= shapedLine[t].natural + (isChip(text) ? 2 * kChipPadX : 0);
            }
        }
        int x = 0;
        int height = 0;
        for (std::size_t t : shown) {
            const TileText& text = line.texts[t];
            Shaped::Text& out = shapedLine[t];
            if (text.width > 0 || text.whole) {
                fit(text, out, text.width > 0 ? columnWidth(text, out.natural) : out.natural + (isChip(text) ? 2 * kChipPadX : 0));
            } else {
                // left may be negative once the columns and whole texts outgrow the width; the
                // floor keeps the room positive, and the line then runs past the width.
                fit(text, out, std::max(kLeastRoom, left));
                // Takes off the width used, not the room offered, so what a short text spares goes
                // to the next.
                left -= out.w;
            }
            out.x = x;
            out.placed = true;
            x += out.w + line.gap;
            height = std::max(height, out.h);
        }
        for (std::size_t t : shown) shapedLine[t].y = y + (height - shapedLine[t].h) / 2;
        y += height;
    }
    s.height = y;
    return y;
}

Gtk::SizeRequestMode TileTextField::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// Measures without placing, so the kept placement stays. A column of 60 and a text of 100 that
// gives way, gap 4, need at least 60 + 4 + 8 = 72 and naturally 164. A wrapping line needs at
// least its widest text.
void TileTextField::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Shaped& s = shaped();
    shapeShown();
    minimum = natural = 0;
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const TileTextLine& line = lines_[l];
        int least = 0;
        int whole = 0;
        int count = 0;
        for (std::size_t t = 0; t < line.texts.size(); ++t) {
            const TileText& text = line.texts[t];
            if (!visible(text)) continue;
            const Shaped::Text& out = s.lines[l][t];
            const int own = text.width > 0 ? columnWidth(text, out.natural) : out.natural + (isChip(text) ? 2 * kChipPadX : 0);
            const int gap = count++ ? line.gap : 0;
            whole += own + gap;
            if (line.wraps) {
                least = std::max(least, own);
            } else {
                least += (text.width > 0 || text.whole ? own : kLeastRoom) + gap;
            }
        }
        minimum = std::max(minimum, least);
        natural = std::max(natural, whole);
    }
}

void TileTextField::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = placeAt(width);
}

// No width is given, so the height is the one at the natural width. This also leaves the texts
// placed at that width until the next placeAt.
void TileTextField::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int least = 0;
    int width = 0;
    get_preferred_width_vfunc(least, width);
    get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void TileTextField::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

std::vector<TileTextPlace> TileTextField::places() const {
    std::vector<TileTextPlace> out;
    if (!shaped_) return out;
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        for (std::size_t t = 0; t < lines_[l].texts.size(); ++t) {
            const Shaped::Text& at = shaped_->lines[l][t];
            if (!at.placed) continue;
            out.push_back({lines_[l].texts[t].name, lines_[l].texts[t].text, at.x, at.y, at.w, at.h});
        }
    }
    return out;
}

bool TileTextField::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // A size request may have placed the texts at another width last. This also makes sure shaped_
    // is set for the loops below.
    placeAt(get_allocated_width());
    cairo_t* c = cr->cobj();
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        for (std::size_t t = 0; t < lines_[l].texts.size(); ++t) {
            const TileText& text = lines_[l].texts[t];
            const Shaped::Text& at = shaped_->lines[l][t];
            if (!at.placed) continue;
            if (isChip(text)) {
                // Half the shorter side is the most a corner can take: radius 12 on a chip 30 by
                // 18 becomes 9.
                const double r = std::max(0.0, std::min({text.radius, at.w / 2.0, at.h / 2.0}));
                if (text.fill && alphaOf(*text.fill) > 0) {
                    roundedRectPath(c, PaintRect{double(at.x), double(at.y), double(at.w), double(at.h)}, r);
                    setSourceArgb(c, *text.fill);
                    cairo_fill(c);
                }
                if (text.border && text.borderWidth > 0 && alphaOf(*text.border) > 0) {
                    // A stroke lies half on either side of its path. With a border of 2 the path
                    // moves in by 1 and radius 8 becomes 7, so the stroke stays inside the box.
                    const double inset = text.borderWidth / 2;
                    roundedRectPath(c, PaintRect{at.x + inset, at.y + inset, at.w - 2 * inset, at.h - 2 * inset},
                                    std::max(0.0, r - inset));
                    cairo_set_line_width(c, text.borderWidth);
                    setSourceArgb(c, *text.border);
                    cairo_stroke(c);
                }
            }
            setSourceArgb(c, text.ink);
            cairo_move_to(c, at.x + at.textX, at.y + at.textY);
            pango_cairo_show_layout(c, at.layout->gobj());
        }
    }
    return true;
}

void TileTextField::on_style_updated() {
    Gtk::DrawingArea::on_style_updated();
    // A state change (the card's hover) keeps the font: the shaped texts stay.
    if (shaped_ && shaped_->font == get_pango_context()->get_font_description()) {
        queue_draw();
        return;
    }
    shaped_.reset();
    queue_resize();
}

void TileTextField::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    Gtk::DrawingArea::on_screen_changed(previous);
    // Resolution and font options come with the screen, so the same font description can measure
    // differently; hence no comparison as in on_style_updated.
    shaped_.reset();
    queue_resize();
}

std::string TileTextField::accessibleText() const {
    std::string joined;
    for (const auto& line : lines_) {
        for (const auto& text : line.texts) {
            if (!visible(text)) continue;
            if (!joined.empty()) joined += ", ";
            joined += text.text;
        }
    }
    return joined;
}

Glib::RefPtr<Atk::Object> TileTextField::get_accessible_vfunc() {
    // Made only when an assistive tool asks: it reads the texts a label would give.
    auto accessible = Gtk::DrawingArea::get_accessible_vfunc();
    if (accessible) {
        accessible->set_role(Atk::ROLE_LABEL);
        accessible->set_name(accessibleText());
    }
    return accessible;
}

}  // namespace vondi
