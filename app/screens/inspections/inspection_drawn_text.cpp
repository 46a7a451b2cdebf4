#include "app/screens/inspections/inspection_drawn_text.h"
#include "vondi_common/theme/appearance/gradient_paint.h"

#include "app/screens/inspections/entries/painted_shapes.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/shaped_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace quillory {

namespace {

constexpr int kPillInsetX = 8;
constexpr int kPillInsetY = 2;
// Between the first line and the pill at its end.
constexpr int kPillGap = 8;
// The fewest characters a wrapping text asks to be given.
constexpr int kMinimumChars = 10;

vondi::IconGlyph glyphOf(const std::string& name, int size) {
    return vondi::IconGlyph{vondi::kMaterialIconsFamily, name, "MaterialIcons", vondi::materialIconCodepoint(name), size,
                            "material-icon"};
}

void paintGlyph(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, int size,
                double x, double y) {
    cr->save();
    cr->translate(x, y);
    vondi::paintIconGlyph(GTK_WIDGET(widget.gobj()), cr->cobj(), glyphOf(name, size), size, size);
    cr->restore();
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb c) { vondi::setSourceArgb(cr->cobj(), c); }

// A font's approximate character width on the context's font map, resolution, options and
// language, measured once: the measure shapes a sample text, which cost a card more than its pill.
int charWidthOf(PangoContext* context, const PangoFontDescription* font) {
    struct Measured {
        PangoFontMap* fontMap;
        PangoFontDescription* font;
        double resolution;
        cairo_font_options_t* options;
        PangoLanguage* language;
        int width;
    };
    // Never freed: a few fonts a run.
    static auto* measured = new std::vector<Measured>();
    PangoFontMap* fontMap = pango_context_get_font_map(context);
    const double resolution = pango_cairo_context_get_resolution(context);
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(context);
    PangoLanguage* language = pango_context_get_language(context);
    for (const Measured& m : *measured) {
        const bool sameOptions = m.options && options ? cairo_font_options_equal(m.options, options) != 0
                                                      : !m.options && !options;
        if (m.fontMap == fontMap && m.resolution == resolution && m.language == language && sameOptions &&
            pango_font_description_equal(m.font, font)) {
            return m.width;
        }
    }
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    const int width = std::max(1, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(metrics)));
    pango_font_metrics_unref(metrics);
    // Settings that change during a run leave their entries behind: the oldest go past a bound.
    if (measured->size() >= 16) {
        Measured& oldest = measured->front();
        g_object_unref(oldest.fontMap);
        pango_font_description_free(oldest.font);
        if (oldest.options) cairo_font_options_destroy(oldest.options);
        measured->erase(measured->begin());
    }
    measured->push_back({PANGO_FONT_MAP(g_object_ref(fontMap)), pango_font_description_copy(font), resolution,
                         options ? cairo_font_options_copy(options) : nullptr, language, width});
    return width;
}

void setCssSource(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr) {
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(widget.gobj()));
    GdkRGBA color;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &color);
    gdk_cairo_set_source_rgba(cr->cobj(), &color);
}

// The style's font and features; the ink is the cairo source when drawn, so a new
// colour needs no new shaping.
void applyStyle(const Glib::RefPtr<Pango::Layout>& layout, const std::optional<vondi::TextStyle>& style, bool tabular) {
    PangoAttrList* attributes = pango_attr_list_new();
    vondi::TextStyle shape = style.value_or(vondi::TextStyle{});
    shape.color.reset();
    vondi::insertTextStyle(attributes, shape, std::nullopt);
    if (tabular) pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum 1"));
    pango_layout_set_attributes(layout->gobj(), attributes);
    pango_attr_list_unref(attributes);
}

std::optional<vondi::Argb> inkOf(const std::optional<vondi::Argb>& ink, const std::optional<vondi::TextStyle>& style) {
    if (ink) return ink;
    return style ? style->color : std::nullopt;
}

