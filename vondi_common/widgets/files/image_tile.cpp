/*
 * Builds the widget tree for one image, as a list row or as a card with a preview. build() chooses
 * between them; both read the same parameters and add the download, delete and owner parts only
 * when there is something to show. The row shows a fixed glyph, while the card loads the picture
 * itself and uses the two local helper views for the time before it arrives and for failure. Each
 * call makes new widgets, so changed parameters need a new tile.
 */
#include "vondi_common/widgets/files/image_tile.h"

#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/files/file_icon_badge.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/file_tile_texts.h"
#include "vondi_common/widgets/files/tile_check.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <utility>

namespace vondi {

namespace {

// Used in two ways: handed to CachedS3Image as its placeholder maker, and called directly for an
// image without a stored object. It takes the colours from the theme at the time of the call and
// returns the view already shown.
Gtk::Widget* imagePlaceholder() {
    const ColorScheme& scheme = tileTheme().colorScheme;
    auto* view = tileGlyphSurface(kTileImageGlyph, 40, scheme.outline, scheme.surfaceContainerHighest,
                                  "image_grid_placeholder");
    view->show_all();
    return view;
}

// Handed over as a function, so the error view is made if CachedS3Image asks for it. It matches
// the placeholder in size and background and differs in glyph and colour.
Gtk::Widget* imageErrorView() {
    const ColorScheme& scheme = tileTheme().colorScheme;
    auto* view = tileGlyphSurface(kTileErrorGlyph, 40, scheme.error, scheme.surfaceContainerHighest,
                                  "image_grid_error");
    view->show_all();
    return view;
}

}  // namespace

ImageTile::ImageTile(ImageTileParams params) : params_(std::move(params)) {}

Gtk::Widget* ImageTile::build() const {
    // The list mode gets the row; the gallery and preview modes share the card.
    return params_.viewMode == FilesViewMode::list ? buildRow() : buildCard();
}

Gtk::Widget* ImageTile::buildRow() const {
    // Dereferenced without a check, so params_.image must be set before build() is called.
    // buildCard() relies on the same.
    const AssessmentImage& image = *params_.image;
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    // image.image is the stored object and may be absent; it is passed on as it is, here and to
    // the display name below, whereas the card tests it before loading a picture.
    const std::string size = fileTileSizeText(image.image);
    const std::string date = fileTileDateText(image.createdAt);
    // The tint comes from the file type table, so image tiles match whatever colour that table
    // gives images.
    const Argb purple = supportedFileTypeTint(SupportedFileType::image);

    auto* tile = Gtk::manage(new TileWidthSwitch());
    tile->set_name("image_tile_row");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->pack_start(*tileCheckbox(params_.selected, params_.onSelectedChanged), false, false);
    row->pack_start(*Gtk::manage(new FileIconBadge(kTileImageGlyph, purple, 32)), false, false);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->set_valign(Gtk::ALIGN_CENTER);
    column->pack_start(*tileText(fileTileDisplayName(image.name, image.image, "Unnamed image"),
                                 theme.textTheme.bodyMedium.withWeight(500), scheme.onSurface, 1, "image_tile_name"),
                       false, false);
    // The narrow form's single line for size and date; the wide form shows them as separate
    // columns instead.
    auto* sizeAndDate = tileSecondaryText(joinSizeAndDate(size, date), "image_tile_size_date");
    column->pack_start(*sizeAndDate, false, false);
    tile->addNarrowOnly(*sizeAndDate);
    column->pack_start(*tileUidLine(image.id, params_.onMessage), false, false);
    // tileOwnerChip() returns null when there is no chip to show, and nothing is packed then. A
    // missing label is passed on as empty text.
    if (auto* owner = tileOwnerChip(params_.ownerLabel.value_or(""), params_.ownerIsTask)) {
        column->pack_start(*owner, false, false);
    }
    row->pack_start(*column, true, true);

    // These columns share the folder row's widths of 140, 80 and 110, so folders and images line
    // up in one list. The size is aligned to the right, unlike the folder's count.
    auto* kind = tileSecondaryText("Image", "image_tile_type");
    kind->set_size_request(140, -1);
    auto* sizeLabel = tileSecondaryText(size, "image_tile_size");
    sizeLabel->set_size_request(80, -1);
    sizeLabel->set_xalign(1);
    auto* dateLabel = tileSecondaryText(date, "image_tile_date");
    dateLabel->set_size_request(110, -1);
    dateLabel->set_xalign(1);
    for (auto* label : {kind, sizeLabel, dateLabel}) {
        row->pack_start(*label, false, false);
        tile->addWideOnly(*label);
    }
    // Two separate slots keep the glyphs in fixed columns. An image with delete but no download
    // leaves the first 36 empty and its delete button stays under those of the other rows.
    auto* downloadSlot = tileSlot(36, "image_tile_download_slot");
    if (params_.onDownload) {
        downloadSlot->pack_start(*tileGlyphButton(kTileDownloadGlyph, 16, scheme.onSurfaceVariant, "Download",
                                                  "image_tile_download", params_.onDownload),
                                 true, true);
    }
    row->pack_start(*downloadSlot, false, false);
    auto* deleteSlot = tileSlot(36, "image_tile_delete_slot");
    if (params_.onDelete) {
        deleteSlot->pack_start(
            *tileGlyphButton(kTileDeleteGlyph, 16, scheme.error, "Delete", "image_tile_delete", params_.onDelete),
            true, true);
    }
    row->pack_start(*deleteSlot, false, false);

    // Two states with similar names: active gives the card its selected look, while
    // params_.selected is the tick in the checkbox. Either can be set without the other.
    auto* card = Gtk::manage(new AppCard(*row, {.padding = EdgeInsets::symmetric(12, 8),
                                                .onTap = params_.onTap,
                                                .selected = params_.active}));
    tile->pack_start(*card, true, true);
    // Everything is packed by now, so this one call covers the whole tree.
    tile->show_all();
    return tile;
}

Gtk::Widget* ImageTile::buildCard() const {
    const AssessmentImage& image = *params_.image;
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    const Argb purple = supportedFileTypeTint(SupportedFileType::image);

    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    // Layers widgets: the picture or placeholder is the base and the checkbox lies over it.
    auto* preview = Gtk::manage(new TileStack());
    preview->set_name("image_card_preview");
    // The preview takes all height the footer leaves and never asks for less than 96.
    preview->set_vexpand(true);
    preview->set_size_request(-1, 96);
    // Both branches must set a base. Without a stored object there is nothing to load, so the
    // placeholder stays for good rather than until a picture arrives.
    if (image.image) {
        auto* picture = Gtk::manage(new CachedS3Image({.s3Object = *image.image,
                                                       .fit = ImageFit::cover,
                                                       .placeholder = imagePlaceholder,
                                                       .errorView = imageErrorView}));
        // The stored object's id makes the name unique per picture: id "a1" gives "grid_img_a1".
        // It is the object's id, not that of the image record shown in the row.
        picture->set_name("grid_img_" + image.image->id);
        preview->setBase(*picture);
    } else {
        preview->setBase(*imagePlaceholder());
    }
    // Added after the base, with the card's own kind of checkbox rather than the one the row uses.
    preview->addOver(*tileCardCheckbox(params_.selected, params_.onSelectedChanged));
    content->pack_start(*preview, true, true);

    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    footer->set_margin_start(10);
    footer->set_margin_end(10);
    footer->set_margin_top(8);
    footer->set_margin_bottom(8);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 3));
    // One line and the same "Unnamed image" fallback as in the row; the size, date and id lines
    // are left out of the card.
    column->pack_start(*tileText(fileTileDisplayName(image.name, image.image, "Unnamed image"),
                                 theme.textTheme.bodySmall.withWeight(500), scheme.onSurface, 1, "image_tile_name"),
                       false, false);
    column->pack_start(*tileTypeChip("Image", purple, "image_type_chip"), false, false);
    if (auto* owner = tileOwnerChip(params_.ownerLabel.value_or(""), params_.ownerIsTask)) {
        column->pack_start(*owner, false, false);
    }
    footer->pack_start(*column, true, true);
    // No reserved slots here: a missing action takes no room, and the 12 between buttons applies
    // when both are present. The box is packed even when empty.
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    // Holds the buttons at the footer's bottom edge when name, chip and owner make the column
    // beside them taller.
    actions->set_valign(Gtk::ALIGN_END);
    if (params_.onDownload) {
        actions->pack_start(*tileGlyphButton(kTileDownloadGlyph, 14, scheme.onSurfaceVariant, "", "image_tile_download",
                                             params_.onDownload),
                            false, false);
    }
    if (params_.onDelete) {
        actions->pack_start(
            *tileGlyphButton(kTileDeleteGlyph, 14, scheme.error, "", "image_tile_delete", params_.onDelete), false,
            false);
    }
    footer->pack_start(*actions, false, false);
    // Not expanding, so the footer keeps its natural height and the preview above gets the rest.
    content->pack_start(*footer, false, false);

    // No width switch is involved in the grid, so the card itself is named and returned. It gets
    // no padding setting from here, unlike the row; the footer brings its own margins and the
    // preview has none.
    auto* card = Gtk::manage(new AppCard(*content, {.onTap = params_.onTap, .selected = params_.active}));
    card->set_name("image_tile_card");
    card->show_all();
    return card;
}

}  // namespace vondi
