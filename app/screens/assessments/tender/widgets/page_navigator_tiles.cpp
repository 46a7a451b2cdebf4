/*
 * Builds and paints what a navigation rail shows for a file: a grid of page tiles, a list of sheet
 * tiles, or a card describing the file. While drawing, a page tile's canvas looks for its render
 * in the navigator's cache and then asks for one that fits its size; a finished render goes into
 * the cache and the tile is redrawn, finding it there. The cache and the record of running renders
 * belong to one document and are dropped when another takes its place. Clicks on both kinds of
 * tile end in handlePageSelection, and refreshSelection re-marks the existing tiles. Pages and
 * sheets count from 0 in code and from 1 in widget names and badges.
 */
#include "app/screens/assessments/tender/widgets/page_navigator_tiles.h"

#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "engine/ui/pdf/document_ref.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <cairo.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <pangomm/layout.h>

namespace quillory {

namespace {

// Thumbnails never render sharper than this, whatever the tile asks.
constexpr double kMaxThumbnailDpi = 300;

// Unpacks a colour with alpha in the top byte into the 0 to 1 channels cairo takes: 0x80FF0000
// becomes red 1, green 0, blue 0 and alpha 128/255, about 0.5.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb color) {
    cr->set_source_rgba(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        ((color >> 24) & 0xFF) / 255.0);
}

// Leaves a closed path on the context for the caller to fill or stroke. The four arcs run
// clockwise from the top right corner, and cairo joins them with the straight edges.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    // Corners larger than half the shorter side would overlap: a box of 40 by 12 asked for a
    // radius of 8 gets 6, which makes its ends half circles.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path the first arc would be joined by a line to whatever point the context
    // was left at.
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

// A one-line badge with its bottom edge at bottom, from left (or ending at right when left is negative).
void drawBadge(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double left,
               double right, double bottom, double maxWidth, vondi::Argb fill, vondi::Argb ink) {
    auto layout = widget.create_pango_layout(text);
    // Starts from the widget's own font, so the family follows the theme while size and weight are
    // the badge's.
    Pango::FontDescription font = widget.get_pango_context()->get_font_description();
    font.set_size(8 * PANGO_SCALE);
    font.set_weight(Pango::WEIGHT_SEMIBOLD);
    layout->set_font_description(font);
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    // Five pixels on each side are padding, so a maxWidth of 55 leaves 45 for text. The floor of 1
    // matters because Pango reads a negative width as no limit and would stop ellipsizing.
    layout->set_width(static_cast<int>(std::max(1.0, maxWidth - 10) * PANGO_SCALE));
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    // The badge hugs the measured text, so a short text gives a badge narrower than maxWidth.
    const double w = tw + 10, h = th + 2;
    const double x = left >= 0 ? left : right - w;
    roundedRect(cr, x, bottom - h, w, h, 4);
    setSource(cr, fill);
    cr->fill();
    setSource(cr, ink);
    cr->move_to(x + 5, bottom - h + 1);
    layout->show_in_cairo_context(cr);
}

}  // namespace