// Everything that decides where the texts go: all but their inks.
bool sameShape(const DrawnTextContent& a, const DrawnTextContent& b) {
    if (a.spacing != b.spacing || a.lines.size() != b.lines.size() || a.pill.has_value() != b.pill.has_value()) return false;
    if (a.icon.has_value() != b.icon.has_value()) return false;
    if (a.icon && (a.icon->name != b.icon->name || a.icon->size != b.icon->size || a.icon->gap != b.icon->gap)) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        const DrawnTextLine& x = a.lines[i];
        const DrawnTextLine& y = b.lines[i];
        if (x.name != y.name || x.text != y.text || x.style != y.style || x.tabular != y.tabular ||
            x.maxLines != y.maxLines || x.wholeLine != y.wholeLine) {
            return false;
        }
    }
    if (a.pill) {
        const DrawnTextPill& x = *a.pill;
        const DrawnTextPill& y = *b.pill;
        if (x.name != y.name || x.text != y.text || x.style != y.style || x.maxChars != y.maxChars || x.shown != y.shown) {
            return false;
        }
    }
    return true;
}

}  // namespace

struct InspectionDrawnText::Laid {
    struct Line {
        std::size_t index = 0;
        // Shaped once on one line, and never set to another width: a width it fits keeps it.
        Glib::RefPtr<Pango::Layout> layout;
        // Made when a width first breaks the text: set to wrappedAt.
        Glib::RefPtr<Pango::Layout> wrapped;
        // Its size on one line; the width the wrapped layout is set to (-1: none yet).
        int natural = 0;
        int naturalHeight = 0;
        int wrappedAt = -1;
        // Heights at the widths last asked for: size requests ask the same few widths again.
        std::array<std::pair<int, int>, 4> heights{};
        std::size_t nextHeight = 0;
        // Drawn from the wrapped layout at the width laid out.
        bool wraps = false;
        int room = 0;
        int x = 0;
        int y = 0;
        int height = 0;

        const Glib::RefPtr<Pango::Layout>& wrappedTo(int width, const DrawnTextLine& shown) {
            if (!wrapped) {
                wrapped = layout->copy();
                wrapped->set_wrap(Pango::WRAP_WORD_CHAR);
                if (shown.maxLines > 0) {
                    wrapped->set_ellipsize(Pango::ELLIPSIZE_END);
                    wrapped->set_height(-shown.maxLines);
                }
            }
            if (wrappedAt != width) {
                wrappedAt = width;
                wrapped->set_width(width * PANGO_SCALE);
            }
            return wrapped;
        }

        int heightAt(int width, const DrawnTextLine& shown) {
            for (const auto& [at, height] : heights) {
                if (at == width) return height;
            }
            int w = 0;
            int h = 0;
            wrappedTo(width, shown)->get_pixel_size(w, h);
            heights[nextHeight] = {width, h};
            nextHeight = (nextHeight + 1) % heights.size();
            return h;
        }
    };
    // The shown lines, in order.
    std::vector<Line> lines;
    // The pill as drawn: whole (shared, never changed), or a copy of it cut to its room.
    Glib::RefPtr<Pango::Layout> pill;
    Glib::RefPtr<Pango::Layout> pillWhole;
    Glib::RefPtr<Pango::Layout> pillCut;
    int pillNatural = 0;
    int pillHeight = 0;
    int pillCap = 0;
    int pillX = 0;
    int pillY = 0;
    int pillWidth = 0;
    int charWidth = 8;
    // The pill's font size the character width was measured for (a font's metrics cost a lookup).
    std::optional<double> charWidthAt;
    // Pills shaped before in this style (a status pill comes and goes): a return shapes nothing.
    struct KeptPill {
        std::string text;
        Glib::RefPtr<Pango::Layout> layout;
        int natural = 0;
        int height = 0;
    };
    std::vector<KeptPill> keptPills;
    std::optional<vondi::TextStyle> keptPillStyle;
    // The width the layouts are set for, and the height they take there.
    int width = -1;
    int height = 0;
    // The font they were shaped with: a style change that keeps it keeps them.
    Pango::FontDescription font;
};

InspectionDrawnText::InspectionDrawnText(DrawnTextContent content) : content_(std::move(content)) {
    // Drawn on its parent's window: a card holds several, and a window each would cost every frame.
    set_has_window(false);
}

InspectionDrawnText::~InspectionDrawnText() = default;

