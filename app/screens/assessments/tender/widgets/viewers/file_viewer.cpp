/*
 * Picks the viewer for an entry and keeps it in step with the host's inputs. The constructor and
 * setInputs store the inputs, detect the type where needed and call place(), which settles the
 * banner, asks wanted() for the kind of view and then either updates the present viewer or
 * replaces it through build(). shown_ records which class viewer_ points to, and update() casts on
 * the strength of it, so the two have to change together. build() and update() hand over the same
 * fields for each kind; a field added to one belongs in the other as well.
 */
#include "app/screens/assessments/tender/widgets/viewers/file_viewer.h"

#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/audio_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/bim_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/cad_drawing_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/docx_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/editable_markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/html_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/image_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/msg_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/office_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/spreadsheet_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/unsupported_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/files/file_type_utils.h"

#include <gtkmm/label.h>

namespace quillory {

using vondi::SupportedFileType;

namespace {

// Walks the widget tree depth first and stops descending at a spreadsheet. Widgets that are
// neither a spreadsheet nor a container are passed over, so a tree without a spreadsheet is left
// unchanged.
void tellSpreadsheetsIn(Gtk::Widget& widget, bool hostShowsSheets) {
    if (auto* spreadsheet = dynamic_cast<SpreadsheetViewer*>(&widget)) {
        spreadsheet->setHostShowsSheets(hostShowsSheets);
        return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) tellSpreadsheetsIn(*child, hostShowsSheets);
    }
}

}  // namespace

vondi::SupportedFileType detectViewerFileType(const FileViewerItem& item) {
    // Inline HTML is settled first, before the name is looked at: an entry named notes.txt that
    // carries htmlText is still shown as html.
    if (item.htmlText) return SupportedFileType::html;
    // An entry without a stored object has neither a content type nor a key, which leaves
    // detection with the name alone.
    const std::optional<std::string> contentType = item.s3Object ? item.s3Object->contentType : std::nullopt;
    const std::optional<std::string> key = item.s3Object ? std::optional<std::string>(item.s3Object->key) : std::nullopt;
    return vondi::FileTypeUtils::detect(item.name, contentType, key);
}

// Any value other than null under the key counts as a yes. The const_cast is there because the
// GObject call takes a mutable pointer, though it only reads.
bool FileViewer::wantsKeepAlive(const Gtk::Widget& widget) {
    return g_object_get_data(G_OBJECT(const_cast<Gtk::Widget&>(widget).gobj()), kKeepAliveKey) != nullptr;
}

FileViewer::FileViewer(engine::Ref ref, FileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("file_viewer");
    set_hexpand(true);
    set_vexpand(true);
    // The stored 1 is a mark, not an address: reading a key that was never set gives null, so any
    // other value will do, and there is nothing to free.
    g_object_set_data(G_OBJECT(gobj()), kKeepAliveKey, GINT_TO_POINTER(1));
    // Has to come before place(), since wanted() and build() read fileType_.
    fileType_ = detectViewerFileType(inputs_.item);
    place();
}

// The viewer and the banner are managed children of this box and go with it, so nothing is deleted
// by hand here.
FileViewer::~FileViewer() = default;

FileViewerInputs FileViewer::assessmentFileInputs(std::string assessmentId, int currentPage,
                                                  std::shared_ptr<const vondi::AssessmentFile> file,
                                                  std::function<void(int)> onPageChanged, FileViewerFileOptions options) {
    FileViewerInputs inputs;
    inputs.assessmentId = std::move(assessmentId);
    inputs.item = FileViewerItem::fromAssessmentFile(std::move(file));
    inputs.currentPage = currentPage;
    inputs.onPageChanged = std::move(onPageChanged);
    inputs.onTotalPagesChanged = std::move(options.onTotalPagesChanged);
    inputs.onSheetNamesChanged = std::move(options.onSheetNamesChanged);
    inputs.onMeasure = std::move(options.onMeasure);
    inputs.onDownload = std::move(options.onDownload);
    inputs.markdownMode = FileViewerMarkdownMode::preview;
    inputs.sourceAnchor = std::move(options.sourceAnchor);
    inputs.bimView = options.bimView;
    inputs.sourceIsStale = options.sourceIsStale;
    inputs.hostShowsSheets = options.hostShowsSheets;
    return inputs;
}

// The result is managed: the caller adds it to a container, which then owns it, and does not
// delete it.
FileViewer* FileViewer::assessmentFile(engine::Ref ref, std::string assessmentId, int currentPage,
                                       std::shared_ptr<const vondi::AssessmentFile> file,
                                       std::function<void(int)> onPageChanged, FileViewerFileOptions options) {
    return Gtk::manage(new FileViewer(std::move(ref), assessmentFileInputs(std::move(assessmentId), currentPage,
                                                                           std::move(file), std::move(onPageChanged),
                                                                           std::move(options))));
}

