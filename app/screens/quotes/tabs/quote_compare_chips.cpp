/*
 * Draws chips inside a single Gtk::DrawingArea, wrapping them to the width it is given. Three free
 * functions are the way in: one makes the field, one replaces its chips, one reads back where they
 * are. Inside, measure() lays out texts that have no layout yet, place() turns widths into
 * positions, and on_draw paints one cached image per chip. Positions depend on measured widths, so
 * the size and draw handlers call measure() first. New colours drop the images, while a style or
 * screen change drops the layouts too.
 */
#include "app/screens/quotes/tabs/quote_compare_chips.h"

#include "vondi_common/theme/appearance/gradient_paint.h"

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/tooltip.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <map>
#include <utility>

namespace quillory {

namespace {

// Logical pixels: the padding surrounds a chip's text, kSpacing parts chips in a row and
// kRowSpacing parts the rows.
constexpr int kPadX = 8;
constexpr int kPadY = 2;
constexpr int kSpacing = 8;
constexpr int kRowSpacing = 8;
constexpr double kRadius = 10;
constexpr int kFontPx = 11;

// Cairo takes channels from 0 to 1, so a channel of 128 becomes about 0.502.
void setArgb(cairo_t* cr, vondi::Argb color) {
    cairo_set_source_rgba(cr, vondi::redOf(color) / 255.0, vondi::greenOf(color) / 255.0,
                          vondi::blueOf(color) / 255.0, vondi::alphaOf(color) / 255.0);
}

class QuoteCompareChipField : public Gtk::DrawingArea {
public:
    explicit QuoteCompareChipField(const std::string& name) {
        // Drawn on the parent's window, as a label is.
        set_has_window(false);
        set_name(name);
        set_has_tooltip(true);
        signal_query_tooltip().connect([this](int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            const int at = chipAt(x, y);
            // Returning false shows no tooltip: the pointer is in a gap, or the chip has no
            // tooltip text.
            if (at < 0 || chips_[std::size_t(at)].chip.tooltip.empty()) return false;
            const Shown& shown = chips_[std::size_t(at)];
            tooltip->set_text(shown.chip.tooltip);
            // Leaving this rectangle makes GTK ask again, so moving on to the next chip changes
            // the text.
            tooltip->set_tip_area(Gdk::Rectangle(shown.x, shown.y, shown.width, height_));
            return true;
        });
    }

    void setChips(std::vector<QuoteCompareChip> chips, vondi::Argb ink, vondi::Argb fill) {
        // Runs before the chips are moved below, because their images have the old colours drawn
        // in. The layouts stay, as colour does not affect size.
        if (ink != ink_ || fill != fill_) {
            for (Shown& shown : chips_) shown.image.clear();
        }
        ink_ = ink;
        fill_ = fill;
        // Texts already measured are kept by key; only new or changed ones are laid out.
        std::map<std::string, Shown> old;
        for (Shown& shown : chips_) old.emplace(shown.chip.key, std::move(shown));
        std::vector<Shown> next;
        next.reserve(chips.size());
        // Stays true when the count matches and each chip is found with its text unchanged; a
        // redraw is then queued in place of a resize. Going from two chips to one fails the count,
        // and a new amount in a chip's text fails the match.
        bool same = chips.size() == chips_.size();
        for (std::size_t i = 0; i < chips.size(); ++i) {
            auto found = old.find(chips[i].key);
            if (found != old.end() && found->second.chip.text == chips[i].text) {
                Shown shown = std::move(found->second);
                // Erased so that a second chip with the same key cannot pick up the moved-from
                // entry; it is laid out as new.
                old.erase(found);
                shown.chip.tooltip = std::move(chips[i].tooltip);
                next.push_back(std::move(shown));
            } else {
                same = false;
                next.push_back(Shown{std::move(chips[i])});
            }
        }
        chips_ = std::move(next);
        if (!same) {
            queue_resize();
        } else {
            queue_draw();
        }
    }

    // A chip added since the last layout reads 0 for its position and width until the field is
    // measured and allocated again.
    std::vector<QuoteCompareChipPlace> places() const {
        std::vector<QuoteCompareChipPlace> out;
        for (const Shown& shown : chips_) out.push_back({shown.chip, shown.x, shown.y, shown.width, height_});
        return out;
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

    // The minimum is the widest chip, the natural width one row of them all: widths 60, 80 and 50
    // give 80 and 60 + 8 + 80 + 8 + 50 = 206.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        measure();
        minimum = natural = 0;
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            minimum = std::max(minimum, chips_[i].width);
            natural += chips_[i].width + (i ? kSpacing : 0);
        }
    }
    // With no width to go by, the answer is the height at the minimum width, where the chips wrap
    // the most.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int width = 0, ignored = 0;
        get_preferred_width_vfunc(width, ignored);
        get_preferred_height_for_width_vfunc(width, minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        measure();
        // false: a question about size must not move chips that are already placed.
        minimum = natural = place(width, false);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        Gtk::DrawingArea::on_size_allocate(allocation);
        measure();
        const int height = place(allocation.get_width(), true);
        // Centred in a taller allocation, as the bar's other parts are.
        const int shift = std::max(0, (allocation.get_height() - height) / 2);
        // place() counts y from 0, so the shift comes after it: rows 44 high in an allocation of
        // 60 move down by 8.
        for (Shown& shown : chips_) shown.y += shift;
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
        measure();
        cairo_t* cr = context->cobj();
        double left = 0, top = 0, right = 0, bottom = 0;
        cairo_clip_extents(cr, &left, &top, &right, &bottom);
        const int scale = get_scale_factor();
        for (Shown& shown : chips_) {
            // Chips outside the clip are skipped, so a partial redraw does not create their images
            // either.
            if (shown.x > right || shown.x + shown.width < left || shown.y > bottom || shown.y + height_ < top) continue;
            // Each chip is drawn once and painted from then on: a pick draws only its own.
            if (!shown.image) shown.image = drawnChip(shown, scale);
            cairo_set_source_surface(cr, shown.image->cobj(), shown.x, shown.y);
            cairo_paint(cr);
        }
        return true;
    }