struct InspectionDrawnText::Sizes {
    int minimum = 0;
    int natural = 0;
    std::vector<int> heights;
    friend bool operator==(const Sizes&, const Sizes&) = default;
};

namespace {
// Past this many widths asked (a window being resized) a relayout is cheaper than comparing.
constexpr std::size_t kAskedWidths = 8;
// Ink past a line's logical box (accents, a descender's tail).
constexpr int kInkPad = 2;
}  // namespace

void InspectionDrawnText::queueRelayout() {
    asked_.clear();
    queue_resize();
}

InspectionDrawnText::Sizes InspectionDrawnText::sizes() const {
    Sizes out;
    get_preferred_width_vfunc(out.minimum, out.natural);
    for (int width : asked_) out.heights.push_back(laidAt(width).height);
    return out;
}

void InspectionDrawnText::setContent(DrawnTextContent content) {
    if (content == content_) return;
    if (!laid_) {
        content_ = std::move(content);
        queueRelayout();
        return;
    }
    const int width = get_allocated_width();
    const bool placed = get_is_drawable() && width > 1;
    const Bands was = placed ? bandsAt(width) : Bands{};
    const bool shaped = sameShape(content, content_);
    if (shaped) {
        // Only the inks changed: the shaped texts stay where they are.
        DrawnTextContent before = std::exchange(content_, std::move(content));
        if (placed) repaintChanged(before, was, was);
        return;
    }
    if (asked_.size() > kAskedWidths) {
        DrawnTextContent before = std::exchange(content_, std::move(content));
        keepShaped(before);
        queueRelayout();
        return;
    }
    const Sizes old = sizes();
    DrawnTextContent before = std::exchange(content_, std::move(content));
    keepShaped(before);
    // A new title of the same size lays nothing else out again: only its lines are repainted.
    if (sizes() != old) {
        queueRelayout();
        return;
    }
    if (placed) repaintChanged(before, was, bandsAt(width));
}

InspectionDrawnText::Bands InspectionDrawnText::bandsAt(int width) const {
    const Laid& laid = laidAt(width);
    Bands out;
    out.lines.resize(content_.lines.size());
    for (const Laid::Line& line : laid.lines) out.lines[line.index] = Band{line.y, line.height};
    if (laid.pill && content_.pill->shown) out.pill = Band{laid.pillY, laid.pillHeight + 2 * kPillInsetY};
    return out;
}

void InspectionDrawnText::repaintChanged(const DrawnTextContent& before, const Bands& was, const Bands& now) {
    if (before.icon != content_.icon) {
        queue_draw();
        return;
    }
    const int width = get_allocated_width();
    const auto repaint = [&](const std::optional<Band>& band) {
        if (band) queue_draw_area(0, band->y - kInkPad, width, band->height + 2 * kInkPad);
    };
    const std::size_t count = std::max(was.lines.size(), now.lines.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<Band> a = i < was.lines.size() ? was.lines[i] : std::nullopt;
        const std::optional<Band> b = i < now.lines.size() ? now.lines[i] : std::nullopt;
        const bool same = i < before.lines.size() && i < content_.lines.size() && before.lines[i] == content_.lines[i];
        if (same && a == b) continue;
        repaint(a);
        repaint(b);
    }
    if (before.pill != content_.pill || was.pill != now.pill) {
        repaint(was.pill);
        repaint(now.pill);
    }
}

std::optional<std::string> InspectionDrawnText::shownText(std::string_view name) const {
    for (const DrawnTextLine& line : content_.lines) {
        if (line.name == name && !line.text.empty()) return line.text;
    }
    if (content_.pill && content_.pill->shown && content_.pill->name == name) return content_.pill->text;
    return std::nullopt;
}

void InspectionDrawnText::dropLayouts() { laid_.reset(); }

namespace {

bool sameLineShape(const DrawnTextLine& a, const DrawnTextLine& b) {
    return a.text == b.text && a.style == b.style && a.tabular == b.tabular && a.maxLines == b.maxLines;
}

bool samePillShape(const DrawnTextPill& a, const DrawnTextPill& b) {
    return a.text == b.text && a.style == b.style && a.maxChars == b.maxChars;
}

}  // namespace