// Works from fileType_ and inputs_ alone and changes nothing. The answer can differ for the same
// entry, for instance when markdownMode changes or an office resolver appears, and place() then
// swaps the viewer even though the id stayed the same. It never returns none.
FileViewer::Shown FileViewer::wanted() const {
    const auto& item = inputs_.item;
    const bool hasFile = item.assessmentFile != nullptr;
    // Types that read the assessment file have no viewer for a photo or inline HTML entry.
    auto needsFile = [hasFile](Shown shown) { return hasFile ? shown : Shown::unsupported; };
    switch (fileType_) {
        case SupportedFileType::pdf: return needsFile(Shown::document);
        case SupportedFileType::csv: return needsFile(Shown::spreadsheet);
        case SupportedFileType::xlsx:
        case SupportedFileType::xls:
            if (!hasFile) return Shown::unsupported;
            // With a resolver an xlsx goes to the office view, without one to the built-in
            // spreadsheet. A csv, handled above, goes to the spreadsheet either way.
            return item.officeViewerResolver ? Shown::office : Shown::spreadsheet;
        case SupportedFileType::docx:
        case SupportedFileType::doc:
            if (!hasFile) return Shown::unsupported;
            return item.officeViewerResolver ? Shown::office : Shown::docx;
        // Image, audio, markdown, html and bim viewers are given the whole entry rather than its
        // assessment file, so they are not held back when that file is missing.
        case SupportedFileType::image: return Shown::image;
        case SupportedFileType::audio: return Shown::audio;
        case SupportedFileType::markdown:
            return inputs_.markdownMode == FileViewerMarkdownMode::editable ? Shown::editableMarkdown : Shown::markdown;
        case SupportedFileType::msg: return needsFile(Shown::msg);
        case SupportedFileType::html: return Shown::html;
        case SupportedFileType::cad: return needsFile(Shown::cad);
        case SupportedFileType::bim: return Shown::bim;
        case SupportedFileType::unsupported: return Shown::unsupported;
    }
    // Every listed type returns above; this covers a value outside the enum's names.
    return Shown::unsupported;
}

// For an unchanged id the detected type stays, even if the name or content type in the new inputs
// differs; the other inputs still reach the viewer through place().
void FileViewer::setInputs(FileViewerInputs inputs) {
    const bool otherItem = inputs.item.id != inputs_.item.id;
    inputs_ = std::move(inputs);
    if (otherItem) {
        fileType_ = detectViewerFileType(inputs_.item);
        // The unsupported view holds its entry: another one needs a new view.
        if (shown_ == Shown::unsupported) shown_ = Shown::none;
    }
    place();
}

// Brings the box in line with inputs_ and can be called any number of times. While the kind of
// view stays the same the widget survives, and with it whatever state it holds, such as text typed
// into the markdown editor.
void FileViewer::place() {
    placeBanner();
    const Shown shown = wanted();
    if (shown == shown_ && viewer_) {
        update(shown);
        return;
    }
    // The old view leaves the box before it is deleted, and before its successor is built, so two
    // viewers never sit in the box at once.
    if (viewer_) {
        remove(*viewer_);
        delete viewer_;
        viewer_ = nullptr;
    }
    shown_ = shown;
    viewer_ = build(shown);
    // Counts builds, not updates: a csv followed by another csv leaves it at 1, and a pdf after
    // that makes it 2.
    ++built_;
    viewer_->set_hexpand(true);
    viewer_->set_vexpand(true);
    pack_start(*viewer_, true, true);
    viewer_->show_all();
}

void FileViewer::placeBanner() {
    // Nothing to do when the banner's presence already matches the flag. Past this line either a
    // banner exists and has to go, or none exists and one is wanted.
    if (inputs_.sourceIsStale == (banner_ != nullptr)) return;
    if (banner_) {
        remove(*banner_);
        delete banner_;
        banner_ = nullptr;
        return;
    }
    const auto& theme = viewers::themeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* banner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    banner->set_name("file_viewer_stale_banner");
    // A container colour of 0 is taken as not set, and the plain error colour fills the banner
    // instead.
    viewers::setFill(*banner, scheme.errorContainer ? scheme.errorContainer : scheme.error, 0, 12, 8);
    banner->pack_start(*viewers::glyph(0xE193, 16, scheme.onErrorContainer), false, false);
    auto* text = viewers::styledLabel(kStaleSourceText, theme.textTheme.bodySmall, std::nullopt, scheme.onErrorContainer);
    text->set_name("file_viewer_stale_text");
    text->set_xalign(0);
    text->set_line_wrap(true);
    banner->pack_start(*text, true, true);
    banner_ = banner;
    pack_start(*banner_, false, false);
    // When the source turns stale later on, the viewer is already packed and the banner would land
    // below it; moving it to position 0 puts it on top in both cases.
    reorder_child(*banner_, 0);
    banner_->show_all();
}