// Paints the card, render, border and badges of one tile and takes its clicks. It reads selection,
// page and badge name through tile_ at each draw instead of copying them, so a change in the tile
// needs no more than a queued redraw.
class PageNavigator::Tile::Canvas : public Gtk::DrawingArea {
public:
    Canvas(Tile& tile, bool compact, bool pictureBelow) : tile_(tile), compact_(compact), pictureBelow_(pictureBelow) {
        set_name("page_thumbnail_canvas");
        // A drawing area gets no button events unless it asks for them.
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        signal_button_release_event().connect([this](GdkEventButton* event) {
            // Returning false lets other buttons travel on to the widgets around the tile.
            if (event->button != 1) return false;
            tile_.rail_.handlePageSelection(tile_.page_);
            return true;
        });
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double width = get_allocated_width();
        const double height = get_allocated_height();
        if (width <= 0 || height <= 0) return true;
        const auto& theme = vondi::appThemeOf(*this);
        const auto& scheme = theme.colorScheme;
        const auto decorations = vondi::dec(*this);
        const vondi::BoxDecoration card = tile_.selected_ ? decorations->cardSelected() : decorations->card();
        // One corner's radius stands for all four, with 8 when the decoration has none.
        const double radius = card.borderRadius ? card.borderRadius->topLeft : 8;
        // A stored thumbnail lies under this canvas and a filled card would hide it, so
        // background, render and placeholder are all skipped, and no render is requested for such
        // a tile.
        if (!pictureBelow_) {
            roundedRect(cr, 0.5, 0.5, width - 1, height - 1, radius);
            setSource(cr, card.color.value_or(scheme.surface));
            cr->fill();
            const int page = tile_.page_;
            if (const auto* image = tile_.rail_.thumbnailFor(page)) {
                drawRender(cr, *image, width, height);
            } else {
                drawPlaceholder(cr, scheme.outlineVariant, width, height);
            }
            // Asked on each draw, even when an image was just shown, so that a tile that has grown
            // gets a sharper one. requestThumbnail drops the request when a kept or running render
            // is good enough.
            askForRender(width, height);
        }
        if (card.border && card.border->width > 0) {
            // Cairo centres a stroke on its path. Moving the path in by half the line width keeps
            // the whole border inside the widget, where it would otherwise be cut in half.
            roundedRect(cr, card.border->width / 2, card.border->width / 2, width - card.border->width,
                        height - card.border->width, radius);
            setSource(cr, card.border->color);
            cr->set_line_width(card.border->width);
            cr->stroke();
        }
        const std::string number = std::to_string(tile_.page_ + 1);
        // The left value of -1 makes the badge end 4 pixels from the right edge and grow leftwards
        // with longer numbers.
        drawBadge(*this, cr, number, -1, width - 4, height - 4, width / 2,
                  tile_.selected_ ? scheme.primary : scheme.surfaceContainerHighest,
                  tile_.selected_ ? scheme.onPrimary : scheme.onSurfaceVariant);
        if (tile_.badgeName_) {
            // The name starts 4 pixels in and may take width - 40, so at least 36 pixels stay free
            // to its right for the page number.
            drawBadge(*this, cr, *tile_.badgeName_, 4, 0, height - 4, width - 40, scheme.surfaceContainerHighest,
                      scheme.onSurface);
        }
        return true;
    }

private:
    void drawRender(const Cairo::RefPtr<Cairo::Context>& cr, const engine::ui::pdf::RenderedImage& image,
                    double width, double height) {
        // The smaller ratio shows the whole page without distortion. An image of 200 by 100 in a
        // canvas of 110 by 146 gets 0.55, is shown at 110 by 55, and sits 45.5 pixels from the
        // top.
        const double fit = std::min(width / image.width, height / image.height);
        const double shownW = image.width * fit;
        const double shownH = image.height * fit;
        // The border and badges are drawn after this on the same context, so the shift and scale
        // must be undone.
        cr->save();
        cr->translate((width - shownW) / 2, (height - shownH) / 2);
        cr->scale(fit, fit);
        cairo_set_source_surface(cr->cobj(), image.surface.get(), 0, 0);
        // The filter belongs to the current source pattern, so it has to be set after the source
        // surface.
        cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
        cr->paint();
        cr->restore();
    }
    void drawPlaceholder(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb bar, double width, double height) {
        setSource(cr, bar);
        const int bars = compact_ ? 2 : 4;
        const double inset = width * 0.18;
        for (int i = 0; i < bars; ++i) {
            const double y = height * 0.3 + i * height * 0.1;
            // The last bar is shorter, like the end of a paragraph: in a width of 100 the bars are
            // 64 long and the last one 38.4.
            const double length = (width - 2 * inset) * (i == bars - 1 ? 0.6 : 1.0);
            cr->rectangle(inset, y, length, 2);
        }
        cr->fill();
    }
    void askForRender(double width, double height) {
        PageNavigator& rail = tile_.rail_;
        const auto& shared = rail.document_;
        // requestThumbnail dereferences document_ without a check of its own, so these tests are
        // its precondition.
        if (!rail.hasRenderablePages() || !rail.loaded_ || !shared || !shared->document()) return;
        const auto& document = shared->document();
        const int page = tile_.page_;
        // Tiles are counted by the navigator's pageCount_, not by the opened document, so an index
        // past the document's end is turned away here.
        if (page >= document->pageCount()) return;
        const engine::ui::pdf::PageSize size = document->pageSize(page);
        if (size.width <= 0 || size.height <= 0) return;
        const double device = std::max(1, get_scale_factor());
        // Scale 1 is 72 dots per inch, and the result is in device pixels. A tile of 110 by 146 at
        // scale factor 2 and a page of 595 by 842 give 220/595 = 0.370 and 292/842 = 0.347, so
        // 0.347 is used; the cap is 300/72, about 4.17.
        const double scale = std::min({width * device / size.width, height * device / size.height, kMaxThumbnailDpi / 72});
        rail.requestThumbnail(page, scale);
    }

