/*
 * Draws a whole set of tag chips in one widget, either squeezed into a single row or wrapped over
 * several. measure() shapes the texts, place() turns their widths into rectangles and fits each
 * layout to its chip, and drawing, tooltips and hit tests read those rectangles. Both results are
 * caches filled on demand, even from const size requests: new texts empty both, while a changed
 * font or text style empties the layouts. The functions at the end take a plain Gtk::Widget and
 * check that it is such a field before using it.
 */
#include "vondi_common/widgets/files/file_tag_chip_field.h"
#include "vondi_common/theme/appearance/gradient_paint.h"

#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/tooltip.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace vondi {

namespace {

constexpr int kChipPadX = 6;
constexpr int kChipPadY = 2;
constexpr int kChipIcon = 12;
constexpr int kChipIconGap = 3;
constexpr int kChipSpacing = 4;
constexpr int kChipRowSpacing = 2;
// A wrapping chip's text stops at about this many characters.
constexpr int kChipMaxChars = 40;

// Whole pixels from the field's own top left corner, the origin shared by drawing, tooltips and
// chipAt().
struct ChipRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

void setArgb(cairo_t* cr, Argb color) {
    cairo_set_source_rgba(cr, redOf(color) / 255.0, greenOf(color) / 255.0, blueOf(color) / 255.0,
                          alphaOf(color) / 255.0);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    roundedRectPath(cr, {x, y, w, h}, r);
}

// What a chip font gives every field alike: the ellipsis's width and the widest a
// wrapping chip's text may be. Font metrics cost as much as shaping a few chips, and
// each field shown for another file measured them again.
struct ChipFontFacts {
    int ellipsisWidth = 0;
    int maxTextWidth = 0;
};

// A font map's identity for the cache below: its address can be reused by a map made
// after it is freed, so each map carries a serial of its own, beside the map's own
// serial of changes to its fonts.
std::string fontMapKey(PangoFontMap* map) {
    if (!map) return "0";
    static const GQuark quark = g_quark_from_static_string("quillory-chip-font-map");
    static std::uintptr_t lastSerial = 0;
    // Missing data reads as null, so zero means "not numbered yet", and counting starts at 1 to
    // keep the two apart. The number is stored in the pointer itself, so there is nothing to free.
    auto serial = reinterpret_cast<std::uintptr_t>(g_object_get_qdata(G_OBJECT(map), quark));
    if (!serial) {
        serial = ++lastSerial;
        g_object_set_qdata(G_OBJECT(map), quark, reinterpret_cast<gpointer>(serial));
    }
    // The first map numbered, at change serial 5, gives "1.5". When its fonts change the second
    // part moves on, and entries under the old key no longer match.
    return std::to_string(serial) + "." + std::to_string(pango_font_map_get_serial(map));
}

// Builds a key from the context and the attributes and measures only when the key is new. Whatever
// affects the result has to be in the key, or a field would get another font's widths. The style
// is not in it by itself: it is expected to agree with the attributes, as in measure(), which
// builds them from the same style.
ChipFontFacts chipFontFacts(PangoContext* context, PangoAttrList* attributes, const TextStyle& style) {
    static std::unordered_map<std::string, ChipFontFacts> known;
    char* font = pango_font_description_to_string(pango_context_get_font_description(context));
    char* attrs = pango_attr_list_to_string(attributes);
    const PangoLanguage* language = pango_context_get_language(context);
    std::string key = std::string(font) + "|" + attrs + "|" + (language ? pango_language_to_string(language) : "") +
                      "|" + std::to_string(pango_cairo_context_get_resolution(context)) + "|" +
                      fontMapKey(pango_context_get_font_map(context));
    // Pango returns null when no options were set on the context; the key then simply ends without
    // this part.
    if (const cairo_font_options_t* options = pango_cairo_context_get_font_options(context))
        key += "|" + std::to_string(cairo_font_options_hash(options));
    g_free(font);
    g_free(attrs);
    if (auto found = known.find(key); found != known.end()) return found->second;
    ChipFontFacts facts;
    PangoLayout* ellipsis = pango_layout_new(context);
    pango_layout_set_text(ellipsis, "\u2026", -1);
    pango_layout_set_attributes(ellipsis, attributes);
    int height = 0;
    pango_layout_get_pixel_size(ellipsis, &facts.ellipsisWidth, &height);
    g_object_unref(ellipsis);
    // The chips' font: the context's with their size and weight.
    PangoFontDescription* chipFont = pango_font_description_copy(pango_context_get_font_description(context));
    // A size or weight the style leaves unset stays as the context's font has it.
    if (style.fontSize) pango_font_description_set_absolute_size(chipFont, *style.fontSize * PANGO_SCALE);
    if (style.fontWeight) pango_font_description_set_weight(chipFont, PangoWeight(*style.fontWeight));
    PangoFontMetrics* metrics = pango_context_get_metrics(context, chipFont, nullptr);
    // Metrics come in Pango units, 1024 to a pixel: an approximate character width of 6656 gives
    // 40 * 6656 / 1024 = 260 pixels. Rounding up avoids losing a fraction of a pixel.
    facts.maxTextWidth = int(
        std::ceil(kChipMaxChars * double(pango_font_metrics_get_approximate_char_width(metrics)) / PANGO_SCALE));
    pango_font_metrics_unref(metrics);
    pango_font_description_free(chipFont);
    // A handful of fonts in practice; a change of font settings starts afresh.
    if (known.size() >= 64) known.clear();
    known.emplace(std::move(key), facts);
    // Returned by value, so clearing the table later leaves no caller with a dangling reference.
    return facts;
}

// After measure(), layouts_ and textWidths_ have one entry per chip in chip order, and so has
// rects_ after place(). An index found in one list is used in the others, so code that touches
// them has to call measure() or placed() first and must keep the order.
class FileTagChipFieldWidget : public Gtk::DrawingArea {
public:
    FileTagChipFieldWidget(std::vector<FileTagChips::Chip> chips, bool oneRow, bool lastIsOverflow)
        : chips_(std::move(chips)), oneRow_(oneRow), lastIsOverflow_(lastIsOverflow) {
        // Drawn on the parent's window, as a label is.
        set_has_window(false);
        set_name("file_tag_chips");
        set_has_tooltip(true);
        signal_query_tooltip().connect([this](int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            const int at = chipAt(x, y);
            if (at < 0) return false;
            tooltip->set_text(chips_[std::size_t(at)].tooltip);
            const ChipRect& r = rects_[std::size_t(at)];
            // The tip belongs to this chip's rectangle, so GTK asks again when the pointer leaves
            // it and the next chip can show its own text.
            tooltip->set_tip_area(Gdk::Rectangle(r.x, r.y, r.width, r.height));
            return true;
        });
        // The callback captures this, so the follower is held as a member and goes away with the
        // widget.
        follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
    }

