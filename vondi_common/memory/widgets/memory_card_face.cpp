/*
 * Draws a memory card's texts as six Pango layouts in a single widget and places up to two child
 * widgets among them. Height requests, allocation and drawing go through geometry(), which wraps
 * the layouts for a width and works out the positions, so what is measured and what is painted
 * come from the same sums. The layouts are built on first use and dropped when the font changes or
 * the widget is destroyed. Two free functions at the end create the widget and read its texts back
 * from a plain Gtk::Widget.
 */
#include "vondi_common/memory/widgets/memory_widget_parts.h"
#include "vondi_common/theme/appearance/gradient_paint.h"

#include "vondi_common/memory/widgets/memory_view_layout.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/container.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vondi::memory_widgets {

namespace {

// Pixels between stacked blocks, and also between the chip and tags that sit beside it.
constexpr int kSpacing = 6;
constexpr int kRunGap = 4;
constexpr int kChipPadX = 8;
constexpr int kChipPadY = 2;
constexpr int kActionGap = 8;

void setSource(cairo_t* cr, Argb color) { setSourceArgb(cr, color); }

int pixelHeight(PangoLayout* layout) {
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    return height;
}

// At most `lines` lines in all, the last ellipsised: a negative layout height
// limits each paragraph, so text with line breaks would show more.
void capLines(PangoLayout* layout, int lines) {
    // A negative height counts lines instead of Pango units. Setting it first also clears the
    // limit left by an earlier width, so the line count below is not taken from a layout that was
    // already cut.
    pango_layout_set_height(layout, -lines);
    if (pango_layout_get_line_count(layout) <= lines) return;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    // The iterator starts on the first line, so lines - 1 steps reach the last one allowed. With a
    // limit of 4 and three paragraphs of three lines each, it stops on the first line of the
    // second paragraph, and the bottom of that line becomes the height in Pango units.
    for (int i = 1; i < lines; ++i) pango_layout_iter_next_line(it);
    int top = 0, bottom = 0;
    pango_layout_iter_get_line_yrange(it, &top, &bottom);
    pango_layout_iter_free(it);
    pango_layout_set_height(layout, bottom);
}

// A memory card's texts drawn in one widget, with the host's tag component after the origin chip (on a run
// of its own when it does not fit beside it) and the footer's action right of "Updated …".
class CardFace : public Gtk::Container {
public:
    // Either child may be null. set_parent() makes this widget hold a reference to each one until
    // on_remove() unparents it.
    CardFace(MemoryCardTexts texts, Gtk::Widget* tags, Gtk::Widget* action)
        : texts_(std::move(texts)), tags_(tags), action_(action) {
        // With no window of its own the widget shares its parent's, so children are allocated in
        // that window's coordinates.
        set_has_window(false);
        set_redraw_on_allocate(false);
        if (tags_) tags_->set_parent(*this);
        if (action_) action_->set_parent(*this);
    }
    ~CardFace() override { dropLayouts(); }

    const MemoryCardTexts& texts() const { return texts_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

    // The chip is the one text that is neither wrapped nor ellipsised, so it sets the minimum
    // together with the visible children's own minimums. A 60 px origin text gives 60 + 2 * 8 = 76
    // px; the natural width is 280 px unless the minimum is larger.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        ensureLayouts();
        int chipWidth = 0, chipHeight = 0;
        pango_layout_get_pixel_size(chip_, &chipWidth, &chipHeight);
        minimum = chipWidth + 2 * kChipPadX;
        if (tags_ && tags_->get_visible()) {
            int tagsMin = 0, tagsNat = 0;
            tags_->get_preferred_width(tagsMin, tagsNat);
            minimum = std::max(minimum, tagsMin);
        }
        if (action_ && action_->get_visible()) {
            int actionMin = 0, actionNat = 0;
            action_->get_preferred_width(actionMin, actionNat);
            minimum = std::max(minimum, actionMin);
        }
        natural = std::max(minimum, 280);
    }

    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = geometry(width).height;
    }