// Shared by build() and the office view's fallback. It reads inputs_ when it runs, so a fallback
// called later starts from the page and callbacks of that moment, not from those in force when the
// office view was made.
Gtk::Widget* FileViewer::buildSpreadsheet() {
    return Gtk::manage(new SpreadsheetViewer(ref(), {.file = inputs_.item.assessmentFile,
                                                     .currentPage = inputs_.currentPage,
                                                     .onPageChanged = inputs_.onPageChanged,
                                                     .onTotalPagesChanged = inputs_.onTotalPagesChanged,
                                                     .onSheetNamesChanged = inputs_.onSheetNamesChanged,
                                                     .hostShowsSheets = inputs_.hostShowsSheets}));
}

Gtk::Widget* FileViewer::buildDocx() {
    return Gtk::manage(new DocxFileViewer(ref(), {.file = inputs_.item.assessmentFile}));
}

// Only creates the widget; place() records it in viewer_ and packs it. Returning a class that does
// not match shown would break the casts in update().
Gtk::Widget* FileViewer::build(Shown shown) {
    const auto& item = inputs_.item;
    switch (shown) {
        case Shown::document: {
            DocumentViewerInputs viewer;
            viewer.assessmentId = inputs_.assessmentId;
            viewer.file = item.assessmentFile;
            viewer.pageIndex = inputs_.currentPage;
            viewer.onPageChanged = inputs_.onPageChanged;
            viewer.followsNavigation = true;
            return Gtk::manage(new DocumentViewer(ref(), std::move(viewer)));
        }
        case Shown::spreadsheet: return buildSpreadsheet();
        case Shown::docx: return buildDocx();
        case Shown::office: {
            const bool sheet = fileType_ == SupportedFileType::xlsx || fileType_ == SupportedFileType::xls;
            // The fallback captures this, so it may be called only while this FileViewer exists.
            // The sheet flag is captured by value and fits only the type held at this moment,
            // which is why update() hands over a new fallback.
            return Gtk::manage(new OfficeFileViewer(
                ref(), {.item = item,
                        .fileType = fileType_,
                        .resolveViewers = item.officeViewerResolver,
                        .fallbackBuilder = [this, sheet] { return sheet ? buildSpreadsheet() : buildDocx(); }}));
        }
        case Shown::image: {
            ImageFileViewerInputs viewer{.item = item, .onMeasure = inputs_.onMeasure};
            // Without an anchor the bounds keep the default of ImageFileViewerInputs.
            if (inputs_.sourceAnchor) viewer.normalizedBounds = inputs_.sourceAnchor->normalizedBounds;
            return Gtk::manage(new ImageFileViewer(ref(), std::move(viewer)));
        }
        case Shown::audio:
            return Gtk::manage(new AudioFileViewer(ref(), {.item = item, .onDownload = inputs_.onDownload}));
        case Shown::markdown: return Gtk::manage(new MarkdownFileViewer(ref(), {.item = item}));
        case Shown::editableMarkdown: return Gtk::manage(new EditableMarkdownFileViewer(ref(), {.item = item}));
        case Shown::msg:
            return Gtk::manage(new MsgFileViewer(ref(), {.assessmentId = inputs_.assessmentId, .file = item.assessmentFile}));
        case Shown::html: return Gtk::manage(new HtmlFileViewer(ref(), {.item = item}));
        case Shown::cad:
            return Gtk::manage(new CadDrawingViewer(ref(), {.file = item.assessmentFile,
                                                            .currentPage = inputs_.currentPage,
                                                            .onPageChanged = inputs_.onPageChanged,
                                                            .onSheetNamesChanged = inputs_.onSheetNamesChanged,
                                                            .onDownload = inputs_.onDownload,
                                                            .sourceAnchor = inputs_.sourceAnchor}));
        case Shown::bim:
            return Gtk::manage(new BimFileViewer(ref(), {.item = item,
                                                         .onDownload = inputs_.onDownload,
                                                         .sourceAnchor = inputs_.sourceAnchor,
                                                         .bimView = inputs_.bimView}));
        // Both leave the switch for the unsupported view below, so build() returns a widget for
        // every value.
        case Shown::unsupported:
        case Shown::none: break;
    }
    return Gtk::manage(new UnsupportedFileViewer(item, inputs_.onDownload));
}