    // Places the chips on demand when setChips() has emptied the rectangles and no allocation has
    // followed. A widget that GTK has not allocated yet reports a width of 1, and nothing is
    // placed for that.
    void placed() const {
        if (rects_.empty() && !chips_.empty() && get_allocated_width() > 1) place(get_allocated_width(), get_allocated_height());
    }

    std::vector<FileTagChipPlace> places() const {
        placed();
        std::vector<FileTagChipPlace> out;
        for (std::size_t i = 0; i < chips_.size() && i < rects_.size(); ++i) {
            FileTagChipPlace place;
            place.chip = chips_[i];
            // This is the full text given to the layout, even where the chip shows it cut;
            // ellipsized tells the two cases apart.
            place.drawnText = i < layouts_.size() ? std::string(layouts_[i]->get_text()) : std::string();
            place.overflow = isOverflow(i);
            place.ellipsized = i < layouts_.size() && layouts_[i]->is_ellipsized();
            place.x = rects_[i].x;
            place.y = rects_[i].y;
            place.width = rects_[i].width;
            place.height = rects_[i].height;
            out.push_back(std::move(place));
        }
        return out;
    }

    bool oneRow() const { return oneRow_; }

    void setChips(std::vector<FileTagChips::Chip> chips, bool lastIsOverflow) {
        // The sizes are compared first because std::equal reads as many old chips as there are new
        // ones and would run past a shorter old list.
        const bool sameTexts = chips.size() == chips_.size() &&
                               std::equal(chips.begin(), chips.end(), chips_.begin(), [](const auto& a, const auto& b) {
                                   return a.text == b.text && a.icon == b.icon;
                               });
        // Stored even when the texts are the same, so that new tooltips take effect without
        // another layout.
        chips_ = std::move(chips);
        lastIsOverflow_ = lastIsOverflow;
        // The same texts keep their shaping; a tooltip alone changes nothing drawn.
        if (sameTexts) return;
        layouts_.clear();
        rects_.clear();
        queue_resize();
    }