    // A height asked for without a width is answered for the natural width, because the wrapped
    // texts have no height until a width is chosen.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int minWidth = 0, natWidth = 0;
        get_preferred_width_vfunc(minWidth, natWidth);
        get_preferred_height_for_width_vfunc(natWidth, minimum, natural);
    }

    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        const Geometry& g = geometry(allocation.get_width());
        if (tags_ && tags_->get_visible()) {
            // The geometry is relative to the card, so the allocation's origin is added here;
            // on_draw() needs no such offset because GTK has already moved the context there.
            Gtk::Allocation box(allocation.get_x() + g.tagsX, allocation.get_y() + g.tagsY, g.tagsW, g.tagsH);
            tags_->size_allocate(box);
        }
        if (action_ && action_->get_visible()) {
            Gtk::Allocation box(allocation.get_x() + g.actionX, allocation.get_y() + g.actionY, g.actionW,
                                g.actionH);
            action_->size_allocate(box);
        }
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
        // Measuring may have wrapped the layouts for some other width since the allocation, so
        // they are brought back to the allocated width before painting.
        const Geometry& g = geometry(get_allocated_width());
        const ColorScheme& scheme = appThemeOf(*this).colorScheme;
        cairo_t* cr = context->cobj();
        cairo_save(cr);
        const Gdk::RGBA fg = get_style_context()->get_color(get_state_flags());
        cairo_set_source_rgba(cr, fg.get_red(), fg.get_green(), fg.get_blue(), fg.get_alpha());
        cairo_move_to(cr, 0, g.nameY);
        pango_cairo_show_layout(cr, name_);

        // The origin chip: a pill in the primary container colours.
        const double radius = g.chipH / 2.0;
        // Starts the pill without a current point; otherwise cairo would join the name's position
        // to the first arc with a line. The two half circles are then linked by straight edges.
        cairo_new_sub_path(cr);
        cairo_arc(cr, g.chipW - radius, g.chipY + radius, radius, -M_PI / 2, M_PI / 2);
        cairo_arc(cr, radius, g.chipY + radius, radius, M_PI / 2, 3 * M_PI / 2);
        cairo_close_path(cr);
        setSource(cr, scheme.primaryContainer);
        cairo_fill(cr);
        setSource(cr, scheme.onPrimaryContainer);
        cairo_move_to(cr, kChipPadX, g.chipY + kChipPadY);
        pango_cairo_show_layout(cr, chip_);

        setSource(cr, scheme.onSurfaceVariant);
        // A height of zero marks a text that geometry() left out, so its layout is not drawn and
        // its position is not used.
        if (g.asOfH) {
            cairo_move_to(cr, 0, g.asOfY);
            pango_cairo_show_layout(cr, asOf_);
        }
        if (g.descriptionH) {
            cairo_move_to(cr, 0, g.descriptionY);
            pango_cairo_show_layout(cr, description_);
        }
        cairo_move_to(cr, 0, g.contentY);
        pango_cairo_show_layout(cr, content_);
        setSource(cr, scheme.outline);
        cairo_move_to(cr, 0, g.updatedY);
        pango_cairo_show_layout(cr, updated_);
        // Restored before the children are drawn, so they do not inherit the colour set for the
        // texts.
        cairo_restore(cr);
        return Gtk::Container::on_draw(context);
    }

    // GTK reaches the children through this, including when the container is destroyed. Each
    // pointer is tested because on_remove() may have cleared it.
    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        if (tags_) callback(tags_->gobj(), data);
        if (action_) callback(action_->gobj(), data);
    }

    void on_add(Gtk::Widget*) override { g_warning("a memory card face takes its children at construction"); }

    void on_remove(Gtk::Widget* child) override {
        if (child != tags_ && child != action_) return;
        // Read before unparent(), which may release the last reference to the child. After that
        // the pointer is only compared, then cleared so that geometry() and forall_vfunc() skip
        // the child.
        const bool visible = child->get_visible();
        child->unparent();
        if (child == tags_) tags_ = nullptr;
        if (child == action_) action_ = nullptr;
        if (visible) queue_resize();
    }

    // Tells GTK that no further child can be added.
    GType child_type_vfunc() const override { return G_TYPE_NONE; }

    void on_style_updated() override {
        // The base handler goes first because it refreshes the Pango context whose font is read
        // next.
        Gtk::Container::on_style_updated();
        // A new font needs new layouts; the same one (a card moved to another row) keeps them.
        PangoFontDescription* font = pango_context_get_font_description(get_pango_context()->gobj());
        const std::string now = font ? std::to_string(pango_font_description_hash(font)) : "";
        if (now == font_) return;
        font_ = now;
        dropLayouts();
        queue_resize();
    }