    Tile& tile_;
    bool compact_;
    bool pictureBelow_;
};

PageNavigator::Tile::Tile(PageNavigator& rail, int page, bool compact) : rail_(rail), page_(page) {
    set_name("page_tile_" + std::to_string(page + 1));
    // The navigator must already hold a file when a tile is built, as the pointer is not checked.
    const auto& file = *rail.inputs_.file;
    const bool stored = page == 0 && file.thumbnail;
    if (stored) {
        vondi::CachedS3ImageParams params;
        params.s3Object = file.thumbnail;
        params.assessmentFileId = file.id;
        params.fit = vondi::ImageFit::cover;
        auto* picture = Gtk::make_managed<vondi::CachedS3Image>(std::move(params));
        picture->set_name("page_tile_stored_thumbnail");
        add(*picture);
    }
    canvas_ = Gtk::make_managed<Canvas>(*this, compact, stored);
    // An overlay has one main child. The stored picture takes that place when there is one, and
    // the canvas goes on top so that border and badges cover the picture and clicks still reach
    // the canvas.
    if (stored) {
        add_overlay(*canvas_);
    } else {
        add(*canvas_);
    }
    const auto name = thumbnailNameFor(rail.inputs_.sheetNames, page);
    // The tooltip gives the name in every layout; a compact tile has no name badge.
    if (name) set_tooltip_text(*name);
    if (name && !compact) badgeName_ = name;
}

// Makes GTK settle the width first and then ask for the matching height, which is what keeps the
// tile's shape.
Gtk::SizeRequestMode PageNavigator::Tile::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
void PageNavigator::Tile::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 36;
    natural = 110;
}
// Three wide by four high, whatever width the grid gives.
void PageNavigator::Tile::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    // Whole-number division drops the fraction: a width of 110 gives 146, the same as the natural
    // height reported below.
    minimum = natural = width * 4 / 3;
}
void PageNavigator::Tile::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = 48;
    natural = 146;
}
void PageNavigator::Tile::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    minimum = 36;
    natural = height * 3 / 4;
}

void PageNavigator::Tile::setSelected(bool selected) {
    if (selected) {
        // The false argument adds the flag without clearing the widget's other state flags. The
        // flag is set on every call, while the redraw further down waits for a real change.
        set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
    } else {
        unset_state_flags(Gtk::STATE_FLAG_SELECTED);
    }
    if (selected == selected_) return;
    selected_ = selected;
    canvas_->queue_draw();
}

void PageNavigator::Tile::renderArrived() { canvas_->queue_draw(); }

const engine::ui::pdf::RenderedImage* PageNavigator::thumbnailFor(int page) const {
    // A cache made from another document, or from one that is gone, counts as empty, so a page
    // never shows a picture from the previous file. The returned pointer lasts until the entry is
    // replaced or the cache cleared.
    if (!document_ || thumbnailsOf_.lock() != document_->document()) return nullptr;
    auto found = thumbnailCache_.find(page);
    return found == thumbnailCache_.end() ? nullptr : &found->second;
}

