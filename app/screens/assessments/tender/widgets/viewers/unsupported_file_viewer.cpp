#include "app/screens/assessments/tender/widgets/viewers/unsupported_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/files/file_type_utils.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

UnsupportedFileViewer::UnsupportedFileViewer(FileViewerItem item, std::function<void()> onDownload)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), item_(std::move(item)), onDownload_(std::move(onDownload)) {
    set_name("unsupported_file_viewer");
    const auto& theme = viewers::themeOf(*this);
    const auto& scheme = theme.colorScheme;
    const auto& text = theme.textTheme;
    const std::optional<std::string> contentType = item_.s3Object ? item_.s3Object->contentType : std::nullopt;
    const std::optional<std::string> key =
        item_.s3Object ? std::optional<std::string>(item_.s3Object->key) : std::nullopt;
    const auto type = vondi::FileTypeUtils::detect(item_.name, contentType, key);
    const std::string extension = unsupportedFileExtension(item_);
    const auto tint = vondi::supportedFileTypeTint(type);

    pack_start(*Gtk::manage(new FileViewerToolbar({.fileUid = item_.id,
                                                   .fileName = item_.name,
                                                   .fallbackTitle = "File",
                                                   .fileType = type,
                                                   .badge = extension})),
               false, false);

    auto* group = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    group->set_halign(Gtk::ALIGN_CENTER);
    group->set_valign(Gtk::ALIGN_CENTER);
    group->set_margin_start(24);
    group->set_margin_end(24);

    group->pack_start(*viewers::glyphTile("unsupported_file_tile", vondi::supportedFileTypeGlyph(type), tint), false,
                      false);

    auto* name = viewers::styledLabel(item_.name.value_or("Unknown file"), text.titleLarge, 600, scheme.onSurface);
    name->set_name("unsupported_file_name");
    name->set_justify(Gtk::JUSTIFY_CENTER);
    name->set_line_wrap(true);
    name->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    group->pack_start(*name, false, false);

    auto* chip = viewers::styledLabel(extension, text.bodySmall, std::nullopt, scheme.onSurfaceVariant);
    chip->set_name("unsupported_file_extension");
    chip->set_halign(Gtk::ALIGN_CENTER);
    viewers::setFill(*chip, scheme.surfaceContainerHighest, vondi::AppShape::lg, 10, 3);
    group->pack_start(*chip, false, false);

    auto* notice = viewers::styledLabel("Preview not available for this file type", text.bodyLarge, std::nullopt,
                                        scheme.onSurfaceVariant);
    notice->set_justify(Gtk::JUSTIFY_CENTER);
    group->pack_start(*notice, false, false);
    auto* hint = viewers::styledLabel("Download the file to view it in an external application", text.bodyMedium,
                                      std::nullopt, scheme.outline);
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    hint->set_line_wrap(true);
    group->pack_start(*hint, false, false);

    if (onDownload_) {
        auto* button = viewers::glyphButton("unsupported_file_download", 0xE0B2, "Download File");
        button->signal_clicked().connect([this] {
            if (onDownload_) onDownload_();
        });
        group->set_spacing(12);
        group->pack_start(*button, false, false);
    }
    pack_start(*group, true, true);
    show_all();
}

}  // namespace quillory