void InspectionDrawnText::shapeLine(std::size_t index) const {
    auto* self = const_cast<InspectionDrawnText*>(this);
    const DrawnTextLine& line = content_.lines[index];
    Laid::Line made{.index = index, .layout = self->create_pango_layout(line.text)};
    applyStyle(made.layout, line.style, line.tabular);
    made.layout->get_pixel_size(made.natural, made.naturalHeight);
    laid_->lines.push_back(std::move(made));
}

void InspectionDrawnText::shapePill() const {
    auto* self = const_cast<InspectionDrawnText*>(this);
    Laid& laid = *laid_;
    const DrawnTextPill& pill = *content_.pill;
    if (laid.keptPillStyle != pill.style) {
        laid.keptPills.clear();
        laid.keptPillStyle = pill.style;
    }
    auto kept = std::find_if(laid.keptPills.begin(), laid.keptPills.end(),
                             [&](const Laid::KeptPill& k) { return k.text == pill.text; });
    if (kept == laid.keptPills.end()) {
        // From the shared cache: the status chips ("To do", "Dismissed") are the same on many cards.
        PangoAttrList* attributes = pango_attr_list_new();
        vondi::TextStyle shape = pill.style;
        shape.color.reset();
        vondi::insertTextStyle(attributes, shape, std::nullopt);
        Laid::KeptPill made{.text = pill.text,
                            .layout = Glib::wrap(vondi::sharedShapedText(GTK_WIDGET(self->gobj()), pill.text, nullptr, attributes), true)};
        pango_attr_list_unref(attributes);
        made.layout->get_pixel_size(made.natural, made.height);
        // A few texts a pill: the status chips of one card.
        if (laid.keptPills.size() >= 4) laid.keptPills.erase(laid.keptPills.begin());
        laid.keptPills.push_back(std::move(made));
        kept = std::prev(laid.keptPills.end());
    }
    laid.pill = laid.pillWhole = kept->layout;
    laid.pillCut.reset();
    laid.pillNatural = kept->natural;
    laid.pillHeight = kept->height;
    const double size = pill.style.fontSize.value_or(0);
    if (laid.charWidthAt != size) {
        Pango::FontDescription font = laid.font;
        if (pill.style.fontSize) font.set_absolute_size(*pill.style.fontSize * PANGO_SCALE);
        laid.charWidth = charWidthOf(self->get_pango_context()->gobj(), font.gobj());
        laid.charWidthAt = size;
    }
    laid.pillCap = laid.charWidth * pill.maxChars;
}

void InspectionDrawnText::keepShaped(const DrawnTextContent& before) {
    Laid& laid = *laid_;
    // The lines whose text and style stayed keep their shaping; the others are shaped again.
    std::vector<Laid::Line> old = std::move(laid.lines);
    laid.lines.clear();
    for (std::size_t i = 0; i < content_.lines.size(); ++i) {
        if (content_.lines[i].text.empty()) continue;
        auto kept = std::find_if(old.begin(), old.end(), [&](const Laid::Line& line) {
            return line.index == i && i < before.lines.size() && sameLineShape(before.lines[i], content_.lines[i]);
        });
        if (kept != old.end()) {
            laid.lines.push_back(std::move(*kept));
            continue;
        }
        // Only the text changed (a new title): its layout keeps its context and whole-text style,
        // and is shaped again for the new text without being made anew.
        auto restyled = std::find_if(old.begin(), old.end(), [&](const Laid::Line& line) {
            return line.index == i && line.layout && i < before.lines.size() &&
                   before.lines[i].style == content_.lines[i].style && before.lines[i].tabular == content_.lines[i].tabular;
        });
        if (restyled == old.end()) {
            shapeLine(i);
            continue;
        }
        Laid::Line line{.index = i, .layout = std::move(restyled->layout)};
        line.layout->set_text(content_.lines[i].text);
        line.layout->get_pixel_size(line.natural, line.naturalHeight);
        laid.lines.push_back(std::move(line));
    }
    if (!content_.pill) {
        laid.pill.reset();
        laid.pillWhole.reset();
        laid.pillCut.reset();
    } else if (!laid.pill || !before.pill || !samePillShape(*before.pill, *content_.pill)) {
        shapePill();
    }
    laid.width = -1;
}

