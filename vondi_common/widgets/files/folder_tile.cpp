/*
 * Builds the widget tree for one folder from its parameters. build() picks a row or a card, and
 * both are put together from the shared tile helpers and wrapped in an AppCard that carries the
 * tap handler. Nothing is cached: a call gives a fresh tree that reflects the parameters as they
 * were passed in, so a change of selection or count needs a new tile.
 */
#include "vondi_common/widgets/files/folder_tile.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/files/file_icon_badge.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/file_tile_texts.h"
#include "vondi_common/widgets/files/tile_check.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <utility>

namespace vondi {

FolderTile::FolderTile(FolderTileParams params) : params_(std::move(params)) {}

Gtk::Widget* FolderTile::build() const {
    // Anything but the list mode gets the card, so a newly added view mode would too.
    return params_.viewMode == FilesViewMode::list ? buildRow() : buildCard();
}

Gtk::Widget* FolderTile::buildRow() const {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    // Count and date are worked out once, as the row shows them twice: joined under the name and
    // in columns of their own.
    const std::string count = folderCountText(params_.folder.itemCount);
    const std::string date = fileTileDateText(params_.folder.createdAt);

    // Holds the card and is told which labels belong to the narrow form and which to the wide one,
    // so one tree serves both widths.
    auto* tile = Gtk::manage(new TileWidthSwitch());
    tile->set_name("folder_tile_row");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->pack_start(*tileCheckbox(params_.selected, params_.onSelectedChanged), false, false);
    row->pack_start(*Gtk::manage(new FileIconBadge(kTileFolderGlyph, scheme.primary, 32)), false, false);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->set_valign(Gtk::ALIGN_CENTER);
    column->pack_start(*tileText(params_.folder.label, theme.textTheme.bodyMedium.withWeight(500), scheme.onSurface, 1,
                                 "folder_tile_label"),
                       false, false);
    // Stands in for the separate count and date columns when the tile is narrow.
    auto* countAndDate = tileSecondaryText(joinSizeAndDate(count, date), "folder_tile_count_date");
    column->pack_start(*countAndDate, false, false);
    tile->addNarrowOnly(*countAndDate);
    // The name column takes all spare width, which pushes the fixed columns after it to the row's
    // end.
    row->pack_start(*column, true, true);

    auto* kind = tileSecondaryText("Folder", "folder_tile_type");
    // Fixed widths of 140, 80 and 110 line the columns up from row to row, whatever the texts are.
    // The image rows use the same three.
    kind->set_size_request(140, -1);
    auto* countLabel = tileSecondaryText(count, "folder_tile_count");
    countLabel->set_size_request(80, -1);
    auto* dateLabel = tileSecondaryText(date, "folder_tile_date");
    dateLabel->set_size_request(110, -1);
    dateLabel->set_xalign(1);
    // Each label is both packed and registered: packing gives it its place, registering makes it
    // part of the wide form.
    for (auto* label : {kind, countLabel, dateLabel}) {
        row->pack_start(*label, false, false);
        tile->addWideOnly(*label);
    }
    // The slot is packed even without a delete handler, so its 36 stay reserved and the columns of
    // folders that cannot be deleted still line up with the rest.
    auto* slot = tileSlot(36, "folder_tile_delete_slot");
    if (params_.onDelete) {
        slot->pack_start(*tileGlyphButton(kTileDeleteGlyph, 16, scheme.error, "Delete folder", "folder_tile_delete",
                                          params_.onDelete),
                         true, true);
    }
    row->pack_start(*slot, false, false);

    // A folder is never the open entry: no selected look.
    auto* card = Gtk::manage(new AppCard(*row, {.padding = EdgeInsets::symmetric(12, 8), .onTap = params_.onTap}));
    tile->pack_start(*card, true, true);
    tile->show_all();
    return tile;
}

Gtk::Widget* FolderTile::buildCard() const {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    column->set_margin_start(8);
    column->set_margin_end(8);
    column->set_margin_top(6);
    column->set_margin_bottom(6);
    column->pack_start(*tileCheckbox(params_.selected, params_.onSelectedChanged), false, false);
    column->pack_start(*Gtk::manage(new FileIconBadge(kTileFolderGlyph, scheme.primary, 56)), false, false);
    // Up to two lines here against one in the row, as a card is narrower. Justify centres the
    // wrapped lines against each other; the xalign of 0.5 centres the text block in its label.
    auto* label = tileText(params_.folder.label, theme.textTheme.bodySmall.withWeight(500), scheme.onSurface, 2,
                           "folder_tile_label");
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_xalign(0.5);
    column->pack_start(*label, false, false);
    auto* chip = tileTypeChip("Folder", scheme.primary, "folder_type_chip");
    chip->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*chip, false, false);
    auto* count = tileText(folderCountText(params_.folder.itemCount), theme.textTheme.labelSmall,
                           withOpacity(scheme.onSurface, 0.5), 1, "folder_tile_count");
    count->set_xalign(0.5);
    column->pack_start(*count, false, false);
    // Unlike the row, the card reserves nothing: no handler, no button. pack_end puts it at the
    // bottom edge of the column.
    if (params_.onDelete) {
        auto* remove = tileGlyphButton(kTileDeleteGlyph, 14, scheme.error, "", "folder_tile_delete", params_.onDelete);
        remove->set_halign(Gtk::ALIGN_END);
        column->pack_end(*remove, false, false);
    }

    // The card is the outermost widget here and takes the name itself; in the row that name goes
    // on the width switch around it.
    auto* card = Gtk::manage(new AppCard(*column, {.onTap = params_.onTap}));
    card->set_name("folder_tile_card");
    card->show_all();
    return card;
}

}  // namespace vondi