// Called from a draw, so it does no rendering itself: it records the request and leaves the work
// to a coroutine. document_ must be set.
void PageNavigator::requestThumbnail(int page, double scale) {
    std::shared_ptr<engine::ui::pdf::Document> document = document_->document();
    if (thumbnailsOf_.lock() != document) {
        // Renders and renders under way belong to the document they were made from.
        thumbnailCache_.clear();
        renderingAt_.clear();
        thumbnailsOf_ = document;
    }
    // The ten percent of slack spares a new render for small size changes: one kept at 0.36 serves
    // requests up to 0.40.
    if (const auto* kept = thumbnailFor(page); kept && kept->scale >= scale * 0.9) return;
    if (auto running = renderingAt_.find(page); running != renderingAt_.end() && running->second >= scale * 0.9) return;
    // The scale also identifies the run, which the coroutine relies on when it clears the entry.
    renderingAt_[page] = scale;
    ++thumbnailRenders_;
    // The lambda captures nothing and takes its data as parameters, because parameters are kept in
    // the coroutine's frame while captures would vanish with the temporary lambda at the first
    // suspension. The shared pointer keeps the document alive during the render.
    spawn([](PageNavigator* self, std::shared_ptr<engine::ui::pdf::Document> document, int page,
             double scale) -> engine::Future<void> {
        std::optional<engine::ui::pdf::RenderedImage> image;
        try {
            image = co_await document->render({.page = page,
                                               .scale = scale,
                                               .priority = engine::ui::pdf::RenderPriority::thumbnail});
        } catch (const engine::AbortedError&) {
            // An abort must end the coroutine. Any other failure leaves image empty and carries
            // on, so that the running entry is still cleared.
            throw;
        } catch (...) {
        }
        // The navigator may have moved to another document during the wait. The result is then
        // dropped and renderingAt_ left alone, since its entries may already belong to the new
        // document.
        if (!self->document_ || self->document_->document() != document) co_return;
        // An older run must not erase the entry of a newer one: if 0.3 finishes after 0.6 was
        // requested, the stored 0.6 differs and stays.
        if (auto running = self->renderingAt_.find(page); running != self->renderingAt_.end() && running->second == scale) {
            self->renderingAt_.erase(running);
        }
        if (!image || !image->surface) co_return;
        self->thumbnailCache_[page] = std::move(*image);
        ++self->thumbnailsRendered_;
        // tiles_ is indexed by page, and the bound covers a rail that holds no tile for this page.
        if (page < static_cast<int>(self->tiles_.size())) self->tiles_[page]->renderArrived();
    }(this, std::move(document), page, scale));
}

// Appends tiles in page order, and requestThumbnail later uses the page as an index, so tiles_ has
// to be empty when this is called.
Gtk::Widget* PageNavigator::buildPageGrid() {
    const bool compact = layout_ != RailLayout::normal;
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("page_grid");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* grid = Gtk::make_managed<Gtk::FlowBox>();
    grid->set_name("page_grid_tiles");
    grid->set_selection_mode(Gtk::SELECTION_NONE);
    grid->set_homogeneous(true);
    const int columns = compact ? 1 : 2;
    // Equal minimum and maximum fix the column count, so the tiles' width, and through it their
    // height, follows the rail.
    grid->set_min_children_per_line(columns);
    grid->set_max_children_per_line(columns);
    grid->set_row_spacing(8);
    grid->set_column_spacing(8);
    grid->set_valign(Gtk::ALIGN_START);
    grid->set_border_width(compact ? 4 : 8);
    const int selected = effectiveSelectedPage();
    for (int page = 0; page < pageCount_; ++page) {
        auto* tile = Gtk::make_managed<Tile>(*this, page, compact);
        tile->setSelected(page == selected);
        tiles_.push_back(tile);
        grid->add(*tile);
    }
    scroller->add(*grid);
    return scroller;
}

Gtk::Widget* PageNavigator::buildSheetList() {
    const bool collapsed = layout_ == RailLayout::collapsed;
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("sheet_list");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    list->set_border_width(collapsed ? 2 : 6);
    const int selectedPage = effectiveSelectedPage();
    for (int sheet = 0; sheet < inputs_.totalPages; ++sheet) {
        auto* tile = Gtk::make_managed<Gtk::EventBox>();
        tile->set_name("sheet_tile_" + std::to_string(sheet + 1));
        tile->set_visible_window(false);
        // Puts the event window over the icon and label, so a click anywhere on the row reaches
        // the tile.
        tile->set_above_child(true);
        dressSheetTile(*tile, sheet, sheet == selectedPage);
        tile->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        tile->signal_button_release_event().connect([this, sheet](GdkEventButton* event) {
            if (event->button != 1) return false;
            handlePageSelection(sheet);
            return true;
        });
        sheetTiles_.emplace_back(sheet, tile);
        list->pack_start(*tile, false, false);
    }
    scroller->add(*list);
    return scroller;
}