InspectionDrawnText::Laid& InspectionDrawnText::made() const {
    if (!laid_) {
        laid_ = std::make_unique<Laid>();
        laid_->font = const_cast<InspectionDrawnText*>(this)->get_pango_context()->get_font_description();
        for (std::size_t i = 0; i < content_.lines.size(); ++i) {
            if (!content_.lines[i].text.empty()) shapeLine(i);
        }
        if (content_.pill) shapePill();
    }
    return *laid_;
}

InspectionDrawnText::Laid& InspectionDrawnText::laidAt(int width) const {
    Laid& laid = made();
    width = std::max(1, width);
    if (width == laid.width) return laid;
    laid.width = width;
    const int textX = content_.icon ? content_.icon->size + content_.icon->gap : 0;
    const int textWidth = std::max(1, width - textX);
    int pillBox = 0;
    if (laid.pill && content_.pill->shown) {
        // The pill gives way only past half the row; the first line wraps first.
        const int text = std::min({laid.pillNatural, laid.pillCap, std::max(laid.charWidth, textWidth / 2 - 2 * kPillInsetX)});
        // Cut only when it does not fit: a whole pill keeps its shaping.
        if (text < laid.pillNatural) {
            if (!laid.pillCut) {
                laid.pillCut = laid.pillWhole->copy();
                laid.pillCut->set_ellipsize(Pango::ELLIPSIZE_END);
            }
            laid.pillCut->set_width(text * PANGO_SCALE);
            laid.pill = laid.pillCut;
        } else {
            laid.pill = laid.pillWhole;
        }
        laid.pillWidth = text + 2 * kPillInsetX;
        laid.pillX = textX + std::max(0, textWidth - laid.pillWidth);
        pillBox = laid.pillWidth + kPillGap;
    }
    int y = 0;
    bool first = true;
    for (Laid::Line& line : laid.lines) {
        if (!first) y += content_.spacing;
        const bool beside = first && laid.pill;
        const int room = std::max(1, textWidth - (beside ? pillBox : 0));
        // A text that fits on one line keeps its shaping; only a longer one is broken into lines.
        line.wraps = line.natural > room;
        const int h = line.wraps ? line.heightAt(room, content_.lines[line.index]) : line.naturalHeight;
        line.height = h;
        line.room = room;
        line.x = textX;
        if (beside) {
            const int row = std::max(h, laid.pillHeight + 2 * kPillInsetY);
            line.y = y + (row - h) / 2;
            laid.pillY = y + (row - laid.pillHeight - 2 * kPillInsetY) / 2;
            y += row;
        } else {
            line.y = y;
            y += h;
        }
        first = false;
    }
    if (first && laid.pill) {
        laid.pillY = 0;
        y = laid.pillHeight + 2 * kPillInsetY;
    }
    laid.height = std::max(y, content_.icon ? content_.icon->size : 0);
    return laid;
}

Gtk::SizeRequestMode InspectionDrawnText::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void InspectionDrawnText::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Laid& laid = made();
    const int textX = content_.icon ? content_.icon->size + content_.icon->gap : 0;
    // A pill keeps its longest room whether shown or not, and whatever its text: a chip that
    // comes, goes or changes leaves the widths as they are, as it leaves the height.
    const bool pill = static_cast<bool>(laid.pill);
    const int pillBox = pill ? laid.pillCap + 2 * kPillInsetX : 0;
    int widest = laid.charWidth;
    // Wrapping texts take the width they are given, down to a few words: a narrower
    // minimum only makes the size requests break them into a line per letter.
    int narrowest = laid.charWidth;
    for (const Laid::Line& line : laid.lines) {
        if (content_.lines[line.index].wholeLine) {
            widest = std::max(widest, line.natural);
        } else {
            narrowest = std::max(narrowest, std::min(line.natural, kMinimumChars * laid.charWidth));
        }
    }
    if (pill) widest += pillBox + kPillGap;
    minimum = textX + (pill ? 2 * kPillInsetX + laid.charWidth + kPillGap : 0) + narrowest;
    natural = std::max(minimum, textX + widest);
}