    int chipAt(int x, int y) const {
        placed();
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            const ChipRect& r = rects_[i];
            // Right and bottom edges are exclusive. With chips at x 0 to 49 and from 54 on, a
            // pointer at 50 to 53 is in the gap and gives -1.
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return int(i);
        }
        return -1;
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override {
        return oneRow_ ? Gtk::SIZE_REQUEST_CONSTANT_SIZE : Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
    }

    // A single row needs every chip's minimum plus the gaps, while a wrapping field needs just its
    // widest minimum. Three chips of natural width 60, 80 and 40 ask for 180 + 8 = 188; with
    // minimums of 30 each, one row asks for at least 98 and a wrapping field for 30.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        measure();
        const int gaps = chips_.empty() ? 0 : kChipSpacing * int(chips_.size() - 1);
        natural = gaps;
        minimum = oneRow_ ? gaps : 0;
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            natural += naturalWidth(i);
            minimum = oneRow_ ? minimum + minimumWidth(i) : std::max(minimum, minimumWidth(i));
        }
    }

    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        if (oneRow_) {
            measure();
            minimum = natural = chipHeight_;
            return;
        }
        // A wrapping field asked for its height without a width answers for its minimum width.
        int width = 0;
        int ignored = 0;
        get_preferred_width_vfunc(width, ignored);
        get_preferred_height_for_width_vfunc(width, minimum, natural);
    }

    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        measure();
        if (oneRow_) {
            minimum = natural = chipHeight_;
            return;
        }
        const auto rects = wrapped(width);
        int bottom = 0;
        for (const auto& r : rects) bottom = std::max(bottom, r.y + r.height);
        minimum = natural = bottom;
    }

    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        Gtk::DrawingArea::on_size_allocate(allocation);
        place(allocation.get_width(), allocation.get_height());
    }

    // Where the chips go in width × height; made again when new chips come
    // before GTK allocates the field again (a size that holds is not allocated anew).
    void place(int width, int height) const {
        // The widths and the chip height must be known before either arrangement can be computed.
        measure();
        rects_ = oneRow_ ? inOneRow(width) : wrapped(width);
        // The chips sit centred in a taller allocation.
        int bottom = 0;
        for (const auto& r : rects_) bottom = std::max(bottom, r.y + r.height);
        // Chips ending at 18 in a height of 30 move down by 6. In an allocation that is too short
        // the shift stays 0, so the first row keeps its top.
        const int shift = std::max(0, (height - bottom) / 2);
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            rects_[i].y += shift;
            // A chip of 80 with an icon has 80 - 27 = 53 left for text, so a text of 70 is cut
            // with an ellipsis at 53.
            const int room = rects_[i].width - chrome(i);
            const auto& layout = layouts_[i];
            if (room < textWidths_[i]) {
                layout->set_width(std::max(0, room) * PANGO_SCALE);
                layout->set_ellipsize(Pango::ELLIPSIZE_END);
            } else {
                // Layouts are kept from one placement to the next, so a limit set for a narrower
                // field has to be lifted here; -1 means no limit.
                layout->set_width(-1);
                layout->set_ellipsize(Pango::ELLIPSIZE_NONE);
            }
        }
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
        placed();
        cairo_t* cr = context->cobj();
        // Both bounds count: forget() empties layouts_ while rects_ can still hold places.
        for (std::size_t i = 0; i < rects_.size() && i < layouts_.size(); ++i) {
            const ChipRect& r = rects_[i];
            roundedRect(cr, r.x, r.y, r.width, r.height, radius_);
            setArgb(cr, fill_);
            cairo_fill(cr);
            if (borderWidth_ > 0 && alphaOf(border_) > 0) {
                // A stroke is centred on its path, so the path is moved in by half the line width
                // to keep the border inside the chip.
                roundedRect(cr, r.x + borderWidth_ / 2, r.y + borderWidth_ / 2, r.width - borderWidth_,
                            r.height - borderWidth_, radius_);
                cairo_set_line_width(cr, borderWidth_);
                setArgb(cr, border_);
                cairo_stroke(cr);
            }
            setArgb(cr, ink_);
            int x = r.x + kChipPadX;
            if (const auto glyph = iconOf(i)) {
                cairo_save(cr);
                cairo_translate(cr, x, r.y + (r.height - kChipIcon) / 2.0);
                paintIconGlyph(GTK_WIDGET(gobj()), cr, *glyph, kChipIcon, kChipIcon);
                cairo_restore(cr);
                x += kChipIcon + kChipIconGap;
            }
            int textWidth = 0;
            int textHeight = 0;
            layouts_[i]->get_pixel_size(textWidth, textHeight);
            cairo_move_to(cr, x, r.y + (r.height - textHeight) / 2);
            pango_cairo_show_layout(cr, layouts_[i]->gobj());
        }
        return true;
    }

    void on_style_updated() override {
        Gtk::DrawingArea::on_style_updated();
        // The font may have changed: texts are laid out again.
        forget();
    }

    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override {
        Gtk::DrawingArea::on_screen_changed(previous);
        forget();
    }

