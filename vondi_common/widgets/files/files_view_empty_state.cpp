/*
 * Builds the whole empty state in one call: a centred column in a scroller, with icon, title and
 * message first, then the upload surface when an upload callback is set, then the source buttons
 * when there are labels. Nothing is kept for later changes: the compact and busy flags are read
 * while building, so a change in either needs a new widget from another call.
 */
#include "vondi_common/widgets/files/files_view_empty_state.h"

#include "engine/ui/wrap_row.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/file_upload_surface.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/files_view_types.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>

namespace vondi {
namespace {

constexpr char32_t kEmptyOpenFolderGlyph = 0xE247;  // folder-open

}  // namespace

Gtk::Widget* buildFilesEmptyState(const FilesEmptyStateConfig& config, const FilesEmptyStateModel& model) {
    const AppThemeData& theme = tileTheme();
    const bool compact = model.compact;
    // Compact sizes are fixed and ignore the configured padding; otherwise the one configured
    // value, cut to a whole pixel, serves both axes.
    const int padX = compact ? 12 : int(config.padding);
    const int padY = compact ? 20 : int(config.padding);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("files_empty_scroll");
    // External shows no horizontal scrollbar and does not force the scroller to the column's
    // width; the vertical bar appears only when the column is too tall.
    scroller->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("files_empty_state");
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    // The margins are taken off here because they are added outside the requested size. At a model
    // width of 300, a maximum of 480 and compact padding, the request is 300 - 24 = 276. A width
    // of 10 would give -14, so the result is held at 0: negative sizes have no meaning here except
    // -1, which means unset.
    column->set_size_request(int(std::max(0.0, std::min(config.maxWidth, model.width) - 2 * padX)), -1);
    column->set_margin_start(padX);
    column->set_margin_end(padX);
    column->set_margin_top(padY);
    column->set_margin_bottom(padY);

    auto* icon = docIcon(kEmptyOpenFolderGlyph, compact ? 36 : 56, theme.colorScheme.outline);
    icon->set_name("files_empty_icon");
    icon->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*icon, false, false);
    auto* title = tileText(config.title, (compact ? theme.textTheme.titleSmall : theme.textTheme.titleMedium).withWeight(600),
                           theme.colorScheme.onSurface, 3, "files_empty_title");
    title->set_xalign(0.5);
    title->set_justify(Gtk::JUSTIFY_CENTER);
    title->set_margin_top(compact ? 8 : 12);
    column->pack_start(*title, false, false);
    auto* message = tileText(config.message, compact ? theme.textTheme.bodySmall : theme.textTheme.bodyMedium,
                             theme.colorScheme.onSurfaceVariant, 6, "files_empty_message");
    message->set_xalign(0.5);
    message->set_justify(Gtk::JUSTIFY_CENTER);
    message->set_margin_top(8);
    column->pack_start(*message, false, false);

    // The upload callback alone decides whether the surface exists; a drop callback without it
    // adds nothing.
    if (model.onUpload) {
        FileUploadSurfaceOptions options;
        options.onBrowse = model.onUpload;
        options.onFilesDropped = model.onDropFiles;
        options.enabled = !model.busy;
        options.compact = compact;
        options.title = config.uploadTitle;
        options.subtitle = config.uploadSubtitle;
        auto* surface = Gtk::manage(new FileUploadSurface(options));
        surface->set_name("files_empty_upload_surface");
        surface->set_margin_top(compact ? 12 : 20);
        column->pack_start(*surface, false, false);
    }
    if (!model.sourceLabels.empty()) {
        auto* divider = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        divider->set_name("files_empty_divider");
        divider->set_margin_top(16);
        auto* left = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
        left->set_valign(Gtk::ALIGN_CENTER);
        auto* right = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
        right->set_valign(Gtk::ALIGN_CENTER);
        auto* orLabel = tileText("or", theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant, 1, "files_empty_or");
        divider->pack_start(*left, true, true);
        divider->pack_start(*orLabel, false, false);
        divider->pack_start(*right, true, true);
        column->pack_start(*divider, false, false);
        // Stacked full width when compact, else a centred row that wraps.
        Gtk::Container* row = nullptr;
        if (compact) {
            row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        } else {
            row = engine::ui::newWrapRow({.align = engine::ui::WrapAlign::center, .centreInLine = true});
        }
        row->set_name("files_empty_source_actions");
        row->set_margin_top(8);
        for (std::size_t i = 0; i < model.sourceLabels.size(); ++i) {
            // The icon list may be shorter than the labels, and a zero glyph counts as missing.
            // With three labels and the icons {0xE247, 0}, the first button gets 0xE247 and the
            // other two the plus glyph.
            const char32_t glyph = i < model.sourceIcons.size() && model.sourceIcons[i] ? model.sourceIcons[i] : kPanelPlusGlyph;
            // Copied because the button outlives this call, while the model is only borrowed for
            // its duration.
            auto run = model.onSourceAction;
            auto* button = outlinedGlyphButton(glyph, 16, model.sourceLabels[i], Argb(0xFF2563EB),
                                               "files_empty_source_action", [run, i] {
                                                   if (run) run(i);
                                               });
            button->set_size_request(-1, 40);
            button->set_sensitive(!model.busy);
            row->add(*button);
        }
        column->pack_start(*row, false, false);
    }
    scroller->add(*column);
    return scroller;
}

}  // namespace vondi
