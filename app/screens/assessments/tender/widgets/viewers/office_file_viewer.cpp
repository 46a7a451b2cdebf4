/*
 * Hosts an office document view and supplies it with three callbacks: one resolves the hosted
 * viewers, one builds the built-in viewer, and one builds the header around the switch between
 * them. The view is made by build, which runs on construction and again when the item's id or the
 * file type changes. Other input changes are only stored; the builder callbacks read inputs_ when
 * called and so see them, while the resolver keeps the values it was built with.
 */
#include "app/screens/assessments/tender/widgets/viewers/office_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"
#include "vondi_common/widgets/files/office/office_document_view.h"
#include "vondi_common/widgets/files/office/office_viewers.h"

#include <algorithm>
#include <cctype>

namespace quillory {

// A name of nothing but blanks counts as missing: for the name "  " and the id "f7", the file name
// is made from "f7".
std::string officeViewerRequestName(const FileViewerItem& item, vondi::SupportedFileType type) {
    std::string name = viewers::trimmedText(item.name.value_or(""));
    if (name.empty()) name = item.id;
    return vondi::officeViewerFilename(name, type);
}

OfficeFileViewer::OfficeFileViewer(engine::Ref ref, OfficeFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("office_file_viewer");
    set_hexpand(true);
    set_vexpand(true);
    build();
}

OfficeFileViewer::~OfficeFileViewer() = default;

void OfficeFileViewer::setInputs(OfficeFileViewerInputs inputs) {
    // Compared before the move. A different type for the same id also rebuilds, since the request
    // name and the badge depend on it.
    const bool otherItem = inputs.item.id != inputs_.item.id || inputs.fileType != inputs_.fileType;
    inputs_ = std::move(inputs);
    if (otherItem) build();
}

void OfficeFileViewer::build() {
    // get_children returns a list of its own, so removing children inside the loop does not
    // disturb the iteration.
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    vondi::OfficeDocumentViewInputs office;
    // Captures copies of the resolver and the name, so a later call does not depend on what
    // inputs_ holds by then.
    office.loadViewers = [resolve = inputs_.resolveViewers,
                          name = officeViewerRequestName(inputs_.item, inputs_.fileType)] { return resolve(name); };
    office.fallbackBuilder = [this] { return inputs_.fallbackBuilder(); };
    office.chromeBuilder = [this](Gtk::Widget& switcher, bool builtInSelected) -> Gtk::Widget* {
        // With the built-in viewer selected the header is a slim row with only the switch at its
        // right end, with no title or badge. Otherwise the switch becomes an action of a full
        // toolbar.
        if (builtInSelected) {
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
            row->set_name("office_viewer_builtin_header");
            switcher.set_halign(Gtk::ALIGN_END);
            switcher.set_margin_end(8);
            switcher.set_margin_top(4);
            switcher.set_margin_bottom(4);
            row->pack_end(switcher, false, false);
            return row;
        }
        std::string badge = vondi::supportedFileTypeName(inputs_.fileType);
        // The unsigned char parameter matters: std::toupper is undefined for negative values,
        // which a plain char may hold. A type name "docx" becomes the badge "DOCX".
        std::transform(badge.begin(), badge.end(), badge.begin(), [](unsigned char c) { return std::toupper(c); });
        return Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.item.id,
                                                  .fileName = inputs_.item.name,
                                                  .fallbackTitle = "Document",
                                                  .fileType = inputs_.fileType,
                                                  .badge = badge,
                                                  .actions = std::vector<Gtk::Widget*>{&switcher}}));
    };
    view_ = Gtk::manage(new vondi::OfficeDocumentView(ref(), std::move(office)));
    pack_start(*view_, true, true);
    show_all();
}

}  // namespace quillory
