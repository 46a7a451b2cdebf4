#include "vondi_common/widgets/files/files_directory_panel.h"

#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_icon_badge.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/files_panel_parts.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <utility>

namespace vondi {

namespace {

// One level of the path or one subfolder; tappable only with onTap.
Gtk::Widget* directoryRow(const std::string& label, int indent, bool isCurrent, const std::string* trailing,
                          std::function<void()> onTap, const std::string& name) {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    auto* face = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL, 0));
    if (isCurrent) face->setLook(decorationLook(dec(theme)->tintedSurface(scheme.primary), 6));
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    row->set_margin_start(12 + indent);
    row->set_margin_end(12);
    row->set_margin_top(4);
    row->set_margin_bottom(4);
    row->pack_start(*Gtk::manage(new FileIconBadge(kTileFolderGlyph, scheme.primary, 32)), false, false);
    const TextStyle style = theme.textTheme.bodyMedium.withWeight(isCurrent ? 600 : 400);
    auto* text = tileText(label, style, isCurrent ? scheme.primary : scheme.onSurface, 1, "directory_row_label");
    text->set_margin_start(8);
    text->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*text, true, true);
    if (trailing) {
        auto* count = tileText(*trailing, theme.textTheme.labelSmall, withOpacity(scheme.onSurface, 0.45), 1,
                               "directory_row_trailing");
        count->set_margin_start(6);
        count->set_ellipsize(Pango::ELLIPSIZE_NONE);
        count->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*count, false, false);
    }
    face->pack_start(*row, true, true);
    if (!onTap) {
        face->set_name(name);
        return face;
    }
    auto* tap = Gtk::manage(new DocTapArea(std::move(onTap), 6));
    tap->set_name(name);
    tap->add(*face);
    return tap;
}

}  // namespace

FilesDirectoryPanel::FilesDirectoryPanel(FilesDirectoryPanelParams params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    set_name("files_directory_panel");
    set_size_request(240, -1);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto sectionLabel = [&](const char* text, const char* name) {
        auto* label = panelSectionLabel(text, name);
        label->set_margin_start(12);
        label->set_margin_end(12);
        label->set_margin_top(4);
        label->set_margin_bottom(4);
        column->pack_start(*label, false, false);
    };
    if (!params_.breadcrumb.empty()) {
        sectionLabel("Location", "directory_location_label");
        const int last = int(params_.breadcrumb.size()) - 1;
        for (int i = 0; i <= last; ++i) {
            std::function<void()> onTap;
            if (i != last && params_.onBreadcrumbTap) onTap = [this, i] { params_.onBreadcrumbTap(i); };
            column->pack_start(*directoryRow(params_.breadcrumb[std::size_t(i)].label, 12 * i, i == last, nullptr,
                                             std::move(onTap), "directory_level_" + std::to_string(i)),
                               false, false);
        }
        auto* divider = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        divider->set_name("directory_divider");
        divider->set_size_request(-1, 16);
        auto* line = Gtk::manage(new DocBox(Gtk::ORIENTATION_VERTICAL, 0));
        line->setLook({.fill = tileTheme().colorScheme.outlineVariant});
        line->set_size_request(-1, 1);
        line->set_valign(Gtk::ALIGN_CENTER);
        divider->pack_start(*line, true, false);
        column->pack_start(*divider, false, false);
    }
    sectionLabel("Folders", "directory_folders_label");
    if (params_.folders.empty()) {
        const AppThemeData& theme = tileTheme();
        auto* none = tileText("No subfolders", theme.textTheme.bodySmall, withOpacity(theme.colorScheme.onSurface, 0.5),
                              1, "directory_no_subfolders");
        none->set_margin_start(12);
        none->set_margin_top(4);
        none->set_margin_bottom(4);
        column->pack_start(*none, false, false);
    }
    for (std::size_t i = 0; i < params_.folders.size(); ++i) {
        const std::string count = std::to_string(params_.folders[i].itemCount);
        std::function<void()> onTap;
        if (params_.onOpenFolder) onTap = [this, i] { params_.onOpenFolder(params_.folders[i]); };
        column->pack_start(*directoryRow(params_.folders[i].label, 0, false, &count, std::move(onTap),
                                         "directory_folder_" + std::to_string(i)),
                           false, false);
    }
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->add(*column);
    auto* card = Gtk::manage(new AppCard(*scroller, {.padding = EdgeInsets{0, 8, 0, 8},
                                                     .margin = EdgeInsets{8, 8, 0, 8},
                                                     .clip = CardClip::antiAlias}));
    pack_start(*card, true, true);
    show_all();
}

}  // namespace vondi