private:
    bool isOverflow(std::size_t i) const { return lastIsOverflow_ && i + 1 == chips_.size(); }
    // In one row the ordinary chips give way and the overflow chip keeps its width. In a wrapping
    // field this is false for every chip, so code that also serves wrapping has to check oneRow_
    // too, as minimumWidth() does.
    bool shrinkable(std::size_t i) const { return oneRow_ && !isOverflow(i); }

    std::optional<IconGlyph> iconOf(std::size_t i) const {
        const auto icon = chips_[i].icon;
        if (icon == FileTagChips::Icon::none) return std::nullopt;
        const char* name = icon == FileTagChips::Icon::manual ? "person" : "auto_awesome";
        return IconGlyph{kMaterialIconsFamily, name, "MaterialIcons", materialIconCodepoint(name), kChipIcon,
                         "material-icon"};
    }

    // Padding and icon: the chip's width less its text.
    int chrome(std::size_t i) const {
        // 12 pixels for a chip without an icon, 12 + 12 + 3 = 27 with one.
        return 2 * kChipPadX + (chips_[i].icon != FileTagChips::Icon::none ? kChipIcon + kChipIconGap : 0);
    }
    int naturalWidth(std::size_t i) const {
        // The text limit holds for wrapping chips and the overflow chip. An ordinary chip in one
        // row reports its full text, and inOneRow() shortens it when room is short.
        const int text = shrinkable(i) ? textWidths_[i] : std::min(textWidths_[i], maxTextWidth_);
        return chrome(i) + text;
    }
    int minimumWidth(std::size_t i) const {
        // A chip that can be cut needs room for the ellipsis, or for its whole text if that is
        // narrower: with an ellipsis of 9, a text of 5 needs 5.
        return oneRow_ && !shrinkable(i) ? naturalWidth(i) : chrome(i) + std::min(ellipsisWidth_, textWidths_[i]);
    }

    void restyle(const AppThemeData& theme) {
        const Argb primary = theme.colorScheme.primary;
        const BoxDecoration look = dec(theme)->tintedSurface(primary);
        // Parts the decoration leaves out fall back to no fill, no border and a radius of 8.
        fill_ = look.color.value_or(kTransparent);
        border_ = look.border ? look.border->color : kTransparent;
        borderWidth_ = look.border ? look.border->width : 0;
        radius_ = look.borderRadius ? look.borderRadius->topLeft : 8;
        ink_ = primary;
        TextStyle text;
        text.fontSize = theme.textTheme.labelSmall.fontSize;
        text.fontWeight = 600;
        // Shaping is the costly part, so the layouts are dropped only when the text style differs;
        // a change of colours needs just the redraw below.
        if (text != textStyle_) {
            textStyle_ = text;
            forget();
        }
        queue_draw();
    }

    void forget() {
        // With nothing shaped there is nothing to drop, and the next measure() reads the current
        // style anyway.
        if (layouts_.empty()) return;
        layouts_.clear();
        queue_resize();
    }

    // Does nothing while layouts exist, so whatever changes the texts or the font has to clear
    // layouts_ first. With no chips it returns before layouts_.front() is reached, and a field
    // that never had one keeps a chip height of 0.
    void measure() const {
        if (!layouts_.empty() || chips_.empty()) return;
        // Creating a layout is a non-const call in gtkmm, but here it changes nothing beyond the
        // mutable caches.
        auto* self = const_cast<FileTagChipFieldWidget*>(this);
        PangoAttrList* attributes = pango_attr_list_new();
        insertTextStyle(attributes, textStyle_);
        textWidths_.clear();
        int height = 0;
        for (const auto& chip : chips_) {
            // Plain text: a tag is never read as markup.
            auto layout = self->create_pango_layout(chip.text);
            pango_layout_set_attributes(layout->gobj(), attributes);
            // A line break inside a tag is kept on the one line instead of starting a second.
            layout->set_single_paragraph_mode(true);
            int w = 0;
            int h = 0;
            layout->get_pixel_size(w, h);
            textWidths_.push_back(w);
            height = std::max(height, h);
            layouts_.push_back(layout);
        }
        const ChipFontFacts facts = chipFontFacts(layouts_.front()->get_context()->gobj(), attributes, textStyle_);
        ellipsisWidth_ = facts.ellipsisWidth;
        maxTextWidth_ = facts.maxTextWidth;
        // All chips share the height of the tallest text: 14 becomes 14 + 2 * 2 = 18.
        chipHeight_ = height + 2 * kChipPadY;
        // Each layout holds its own reference to the list, so this releases just the one taken
        // here.
        pango_attr_list_unref(attributes);
    }

    // Starts from natural widths, sets aside the gaps and the chips that may not shrink, and
    // shares the rest among the others. The chips are then placed in their original order, since
    // the sorting is done on a list of indexes.
    std::vector<ChipRect> inOneRow(int width) const {
        std::vector<ChipRect> rects;
        const std::size_t n = chips_.size();
        std::vector<int> widths(n);
        // n is unsigned, so n - 1 for an empty list would wrap around to a huge number.
        int fixed = kChipSpacing * int(n ? n - 1 : 0);
        std::vector<std::size_t> give;
        for (std::size_t i = 0; i < n; ++i) {
            widths[i] = naturalWidth(i);
            if (shrinkable(i)) {
                give.push_back(i);
            } else {
                fixed += widths[i];
            }
        }
        int wanted = 0;
        for (auto i : give) wanted += widths[i];
        int room = std::max(0, width - fixed);
        if (wanted > room && !give.empty()) {
            // The widest give way first, down to a common width; none below its minimum.
            std::vector<std::size_t> order = give;
            // Narrowest first, so that what a small chip leaves unused raises the share of the
            // wider ones. Texts of 30, 50 and 100 in a room of 120: the first share is 40 and 30
            // is kept, 90 is left, and the other two get 45 each.
            std::sort(order.begin(), order.end(), [&](auto a, auto b) { return widths[a] < widths[b]; });
            int left = room;
            for (std::size_t k = 0; k < order.size(); ++k) {
                const int share = left / int(order.size() - k);
                const std::size_t i = order[k];
                // A chip held at its minimum can take more than its share, and left may even drop
                // below zero; the chips after it then end at their minimums as well.
                widths[i] = std::max(minimumWidth(i), std::min(widths[i], share));
                left -= widths[i];
            }
        }
        int x = 0;
        for (std::size_t i = 0; i < n; ++i) {
            rects.push_back({x, 0, widths[i], chipHeight_});
            x += widths[i] + kChipSpacing;
        }
        return rects;
    }

    // Fills rows from left to right. At width 100, chips of 60 and 50 do not fit together, since
    // 64 + 50 = 114, so the second starts a row at y = 18 + 2 = 20 when chips are 18 high.
    std::vector<ChipRect> wrapped(int width) const {
        std::vector<ChipRect> rects;
        int x = 0;
        int y = 0;
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            // A chip wider than the field is cut to the field's width, but never below its
            // minimum, so in a very narrow field it can stick out.
            const int w = std::max(minimumWidth(i), std::min(naturalWidth(i), std::max(width, 1)));
            if (x > 0 && x + w > width) {
                x = 0;
                y += chipHeight_ + kChipRowSpacing;
            }
            rects.push_back({x, y, w, chipHeight_});
            x += w + kChipSpacing;
        }
        return rects;
    }

    std::vector<FileTagChips::Chip> chips_;
    bool oneRow_;
    bool lastIsOverflow_;
    Argb fill_ = kTransparent;
    Argb border_ = kTransparent;
    double borderWidth_ = 0;
    double radius_ = 8;
    Argb ink_ = 0xFF000000u;
    TextStyle textStyle_;
    mutable std::vector<Glib::RefPtr<Pango::Layout>> layouts_;
    mutable std::vector<int> textWidths_;
    mutable int ellipsisWidth_ = 0;
    mutable int maxTextWidth_ = 0;
    mutable int chipHeight_ = 0;
    mutable std::vector<ChipRect> rects_;
    // Declared last and so destroyed first, while the fields its callback uses still exist.
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace

Gtk::Widget* makeFileTagChipField(std::vector<FileTagChips::Chip> chips, bool oneRow, bool lastIsOverflow) {
    // A managed widget is owned by the container it is added to, so the caller must add it to one
    // and not delete it.
    return Gtk::manage(new FileTagChipFieldWidget(std::move(chips), oneRow, lastIsOverflow));
}

// Reuses an existing field in place. False means it was left as it was, being another kind of
// widget, arranged the other way, or offered an empty list, and the caller has to deal with that.
// The chips are taken by value, so a list moved in is gone even then.
bool setFileTagChipFieldChips(Gtk::Widget& field, std::vector<FileTagChips::Chip> chips, bool oneRow,
                              bool lastIsOverflow) {
    auto* drawn = dynamic_cast<FileTagChipFieldWidget*>(&field);
    if (!drawn || drawn->oneRow() != oneRow || chips.empty()) return false;
    drawn->setChips(std::move(chips), lastIsOverflow);
    return true;
}

// A widget of another kind gives an empty list, the same answer as a field that has not been
// allocated yet.
std::vector<FileTagChipPlace> fileTagChipPlaces(const Gtk::Widget& field) {
    const auto* drawn = dynamic_cast<const FileTagChipFieldWidget*>(&field);
    return drawn ? drawn->places() : std::vector<FileTagChipPlace>{};
}

std::optional<std::string> fileTagChipTooltipAt(const Gtk::Widget& field, int x, int y) {
    const auto* drawn = dynamic_cast<const FileTagChipFieldWidget*>(&field);
    if (!drawn) return std::nullopt;
    // chipAt() places the chips first if needed, so the index it returns is valid in the list from
    // places(). A chip with an empty tooltip returns an empty string, which differs from the
    // no-chip answer.
    const int at = drawn->chipAt(x, y);
    if (at < 0) return std::nullopt;
    return drawn->places()[std::size_t(at)].chip.tooltip;
}

}  // namespace vondi
