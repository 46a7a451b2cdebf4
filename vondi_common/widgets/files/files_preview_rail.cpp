#include "vondi_common/widgets/files/files_preview_rail.h"

#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/file_type_utils.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/files_panel_rules.h"

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <utility>

namespace vondi {

namespace {

SupportedFileType railType(const FilesEntry& entry) {
    std::optional<std::string> contentType, key;
    if (const auto* file = entry.file(); file && file->file) {
        contentType = file->file->contentType;
        key = file->file->key;
    }
    return FileTypeUtils::detect(entry.name(), contentType, key);
}

}  // namespace

FilesPreviewRail::FilesPreviewRail(engine::Ref ref, FilesPreviewRailParams params)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    set_name("files_preview_rail");
    auto* surface = Gtk::manage(new DocBox(Gtk::ORIENTATION_VERTICAL, 0));
    surface->setLook({.fill = tileTheme().colorScheme.surfaceContainerLowest});
    list_ = Gtk::manage(new engine::ui::VirtualList(
        this->ref(), [this](std::size_t index) { return buildTile(index); },
        {.estimatedRowHeight = double(tileSize() + 8), .margin = 200}));
    list_->set_name("files_preview_rail_list");
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->set_margin_top(12);
    scroller->set_margin_bottom(4);
    scroller->add(*list_);
    surface->pack_start(*scroller, true, true);
    uploadArea_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    uploadArea_->set_no_show_all(true);
    uploadArea_->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    upload_ = compactGlyphButton(kPanelPlusGlyph, 18, tileTheme().colorScheme.primary, "Upload files",
                                 "files_preview_rail_upload", [this] {
                                     if (params_.onUpload) params_.onUpload();
                                 });
    upload_->set_margin_top(4);
    upload_->set_margin_bottom(4);
    uploadArea_->pack_start(*upload_, false, false);
    surface->pack_start(*uploadArea_, false, false);
    pack_start(*surface, true, true);
    show_all();
    setParams(std::move(params_));
}

int FilesPreviewRail::tileSize() const { return previewRailTileSize(params_.width); }

void FilesPreviewRail::setParams(FilesPreviewRailParams params) {
    params_ = std::move(params);
    set_size_request(int(params_.width), -1);
    // The area keeps out of the rail's show_all: its own children are shown here.
    for (auto* child : uploadArea_->get_children()) child->show();
    uploadArea_->set_visible(bool(params_.onUpload));
    upload_->set_sensitive(!params_.busy);
    // Every tile is built afresh: its size, its active look and its callbacks follow the parameters.
    list_->setRows(std::vector<std::string>{});
    std::vector<std::string> keys;
    keys.reserve(params_.entries.size());
    for (const auto& entry : params_.entries) keys.push_back(entry.id());
    list_->setRows(keys);
}

Gtk::Widget* FilesPreviewRail::buildTile(std::size_t index) {
    const FilesEntry& entry = params_.entries[index];
    const ColorScheme& scheme = tileTheme().colorScheme;
    const int size = tileSize();
    const bool active = params_.activeEntryId && *params_.activeEntryId == entry.id();
    auto* square = Gtk::manage(new DocBox(Gtk::ORIENTATION_VERTICAL, 0));
    square->set_name(active ? "files_rail_tile_active" : "files_rail_tile");
    square->setLook({.fill = scheme.surfaceContainerHighest,
                     .border = active ? scheme.primary : kTransparent,
                     .borderWidth = active ? 2.0 : 0.0,
                     .radius = 8});
    square->set_size_request(size, size);
    Gtk::Widget* content = nullptr;
    const auto* filePtr = std::get_if<AssessmentFilePtr>(&entry.item);
    if (filePtr && *filePtr && (*filePtr)->thumbnail) {
        content = Gtk::manage(new CachedS3Image({.s3Object = (*filePtr)->thumbnail,
                                                 .assessmentFileId = (*filePtr)->id,
                                                 .width = size,
                                                 .height = size,
                                                 .fit = ImageFit::cover,
                                                 .borderRadius = CornerRadius::all(8)}));
    } else if (filePtr && *filePtr && params_.thumbnailBuilder) {
        content = params_.thumbnailBuilder(*this, *filePtr);
    }
    if (!content) {
        content = docIcon(supportedFileTypeGlyph(railType(entry)), size / 2, scheme.onSurfaceVariant);
        content->set_name("files_rail_tile_glyph");
        content->set_halign(Gtk::ALIGN_CENTER);
        content->set_valign(Gtk::ALIGN_CENTER);
    }
    square->pack_start(*content, true, true);
    auto* tap = Gtk::manage(new DocTapArea(
        [this, id = entry.id()] {
            for (const auto& e : params_.entries)
                if (e.id() == id) {
                    if (params_.onOpen) params_.onOpen(e);
                    return;
                }
        },
        8));
    tap->set_name("files_rail_tap");
    tap->set_tooltip_text(entry.name());
    tap->add(*square);
    tap->set_halign(Gtk::ALIGN_CENTER);
    Gtk::Widget* tile = tap;
    if (params_.wrapEntry) {
        if (Gtk::Widget* wrapped = params_.wrapEntry(entry, *tap)) tile = wrapped;
    }
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    row->set_name("files_rail_row");
    row->set_margin_start(8);
    row->set_margin_end(8);
    row->set_margin_bottom(index + 1 < params_.entries.size() ? 8 : 12);
    row->pack_start(*tile, false, false);
    row->show_all();
    return row;
}

}  // namespace vondi