// The casts are unchecked. They hold because place() calls this only when shown equals shown_ and
// viewer_ is set, and viewer_ was then built for that same kind.
void FileViewer::update(Shown shown) {
    const auto& item = inputs_.item;
    switch (shown) {
        case Shown::document: {
            DocumentViewerInputs viewer;
            viewer.assessmentId = inputs_.assessmentId;
            viewer.file = item.assessmentFile;
            viewer.pageIndex = inputs_.currentPage;
            viewer.onPageChanged = inputs_.onPageChanged;
            viewer.followsNavigation = true;
            static_cast<DocumentViewer*>(viewer_)->setInputs(std::move(viewer));
            return;
        }
        case Shown::spreadsheet:
            static_cast<SpreadsheetViewer*>(viewer_)->setInputs({.file = item.assessmentFile,
                                                                 .currentPage = inputs_.currentPage,
                                                                 .onPageChanged = inputs_.onPageChanged,
                                                                 .onTotalPagesChanged = inputs_.onTotalPagesChanged,
                                                                 .onSheetNamesChanged = inputs_.onSheetNamesChanged,
                                                                 .hostShowsSheets = inputs_.hostShowsSheets});
            return;
        case Shown::docx: static_cast<DocxFileViewer*>(viewer_)->setInputs({.file = item.assessmentFile}); return;
        case Shown::office: {
            // Worked out again because the office view can stay while the type changes: going from
            // an xlsx to a docx entry, both with a resolver, keeps Shown::office, and the old flag
            // would offer a spreadsheet for a text document.
            const bool sheet = fileType_ == SupportedFileType::xlsx || fileType_ == SupportedFileType::xls;
            static_cast<OfficeFileViewer*>(viewer_)->setInputs(
                {.item = item,
                 .fileType = fileType_,
                 .resolveViewers = item.officeViewerResolver,
                 .fallbackBuilder = [this, sheet] { return sheet ? buildSpreadsheet() : buildDocx(); }});
            // The built-in spreadsheet, when it shows, is kept by the office view: tell it directly.
            tellSpreadsheetsIn(*viewer_, inputs_.hostShowsSheets);
            return;
        }
        case Shown::image: {
            // Starts from fresh inputs each time, so when the new inputs have no anchor, the
            // bounds of the previous one are not passed on.
            ImageFileViewerInputs viewer{.item = item, .onMeasure = inputs_.onMeasure};
            if (inputs_.sourceAnchor) viewer.normalizedBounds = inputs_.sourceAnchor->normalizedBounds;
            static_cast<ImageFileViewer*>(viewer_)->setInputs(std::move(viewer));
            return;
        }
        case Shown::audio:
            static_cast<AudioFileViewer*>(viewer_)->setInputs({.item = item, .onDownload = inputs_.onDownload});
            return;
        case Shown::markdown: static_cast<MarkdownFileViewer*>(viewer_)->setInputs({.item = item}); return;
        case Shown::editableMarkdown:
            // The editor reloads only for another id, so a host that passes the same entry again
            // does not cost the user their edits. Switching markdownMode to preview does, since
            // place() then deletes this viewer.
            static_cast<EditableMarkdownFileViewer*>(viewer_)->setInputs({.item = item});
            return;
        case Shown::msg:
            static_cast<MsgFileViewer*>(viewer_)->setInputs(
                {.assessmentId = inputs_.assessmentId, .file = item.assessmentFile});
            return;
        case Shown::html: static_cast<HtmlFileViewer*>(viewer_)->setInputs({.item = item}); return;
        case Shown::cad:
            static_cast<CadDrawingViewer*>(viewer_)->setInputs({.file = item.assessmentFile,
                                                                .currentPage = inputs_.currentPage,
                                                                .onPageChanged = inputs_.onPageChanged,
                                                                .onSheetNamesChanged = inputs_.onSheetNamesChanged,
                                                                .onDownload = inputs_.onDownload,
                                                                .sourceAnchor = inputs_.sourceAnchor});
            return;
        case Shown::bim:
            static_cast<BimFileViewer*>(viewer_)->setInputs({.item = item,
                                                             .onDownload = inputs_.onDownload,
                                                             .sourceAnchor = inputs_.sourceAnchor,
                                                             .bimView = inputs_.bimView});
            return;
        // Unsupported gets here only with an unchanged id, as setInputs() forces a rebuild for any
        // other entry; none does not get here, as wanted() never returns it.
        case Shown::unsupported:
        case Shown::none: {
            // A stateless view: a new one for another entry only.
            return;
        }
    }
}

}  // namespace quillory
