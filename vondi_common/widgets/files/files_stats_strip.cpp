#include "vondi_common/widgets/files/files_stats_strip.h"

#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/files_panel_rules.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <string>

namespace vondi {

namespace {

Gtk::Widget* statPill(char32_t icon, const std::string& value, const std::string& caption, const std::string& key) {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    auto* pill = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL, 0));
    pill->set_name("files_stat_" + key);
    pill->setLook(decorationLook(dec(theme)->chipNeutral()));
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    row->set_margin_start(10);
    row->set_margin_end(10);
    row->set_margin_top(6);
    row->set_margin_bottom(6);
    auto* glyph = docIcon(icon, 14, scheme.onSurfaceVariant);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*glyph, false, false);
    auto* number = tileText(value, theme.textTheme.labelMedium.withWeight(600), scheme.onSurface, 1,
                            "files_stat_value");
    number->set_ellipsize(Pango::ELLIPSIZE_NONE);
    number->set_margin_start(6);
    row->pack_start(*number, false, false);
    auto* label = tileText(caption, theme.textTheme.labelSmall, withOpacity(scheme.onSurface, 0.6), 1,
                           "files_stat_caption");
    label->set_margin_start(4);
    row->pack_start(*label, false, false);
    pill->pack_start(*row, false, false);
    pill->set_halign(Gtk::ALIGN_START);
    return pill;
}

}  // namespace

FilesStatsStrip::FilesStatsStrip(const FilesData& data) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("files_stats_strip");
    const FilesStats stats = filesStats(data);
    auto* flow = Gtk::manage(new Gtk::FlowBox());
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_column_spacing(8);
    flow->set_row_spacing(8);
    flow->set_homogeneous(false);
    flow->set_max_children_per_line(4);
    flow->set_margin_start(16);
    flow->set_margin_end(16);
    flow->set_margin_top(4);
    flow->set_margin_bottom(4);
    // At its natural width the pills sit 8 apart from the start, on one line.
    flow->set_min_children_per_line(4);
    flow->set_halign(Gtk::ALIGN_START);
    flow->set_valign(Gtk::ALIGN_START);
    flow->add(*statPill(kTileFolderGlyph, std::to_string(stats.folders), "Folders", "folders"));
    flow->add(*statPill(kPanelFileTextGlyph, std::to_string(stats.files), "Files", "files"));
    flow->add(*statPill(kTileImageGlyph, std::to_string(stats.images), "Images", "images"));
    flow->add(*statPill(kPanelStorageGlyph, filesStatsSizeText(stats), "Total size", "size"));
    pack_start(*flow, true, true);
    show_all();
}

}  // namespace vondi