    void on_style_updated() override {
        Gtk::DrawingArea::on_style_updated();
        forget();
    }

    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override {
        Gtk::DrawingArea::on_screen_changed(previous);
        forget();
    }

private:
    // A chip with its cached work: an empty layout means not yet measured, an empty image not yet
    // drawn. width holds once there is a layout.
    struct Shown {
        QuoteCompareChip chip;
        Glib::RefPtr<Pango::Layout> layout{};
        Cairo::RefPtr<Cairo::ImageSurface> image{};
        int width = 0;
        int x = 0, y = 0;
    };

    // The font may have changed: every text is measured and drawn again.
    void forget() {
        for (Shown& shown : chips_) {
            shown.layout.reset();
            shown.image.clear();
        }
        // measure() only raises the height, so without this reset a smaller font would keep the
        // old one.
        height_ = 0;
        queue_resize();
    }

    // Needs a measured chip. The image has scale times the pixels each way but is drawn in logical
    // units: at scale 2 a chip of 56 by 18 takes 112 by 36 pixels.
    Cairo::RefPtr<Cairo::ImageSurface> drawnChip(const Shown& shown, int scale) const {
        auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, shown.width * scale, height_ * scale);
        cairo_surface_set_device_scale(image->cobj(), scale, scale);
        cairo_t* cr = cairo_create(image->cobj());
        // The radius stops at half the height: a chip 18 high gets 9, not 10.
        vondi::roundedRectPath(cr, {0, 0, double(shown.width), double(height_)}, std::min(kRadius, height_ / 2.0));
        setArgb(cr, fill_);
        cairo_fill(cr);
        setArgb(cr, ink_);
        cairo_move_to(cr, kPadX, kPadY);
        pango_cairo_show_layout(cr, shown.layout->gobj());
        cairo_destroy(cr);
        image->flush();
        return image;
    }

    int chipAt(int x, int y) const {
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            const Shown& s = chips_[i];
            // The right and bottom edges are exclusive, and height_ serves every chip.
            if (x >= s.x && x < s.x + s.width && y >= s.y && y < s.y + height_) return int(i);
        }
        return -1;
    }

    // GTK's size queries are const, so the cache is filled through a const_cast. Chips that have a
    // layout are skipped, which makes repeated calls cheap.
    void measure() const {
        auto* self = const_cast<QuoteCompareChipField*>(this);
        PangoAttrList* attributes = nullptr;
        for (Shown& shown : self->chips_) {
            if (shown.layout) continue;
            // The attribute list is made for the first unmeasured text and shared by the rest.
            // Each layout takes its own reference, so the unref at the end leaves them intact.
            if (!attributes) {
                attributes = pango_attr_list_new();
                pango_attr_list_insert(attributes, pango_attr_size_new_absolute(kFontPx * PANGO_SCALE));
                pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_SEMIBOLD));
            }
            // Plain text: a contractor's name is never read as markup.
            shown.layout = self->create_pango_layout(shown.chip.text);
            pango_layout_set_attributes(shown.layout->gobj(), attributes);
            shown.layout->set_single_paragraph_mode(true);
            int w = 0, h = 0;
            shown.layout->get_pixel_size(w, h);
            shown.width = w + 2 * kPadX;
            self->height_ = std::max(height_, h + 2 * kPadY);
        }
        if (attributes) pango_attr_list_unref(attributes);
    }

    // Rows of chips at their own widths within width; the height they take.
    int place(int width, bool keep) const {
        auto* self = const_cast<QuoteCompareChipField*>(this);
        int x = 0, y = 0;
        for (Shown& shown : self->chips_) {
            // A chip moves to a new row unless it is the first in its row, so one wider than the
            // field still gets a place. With width 150, height 18 and chips of 60, 80 and 50, the
            // third would end at 206; it starts a row at y = 26, and the total is 44.
            if (x > 0 && x + shown.width > width) {
                x = 0;
                y += height_ + kRowSpacing;
            }
            if (keep) {
                shown.x = x;
                shown.y = y;
            }
            x += shown.width + kSpacing;
        }
        // height_ outlives the chips, so an empty field has to answer 0 explicitly.
        return chips_.empty() ? 0 : y + height_;
    }

    vondi::Argb ink_ = 0xFF000000u;
    vondi::Argb fill_ = 0;
    std::vector<Shown> chips_;
    int height_ = 0;
};

}  // namespace

Gtk::Widget* makeQuoteCompareChips(const std::string& name) { return Gtk::manage(new QuoteCompareChipField(name)); }

void setQuoteCompareChips(Gtk::Widget& field, std::vector<QuoteCompareChip> chips, vondi::Argb ink, vondi::Argb fill) {
    if (auto* drawn = dynamic_cast<QuoteCompareChipField*>(&field)) drawn->setChips(std::move(chips), ink, fill);
}

std::vector<QuoteCompareChipPlace> quoteCompareChipPlaces(const Gtk::Widget& field) {
    const auto* drawn = dynamic_cast<const QuoteCompareChipField*>(&field);
    return drawn ? drawn->places() : std::vector<QuoteCompareChipPlace>{};
}

}  // namespace quillory