void InspectionDrawnText::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    if (std::find(asked_.begin(), asked_.end(), width) == asked_.end()) asked_.push_back(width);
    minimum = natural = laidAt(width).height;
}

void InspectionDrawnText::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int ignored = 0;
    int width = 0;
    get_preferred_width_vfunc(ignored, width);
    get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void InspectionDrawnText::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

bool InspectionDrawnText::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    Laid& laid = laidAt(width);
    double clipX1 = 0;
    double clipY1 = 0;
    double clipX2 = 0;
    double clipY2 = 0;
    cr->get_clip_extents(clipX1, clipY1, clipX2, clipY2);
    // A repaint of one changed line leaves the others unshaped on screen.
    const auto outside = [&](int y, int h) { return y + h + kInkPad <= clipY1 || y - kInkPad >= clipY2; };
    if (content_.icon && !outside(std::max(0, (height - content_.icon->size) / 2), content_.icon->size)) {
        const DrawnTextIcon& icon = *content_.icon;
        if (icon.ink) {
            setSource(cr, *icon.ink);
        } else {
            setCssSource(*this, cr);
        }
        paintGlyph(*this, cr, icon.name, icon.size, 0, std::max(0, (height - icon.size) / 2));
    }
    for (Laid::Line& line : laid.lines) {
        if (outside(line.y, line.height)) continue;
        const DrawnTextLine& shown = content_.lines[line.index];
        if (const auto ink = inkOf(shown.ink, shown.style)) {
            setSource(cr, *ink);
        } else {
            setCssSource(*this, cr);
        }
        cr->move_to(line.x, line.y);
        const auto& layout = line.wraps ? line.wrappedTo(line.room, shown) : line.layout;
        pango_cairo_show_layout(cr->cobj(), layout->gobj());
    }
    if (laid.pill && content_.pill->shown && !outside(laid.pillY, laid.pillHeight + 2 * kPillInsetY)) {
        const double h = laid.pillHeight + 2 * kPillInsetY;
        const double r = h / 2;
        const double x = laid.pillX;
        const double y = laid.pillY;
        const double w = laid.pillWidth;
        setSource(cr, content_.pill->fill);
        fillRoundedBox(cr->cobj(), x, y, w, h, r);
        setSource(cr, content_.pill->ink);
        cr->move_to(x + kPillInsetX, y + kPillInsetY);
        pango_cairo_show_layout(cr->cobj(), laid.pill->gobj());
    }
    return true;
}

void InspectionDrawnText::on_style_updated() {
    Gtk::DrawingArea::on_style_updated();
    // A state change (a hover over the button around it) keeps the font: the shaped texts stay.
    if (laid_ && laid_->font == get_pango_context()->get_font_description()) {
        queue_draw();
        return;
    }
    dropLayouts();
    queueRelayout();
}

void InspectionDrawnText::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    Gtk::DrawingArea::on_screen_changed(previous);
    dropLayouts();
    queueRelayout();
}

InspectionIconButton::InspectionIconButton(std::string icon, int iconSize, const std::string& text, int gap)
    : icon_(std::move(icon)), iconSize_(iconSize) {
    label_ = Gtk::make_managed<Gtk::Label>();
    label_->set_use_markup(false);
    label_->set_text(text);
    // The room the icon is painted in.
    label_->set_margin_start(iconSize + gap);
    add(*label_);
    label_->show();
}

void InspectionIconButton::setIcon(std::string icon) {
    if (icon == icon_) return;
    icon_ = std::move(icon);
    queue_draw();
}

void InspectionIconButton::setText(const std::string& text) {
    if (label_->get_text().raw() != text) label_->set_text(text);
}

bool InspectionIconButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::Button::on_draw(cr);
    const Gtk::Allocation own = get_allocation();
    const Gtk::Allocation text = label_->get_allocation();
    const int x = text.get_x() - own.get_x() - label_->get_margin_start();
    const int y = text.get_y() - own.get_y() + (text.get_height() - iconSize_) / 2;
    setCssSource(*this, cr);
    paintGlyph(*this, cr, icon_, iconSize_, x, y);
    return false;
}

}  // namespace quillory