private:
    // Positions and sizes in pixels, relative to the card's top left corner. A part that is not
    // shown keeps a size of zero.
    struct Geometry {
        int height = 0;
        int nameY = 0;
        int chipY = 0, chipW = 0, chipH = 0;
        int tagsX = 0, tagsY = 0, tagsW = 0, tagsH = 0;
        int asOfY = 0, asOfH = 0;
        int descriptionY = 0, descriptionH = 0;
        int contentY = 0;
        int updatedY = 0;
        int actionX = 0, actionY = 0, actionW = 0, actionH = 0;
    };

    // Returns a new reference owned by the caller; the members that receive it are released in
    // dropLayouts(). A null font leaves the layout on the widget's own font.
    PangoLayout* layout(const std::string& text, const PangoFontDescription* font) const {
        PangoLayout* layout = pango_layout_new(gtk_widget_get_pango_context(GTK_WIDGET(gobj())));
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        if (font) pango_layout_set_font_description(layout, font);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        return layout;
    }

    void ensureLayouts() const {
        // All six layouts are made and dropped together, so the name's stands for the whole set.
        if (name_) return;
        PangoContext* context = gtk_widget_get_pango_context(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
        const PangoFontDescription* base = pango_context_get_font_description(context);
        PangoFontDescription* bold = pango_font_description_copy(base);
        pango_font_description_set_weight(bold, PANGO_WEIGHT_BOLD);
        PangoFontDescription* smaller = pango_font_description_copy(base);
        const int baseSize = pango_font_description_get_size(base);
        // A font size is either absolute or in points, and the copy must be set in the same kind.
        // A 12 pt base gives a 10 pt chip, since 12 / 1.2 = 10.
        const bool absolute = pango_font_description_get_size_is_absolute(base);
        const int chipSize = static_cast<int>(baseSize / 1.2);
        if (absolute) pango_font_description_set_absolute_size(smaller, chipSize);
        else pango_font_description_set_size(smaller, chipSize);
        PangoFontDescription* small = pango_font_description_copy(base);
        // A theme without a size for this style leaves the copy at the base size.
        if (const auto size = appThemeOf(*this).textTheme.bodySmall.fontSize) {
            pango_font_description_set_absolute_size(small, *size * PANGO_SCALE);
        }

        name_ = layout(texts_.name, bold);
        pango_layout_set_single_paragraph_mode(name_, true);
        chip_ = layout(texts_.origin, smaller);
        // The chip is sized to fit its text, so the ellipsis that layout() sets by default is
        // turned off.
        pango_layout_set_ellipsize(chip_, PANGO_ELLIPSIZE_NONE);
        asOf_ = layout(texts_.asOf, nullptr);
        pango_layout_set_single_paragraph_mode(asOf_, true);
        description_ = layout(texts_.description, small);
        pango_layout_set_wrap(description_, PANGO_WRAP_WORD_CHAR);
        content_ = layout(texts_.content, small);
        pango_layout_set_wrap(content_, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_line_spacing(content_, 1.35f);
        updated_ = layout(texts_.updated, nullptr);
        pango_layout_set_single_paragraph_mode(updated_, true);
        pango_font_description_free(bold);
        pango_font_description_free(smaller);
        pango_font_description_free(small);
        // geometry() raises widths to at least 1, so -1 never matches and the next call wraps the
        // fresh layouts.
        width_ = -1;
    }

    void dropLayouts() {
        for (PangoLayout** layout : {&name_, &chip_, &asOf_, &description_, &content_, &updated_}) {
            if (*layout) g_object_unref(*layout);
            *layout = nullptr;
        }
        width_ = -1;
    }

    // Where everything goes at that width. The texts keep their layouts for the width last given;
    // the children's sizes are asked each time (GTK keeps them).
    const Geometry& geometry(int width) const {
        ensureLayouts();
        width = std::max(width, 1);
        // Wrapping and capping the two long texts is repeated only when the width differs from the
        // last one.
        const bool newWidth = width != width_;
        width_ = width;
        Geometry g;
        const int pango = width * PANGO_SCALE;
        int y = 0;

        pango_layout_set_width(name_, pango);
        g.nameY = y;
        y += pixelHeight(name_) + kSpacing;

        int chipTextW = 0, chipTextH = 0;
        pango_layout_get_pixel_size(chip_, &chipTextW, &chipTextH);
        g.chipW = chipTextW + 2 * kChipPadX;
        g.chipH = chipTextH + 2 * kChipPadY;
        g.chipY = y;
        int runBottom = y + g.chipH;
        if (tags_ && tags_->get_visible()) {
            int minW = 0, natW = 0;
            tags_->get_preferred_width(minW, natW);
            // The tags stay on the chip's line if their natural width fits. With an 80 px chip and
            // 200 px tags, 80 + 6 + 200 = 286 fits in 300, so they start at x = 86; in 280 they
            // move to the next run.
            const bool beside = g.chipW + kSpacing + natW <= width;
            // On their own run the tags shrink to the card's width but not below their minimum: a
            // natural 420 in a 300 px card becomes 300.
            g.tagsW = beside ? natW : std::max(minW, std::min(natW, width));
            int minH = 0, natH = 0;
            tags_->get_preferred_height_for_width(g.tagsW, minH, natH);
            g.tagsH = natH;
            if (beside) {
                g.tagsX = g.chipW + kSpacing;
                // One run: its height is the taller of the two, each centred in it.
                const int run = std::max(g.chipH, g.tagsH);
                // With a 20 px chip and 26 px tags the run is 26 high, so the chip moves down 3 px
                // and the tags stay at the top.
                g.chipY = y + (run - g.chipH) / 2;
                g.tagsY = y + (run - g.tagsH) / 2;
                runBottom = y + run;
            } else {
                g.tagsX = 0;
                g.tagsY = y + g.chipH + kRunGap;
                runBottom = g.tagsY + g.tagsH;
            }
        }
        y = runBottom + kSpacing;

        // The text is tested rather than the layout's height, because Pango gives an empty layout
        // the height of one line.
        if (!texts_.asOf.empty()) {
            pango_layout_set_width(asOf_, pango);
            g.asOfY = y;
            g.asOfH = pixelHeight(asOf_);
            y += g.asOfH + kSpacing;
        }
        if (!texts_.description.empty()) {
            if (newWidth) {
                pango_layout_set_width(description_, pango);
                capLines(description_, 2);
            }
            g.descriptionY = y;
            g.descriptionH = pixelHeight(description_);
            y += g.descriptionH + kSpacing;
        }
        if (newWidth) {
            pango_layout_set_width(content_, pango);
            capLines(content_, 4);
        }
        g.contentY = y;
        y += pixelHeight(content_) + kSpacing;

        int textWidth = width;
        int footer = 0;
        if (action_ && action_->get_visible()) {
            int minW = 0, natW = 0;
            action_->get_preferred_width(minW, natW);
            g.actionW = std::min(natW, width);
            int minH = 0, natH = 0;
            action_->get_preferred_height_for_width(g.actionW, minH, natH);
            g.actionH = natH;
            g.actionX = width - g.actionW;
            // The action takes its width first and the text ellipsises in what is left: 300 - 80 -
            // 8 = 212 px. The floor of 1 keeps the width valid when the action fills the card.
            textWidth = std::max(1, width - g.actionW - kActionGap);
            footer = g.actionH;
        }
        pango_layout_set_width(updated_, textWidth * PANGO_SCALE);
        const int updatedH = pixelHeight(updated_);
        // The footer is as high as the taller of the two and both are centred in it. A 32 px
        // action beside a 16 px text puts the text 8 px down. No spacing follows, so the footer's
        // bottom is the card's height.
        footer = std::max(footer, updatedH);
        g.updatedY = y + (footer - updatedH) / 2;
        g.actionY = y + (footer - g.actionH) / 2;
        g.height = y + footer;
        geometry_ = g;
        return geometry_;
    }

    MemoryCardTexts texts_;
    Gtk::Widget* tags_;
    Gtk::Widget* action_;
    std::string font_;
    mutable PangoLayout* name_ = nullptr;
    mutable PangoLayout* chip_ = nullptr;
    mutable PangoLayout* asOf_ = nullptr;
    mutable PangoLayout* description_ = nullptr;
    mutable PangoLayout* content_ = nullptr;
    mutable PangoLayout* updated_ = nullptr;
    mutable int width_ = -1;
    mutable Geometry geometry_;
};

}  // namespace

// The widget is managed, so the container it is added to takes over its lifetime.
Gtk::Widget* memoryCardFace(MemoryCardTexts texts, Gtk::Widget* tags, Gtk::Widget* action) {
    return Gtk::manage(new CardFace(std::move(texts), tags, action));
}

// Returns null for any other kind of widget. The texts belong to the face, so the pointer must not
// be kept beyond the widget's life.
const MemoryCardTexts* memoryCardFaceTexts(const Gtk::Widget& widget) {
    const auto* face = dynamic_cast<const CardFace*>(&widget);
    return face ? &face->texts() : nullptr;
}

}  // namespace vondi::memory_widgets