// Rebuilds the tile's content for one selection state. It serves both the first build, when there
// is no child yet, and later changes from refreshSelection.
void PageNavigator::dressSheetTile(Gtk::EventBox& tile, int sheet, bool selected) {
    const auto& theme = vondi::appThemeOf(*this);
    auto decorations = vondi::dec(*this);
    const bool collapsed = layout_ == RailLayout::collapsed;
    const std::string label = sheetLabelFor(inputs_.sheetNames, sheet);
    if (Gtk::Widget* old = tile.get_child()) {
        // An event box holds a single child, so the old one has to be out before the new frame
        // goes in.
        tile.remove();
        delete old;
    }
    auto* frame = Gtk::make_managed<vondi::CardSurface>();
    frame->setDecoration(selected ? decorations->cardSelected() : decorations->card(), vondi::EdgeInsets{});
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_border_width(6);
    auto* icon = viewers::glyph(rail_glyphs::kSheet, 16, selected ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant);
    // In the collapsed layout the icon stands alone, and its tooltip is where the sheet's name can
    // be read.
    icon->set_tooltip_text(label);
    row->pack_start(*icon, false, false);
    if (!collapsed) {
        auto* text = viewers::styledLabel(label, theme.textTheme.bodySmall, selected ? std::optional<int>(600) : std::nullopt,
                                          selected ? theme.colorScheme.onPrimaryContainer : theme.colorScheme.onSurface);
        text->set_name("sheet_tile_label");
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        text->set_xalign(0);
        row->pack_start(*text, true, true);
    }
    frame->pack_start(*row, true, true);
    tile.add(*frame);
    // The tile may already be on screen when it is dressed again, and new widgets start hidden.
    frame->show_all();
    // refreshSelection reads this flag to learn how the tile is currently dressed, so it must
    // match the look built above.
    if (selected) {
        tile.set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
    } else {
        tile.unset_state_flags(Gtk::STATE_FLAG_SELECTED);
    }
}

Gtk::Widget* PageNavigator::buildFileInfo() {
    const auto& theme = vondi::appThemeOf(*this);
    const RailFileKind kind = railFileKind(type_);
    const std::string name = inputs_.file->name ? *inputs_.file->name : std::string("Unnamed file");
    const char32_t glyph = vondi::supportedFileTypeGlyph(type_);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->set_name("file_card");
    card->set_border_width(8);
    card->set_valign(Gtk::ALIGN_START);
    // The collapsed rail has room for an icon alone, so kind and file name move into its tooltip.
    if (layout_ == RailLayout::collapsed) {
        auto* icon = viewers::glyph(glyph, 20, kind.tint);
        icon->set_name("file_card_icon");
        icon->set_tooltip_text(std::string(kind.label) + ": " + name);
        icon->set_halign(Gtk::ALIGN_CENTER);
        card->pack_start(*icon, false, false);
        return card;
    }
    auto* square = Gtk::make_managed<vondi::CardSurface>();
    square->set_name("file_card_icon");
    square->set_size_request(64, 64);
    square->set_halign(Gtk::ALIGN_CENTER);
    square->setDecoration(vondi::dec(*this)->tintedSurface(kind.tint), vondi::EdgeInsets{});
    auto* icon = viewers::glyph(glyph, 30, kind.tint);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    square->pack_start(*icon, true, true);
    card->pack_start(*square, false, false);
    auto* label = viewers::styledLabel(kind.label, theme.textTheme.titleSmall, 600, theme.colorScheme.onSurface);
    label->set_name("file_card_label");
    card->pack_start(*label, false, false);
    auto* fileName = viewers::styledLabel(name, theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurfaceVariant);
    fileName->set_name("file_card_name");
    fileName->set_justify(Gtk::JUSTIFY_CENTER);
    fileName->set_line_wrap(true);
    // Breaks inside a word when needed, since file names often have no spaces; what exceeds two
    // lines is cut with an ellipsis.
    fileName->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    fileName->set_lines(2);
    fileName->set_ellipsize(Pango::ELLIPSIZE_END);
    fileName->set_max_width_chars(18);
    card->pack_start(*fileName, false, false);
    return card;
}

void PageNavigator::refreshSelection() {
    const int selected = effectiveSelectedPage();
    // Page tiles present means the grid is showing. Otherwise the sheet tiles are walked, and with
    // neither kind nothing happens.
    if (!tiles_.empty()) {
        for (Tile* tile : tiles_) tile->setSelected(tile->page() == selected);
        return;
    }
    // In place, so the list keeps its scroll position and the tapped tile stays.
    for (auto& [sheet, tile] : sheetTiles_) {
        const bool selectedNow = sheet == selected;
        // Tiles whose state already fits are left alone, so moving from sheet 2 to sheet 5
        // rebuilds two rows however long the list is.
        if (static_cast<bool>(tile->get_state_flags() & Gtk::STATE_FLAG_SELECTED) != selectedNow) {
            dressSheetTile(*tile, sheet, selectedNow);
        }
    }
}

}  // namespace quillory
