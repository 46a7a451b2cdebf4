#include "app/screens/assessments/tender/widgets/page_navigator.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/browser_download.h"
#include "app/screens/assessments/tender/widgets/page_navigator_tiles.h"
#include "app/screens/assessments/tender/widgets/pdf_document_source.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/api/reports_api.h"
#include "engine/ui/pdf/document_ref.h"
#include "engine/ui/pdf/pdf_document.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_type_utils.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <glibmm/main.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cctype>

namespace quillory {

using vondi::SupportedFileType;

namespace {

constexpr char32_t kPagesGlyph = 0xE0CF;    // files
constexpr char32_t kMenuGlyph = 0xE0B7;     // ellipsis-vertical
constexpr vondi::Argb kBlueGrey = 0xFF607D8B;
constexpr vondi::Argb kCyan = 0xFF00BCD4;
constexpr vondi::Argb kAmber = 0xFFFFC107;
constexpr vondi::Argb kGrey = 0xFF9E9E9E;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

char32_t titleGlyphFor(SupportedFileType type) {
    switch (type) {
    case SupportedFileType::xlsx:
    case SupportedFileType::xls: return rail_glyphs::kSheet;
    case SupportedFileType::pdf:
    case SupportedFileType::cad: return kPagesGlyph;
    default: return vondi::supportedFileTypeGlyph(type);
    }
}

// Waits until the shared document is no longer loading.
engine::Future<void> settled(std::shared_ptr<engine::ui::pdf::SharedDocument> shared) {
    using Status = engine::ui::pdf::SharedDocument::Status;
    if (shared->status() != Status::loading) co_return;
    engine::Completer<void> done;
    engine::Subscription listening = shared->listen([shared = shared.get(), done]() mutable {
        if (shared->status() != Status::loading && !done.isCompleted()) done.complete();
    });
    co_await done.future();
}

}  // namespace

RailLayout railLayoutFor(int width) {
    if (width < 64) return RailLayout::collapsed;
    if (width < 180) return RailLayout::compact;
    return RailLayout::normal;
}

RailFileKind railFileKind(SupportedFileType type) {
    const auto tint = vondi::supportedFileTypeTint(type);
    switch (type) {
    case SupportedFileType::pdf: return {"PDF", tint, RailBody::pages};
    case SupportedFileType::xlsx: return {"Excel", tint, RailBody::sheets};
    case SupportedFileType::xls: return {"Excel (Legacy)", tint, RailBody::sheets};
    case SupportedFileType::csv: return {"CSV", tint, RailBody::card};
    case SupportedFileType::docx: return {"Word", tint, RailBody::card};
    case SupportedFileType::doc: return {"Word (Legacy)", tint, RailBody::card};
    case SupportedFileType::image: return {"Image", tint, RailBody::card};
    case SupportedFileType::audio: return {"Audio", tint, RailBody::card};
    case SupportedFileType::markdown: return {"Markdown", tint, RailBody::card};
    case SupportedFileType::msg: return {"Email", tint, RailBody::card};
    case SupportedFileType::html: return {"HTML", kCyan, RailBody::card};
    case SupportedFileType::cad: return {"CAD Drawing", kAmber, RailBody::pages};
    case SupportedFileType::bim: return {"BIM Model", kBlueGrey, RailBody::card};
    case SupportedFileType::unsupported: break;
    }
    return {"File", kGrey, RailBody::card};
}

std::string railTitle(SupportedFileType type, int count) {
    const RailFileKind kind = railFileKind(type);
    if (kind.body == RailBody::pages) return "Pages (" + std::to_string(count) + ")";
    if (kind.body == RailBody::sheets) return "Sheets (" + std::to_string(count) + ")";
    return kind.label;
}

std::optional<std::string> thumbnailNameFor(const std::optional<std::vector<std::string>>& names, int page) {
    if (!names || page < 0 || page >= static_cast<int>(names->size())) return std::nullopt;
    std::string name = trimmed((*names)[page]);
    if (name.empty()) return std::nullopt;
    return name;
}

std::string sheetLabelFor(const std::optional<std::vector<std::string>>& names, int page) {
    if (names && page >= 0 && page < static_cast<int>(names->size())) return (*names)[page];
    return "Sheet " + std::to_string(page + 1);
}

bool canExportTakeoff(const vondi::AssessmentFile& file) {
    const std::string name = lower(file.name.value_or(""));
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) return true;
    const std::string mime = lower(file.file && file.file->contentType ? *file.file->contentType : "");
    return mime.find("pdf") != std::string::npos;
}

std::string deleteQuestionFor(const vondi::AssessmentFile& file) {
    const std::string name = file.name ? *file.name : std::string("this file");
    return "Are you sure you want to delete \"" + name + "\"?";
}

PageNavigator::PageNavigator(engine::Ref ref, PageNavigatorInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("page_navigator");
    type_ = vondi::FileTypeUtils::detect(*inputs_.file);
    pageCount_ = 1;
    content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    // The rail takes whatever width its host gives; its content follows once laid out again.
    auto* clip = Gtk::make_managed<Gtk::ScrolledWindow>();
    clip->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    clip->set_shadow_type(Gtk::SHADOW_NONE);
    clip->add(*content_);
    pack_start(*clip, true, true);
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        const RailLayout next = railLayoutFor(allocation.get_width());
        if (next == layout_ || relayout_.connected()) return;
        // Not within the allocation itself: the new children ask for sizes of their own.
        relayout_ = Glib::signal_idle().connect([this] {
            const RailLayout now = railLayoutFor(get_allocated_width());
            if (now != layout_) {
                layout_ = now;
                rebuild();
            }
            return false;
        });
    });
    rebuild();
}

PageNavigator::~PageNavigator() {
    relayout_.disconnect();
    selectionTimer_.cancel();
    documentListener_.cancel();
}

void PageNavigator::onMount() { spawn(loadPdfIfNeeded()); }

void PageNavigator::update(PageNavigatorInputs inputs) {
    const bool sameFile = inputs.file && inputs_.file && inputs.file->id == inputs_.file->id;
    const auto previewId = [](const PageNavigatorInputs& in) -> std::optional<std::string> {
        if (in.file && in.file->previewFile) return in.file->previewFile->id;
        return std::nullopt;
    };
    const bool previewChanged = previewId(inputs) != previewId(inputs_);
    const bool pageChanged = inputs.currentPage != inputs_.currentPage;
    // What the tiles and the menu are made from; a change of the current page only moves the highlight.
    const bool shapeChanged = !sameFile || previewChanged || inputs.totalPages != inputs_.totalPages ||
                              inputs.sheetNames != inputs_.sheetNames || inputs.file->name != inputs_.file->name ||
                              static_cast<bool>(inputs.onDelete) != static_cast<bool>(inputs_.onDelete);
    inputs_ = std::move(inputs);
    type_ = vondi::FileTypeUtils::detect(*inputs_.file);
    if (!sameFile || pageChanged) pendingPage_.reset();
    // A pick made on the previous file is not handed over for this one.
    if (!sameFile) selectionTimer_.cancel();
    if (!sameFile || previewChanged) spawn(loadPdfIfNeeded());
    if (!shapeChanged) {
        refreshSelection();
        return;
    }
    dropMenu();
    rebuild();
}

std::optional<vondi::S3Object> PageNavigator::companionOf() const {
    if (inputs_.file->previewFile) return inputs_.file->previewFile;
    if (companion_ && companionFileId_ == inputs_.file->id) return companion_;
    return std::nullopt;
}

bool PageNavigator::hasRenderablePages() const {
    if (type_ == SupportedFileType::pdf) return true;
    return type_ == SupportedFileType::cad && companionOf().has_value();
}

std::string PageNavigator::title() const {
    return railTitle(type_, hasRenderablePages() ? pageCount_ : inputs_.totalPages);
}

void PageNavigator::dropDocument() {
    documentListener_.cancel();
    document_.reset();
    thumbnailCache_.clear();
    renderingAt_.clear();
    thumbnailsOf_.reset();
}

void PageNavigator::showTotalOnly() {
    // A load started for the previous file ends here, with its spinners, and its document goes.
    ++loadGeneration_;
    dropDocument();
    loadedFileId_.reset();
    loading_ = false;
    loaded_ = false;
    pageCount_ = inputs_.totalPages;
    rebuild();
}

engine::Future<void> PageNavigator::loadPdfIfNeeded() {
    if (!hasRenderablePages()) {
        showTotalOnly();
        if (type_ == SupportedFileType::cad) co_await ensureCompanion();
        co_return;
    }
    const std::string fileId = inputs_.file->id;
    if (loadedFileId_ == fileId && document_ && document_->document()) co_return;
    std::optional<vondi::S3Object> source = companionOf();
    if (!source && inputs_.file->file) source = inputs_.file->file;
    if (!source) {
        showTotalOnly();
        co_return;
    }
    loadedFileId_ = fileId;
    dropDocument();
    loading_ = true;
    loaded_ = false;
    const std::uint64_t generation = ++loadGeneration_;
    rebuild();
    const auto stillHere = [this, generation, fileId] {
        return generation == loadGeneration_ && inputs_.file->id == fileId;
    };
    try {
        co_await waitForMainPdfReady(*inputs_.file);
        if (!stillHere()) co_return;
        co_await engine::delay(kAfterViewerReady);
        if (!stillHere()) co_return;
        auto ref = co_await pdfDocumentRefForFile(*inputs_.file, *source);
        if (!stillHere()) co_return;
        document_ = engine::ui::pdf::SharedDocument::acquire(std::move(ref));
        documentListener_ = document_->listen([this] { onDocumentChanged(); });
        auto shared = document_;
        co_await settled(shared);
        if (!stillHere()) co_return;
        if (!shared->document() || shared->status() == engine::ui::pdf::SharedDocument::Status::failed) {
            throw std::runtime_error(shared->error().empty() ? std::string("document failed to load") : shared->error());
        }
        pageCount_ = shared->document()->pageCount();
        loadedFileId_ = fileId;
        loading_ = false;
        loaded_ = true;
        rebuild();
        co_return;
    } catch (const engine::AbortedError&) {
        throw;
    } catch (...) {
        vondi::logError("Error loading PDF for thumbnails: " + vondi::errorText(std::current_exception()));
    }
    if (!stillHere()) co_return;
    pageCount_ = inputs_.totalPages;
    loading_ = false;
    rebuild();
}

void PageNavigator::onDocumentChanged() {
    if (!document_ || !document_->document() ||
        document_->status() != engine::ui::pdf::SharedDocument::Status::ready) {
        return;
    }
    const int count = document_->document()->pageCount();
    const bool changed = count != pageCount_ || !loaded_ || loading_;
    pageCount_ = count;
    loadedFileId_ = inputs_.file->id;
    loading_ = false;
    loaded_ = true;
    if (changed) {
        rebuild();
    } else if (thumbnailsOf_.lock() != document_->document()) {
        // Reopened: the tiles drop the old renders and ask again.
        for (Tile* tile : tiles_) tile->renderArrived();
    }
}

engine::Future<void> PageNavigator::ensureCompanion() {
    const std::string fileId = inputs_.file->id;
    if (companionRequestedFor_ == fileId) co_return;
    companionRequestedFor_ = fileId;
    try {
        auto http = co_await read(vondi::httpClientProvider.future());
        vondi::S3Object preview = co_await AssessmentFilesApi(http).ensureCadPreview(fileId);
        if (inputs_.file->id != fileId) co_return;
        companion_ = std::move(preview);
        companionFileId_ = fileId;
    } catch (const engine::AbortedError&) {
        throw;
    } catch (...) {
        vondi::logWarning("Companion PDF unavailable for drawing " + fileId + ": " +
                          vondi::errorText(std::current_exception()));
        co_return;
    }
    co_await loadPdfIfNeeded();
}

void PageNavigator::handlePageSelection(int page) {
    pendingPage_ = page;
    refreshSelection();
    selectionTimer_.cancel();
    selectionTimer_.start(kSelectionDelay, [this, page] {
        // The host may rebuild the rail with new inputs, or remove it, from within the callback.
        const std::weak_ptr<bool> alive = alive_;
        if (const auto callback = inputs_.onPageSelected) callback(page);
        if (alive.expired()) return;
        pendingPage_.reset();
        refreshSelection();
    });
}

engine::Future<void> PageNavigator::exportTakeoff() {
    if (exporting_) co_return;
    exporting_ = true;
    refreshMenu();
    BuildContextExtensions::showInfoToast(*this, "Composing the take-off…");
    try {
        auto http = co_await read(vondi::httpClientProvider.future());
        TakeoffReportResult report = co_await AssessmentFilesApi(http).exportTakeoffReport(inputs_.assessmentId,
                                                                                           inputs_.file->id);
        ReportPdfDownload pdf = co_await ReportsApi(http).downloadReportPdf(report.id);
        const DownloadOutcome outcome =
            co_await triggerBrowserDownload(std::move(pdf.bytes), pdf.fileName, "application/pdf");
        if (outcome == DownloadOutcome::saved) {
            BuildContextExtensions::showSuccessToast(*this, std::to_string(report.marks) + " measurements on " +
                                                                std::to_string(report.pages) + " sheets exported");
        } else {
            // Composed but not saved: no success to report.
            vondi::logInfo("PageNavigator: take-off export not saved (save dialog cancelled)");
        }
    } catch (const engine::AbortedError&) {
        throw;
    } catch (...) {
        vondi::logError("PageNavigator: take-off export failed: " + vondi::errorText(std::current_exception()));
        BuildContextExtensions::showErrorToast(*this, "Could not export the take-off.");
    }
    exporting_ = false;
    refreshMenu();
}

engine::Future<void> PageNavigator::showDeleteConfirmation() {
    const vondi::AppThemeData& theme = viewers::themeOf(*this);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->set_name("delete_file_dialog");
    card->set_size_request(380, -1);
    const auto plain = [](const std::string& text, const char* name) {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_use_markup(false);
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_max_width_chars(48);
        label->set_name(name);
        return label;
    };
    auto* heading = plain("Delete File", "delete_file_title");
    vondi::setLabelTextStyle(*heading, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
    card->pack_start(*heading, false, false);
    card->pack_start(*plain(deleteQuestionFor(*inputs_.file), "delete_file_question"), false, false);
    auto* warning = plain("This will also remove all related indexes and cannot be undone.", "delete_file_warning");
    vondi::setLabelTextStyle(*warning, theme.textTheme.bodySmall, theme.colorScheme.error);
    card->pack_start(*warning, false, false);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name("delete_file_cancel");
    auto* confirm = Gtk::make_managed<Gtk::Button>("Delete");
    confirm->set_name("delete_file_confirm");
    confirm->get_style_context()->add_class("destructive-action");
    viewers::setFill(*confirm, theme.colorScheme.error, 8, 12, 4);
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*confirm, false, false);
    card->pack_start(*actions, false, false);
    detail::styleDialogCard(*this, *card, 16);
    card->show_all();
    engine::ui::OverlayEntryOptions options;
    options.name = "delete_file_entry";
    std::optional<bool> chosen =
        co_await openEntryDialog<bool>(*this, *card, options, [cancel, confirm](EntryClose<bool> close) {
            cancel->signal_clicked().connect([close] { close(false); });
            confirm->signal_clicked().connect([close] { close(true); });
        });
    if (chosen && *chosen && inputs_.onDelete) {
        const auto callback = inputs_.onDelete;
        const auto file = inputs_.file;
        callback(*file);
    }
}

void PageNavigator::rebuild() {
    const vondi::AppThemeData& theme = viewers::themeOf(*this);
    viewers::setFill(*this, theme.colorScheme.surfaceContainerLowest, 0, 0, 0);
    // The header stays while only the rail's state changes, so an open menu stays open while pages load.
    if (!header_ || headerStale_ || headerLayout_ != layout_) {
        if (header_) {
            content_->remove(*header_);
            delete header_;
        }
        header_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        header_->set_name("rail_header");
        buildHeader(*header_);
        content_->pack_start(*header_, false, false);
        content_->reorder_child(*header_, 0);
        header_->show_all();
        headerLayout_ = layout_;
        headerStale_ = false;
    }
    refreshHeader();
    if (body_) {
        content_->remove(*body_);
        delete body_;
    }
    tiles_.clear();
    sheetTiles_.clear();
    body_ = buildBody();
    content_->pack_start(*body_, true, true);
    body_->show_all();
}

void PageNavigator::refreshHeader() {
    const std::string text = title();
    titleIcon_->set_tooltip_text(layout_ == RailLayout::collapsed ? text : std::string());
    if (!titleLabel_) return;
    titleLabel_->set_text(text);
    titleLabel_->set_visible(!loading_);
    headerSpinner_->set_visible(loading_);
    if (loading_) {
        headerSpinner_->start();
    } else {
        headerSpinner_->stop();
    }
}

void PageNavigator::buildHeader(Gtk::Box& into) {
    const vondi::AppThemeData& theme = viewers::themeOf(*this);
    titleLabel_ = nullptr;
    headerSpinner_ = nullptr;
    titleIcon_ = viewers::glyph(titleGlyphFor(type_), 18, theme.colorScheme.onSurfaceVariant);
    titleIcon_->set_name("rail_title_icon");
    if (layout_ == RailLayout::collapsed) {
        into.set_border_width(4);
        titleIcon_->set_halign(Gtk::ALIGN_CENTER);
        into.pack_start(*titleIcon_, false, false);
        auto* menu = buildFileActions();
        menu->set_halign(Gtk::ALIGN_CENTER);
        into.pack_start(*menu, false, false);
        return;
    }
    into.set_border_width(layout_ == RailLayout::compact ? 6 : 8);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*titleIcon_, false, false);
    headerSpinner_ = Gtk::make_managed<Gtk::Spinner>();
    headerSpinner_->set_name("rail_header_spinner");
    headerSpinner_->set_no_show_all(true);
    row->pack_start(*headerSpinner_, false, false);
    titleLabel_ = viewers::styledLabel("", theme.textTheme.titleSmall, 600, theme.colorScheme.onSurface);
    titleLabel_->set_name("rail_title");
    titleLabel_->set_no_show_all(true);
    titleLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    titleLabel_->set_xalign(0);
    row->pack_start(*titleLabel_, true, true);
    row->pack_end(*buildFileActions(), false, false);
    into.pack_start(*row, false, false);
}

Gtk::MenuButton* PageNavigator::buildFileActions() {
    exportEntry_ = nullptr;
    exportLabel_ = nullptr;
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->set_name("file-actions");
    button->set_tooltip_text("File actions");
    button->set_size_request(32, 32);
    button->set_relief(Gtk::RELIEF_NONE);
    vondi::setOwnStylesheet(*button, "rail-file-actions", "* { padding: 0; min-width: 32px; min-height: 32px; }");
    button->set_valign(Gtk::ALIGN_CENTER);
    button->add(*viewers::glyph(kMenuGlyph, 18));
    auto* popover = Gtk::make_managed<Gtk::Popover>(*button);
    popover->set_name("file-actions-menu");
    popover->set_transitions_enabled(false);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    list->set_border_width(4);
    const auto entry = [&](const char* name, const std::string& label, std::function<void()> action) {
        auto* item = Gtk::make_managed<Gtk::Button>();
        item->set_name(name);
        item->set_relief(Gtk::RELIEF_NONE);
        auto* text = Gtk::make_managed<Gtk::Label>(label);
        text->set_xalign(0);
        text->set_name(std::string(name) + "-label");
        item->add(*text);
        item->signal_clicked().connect([popover, action = std::move(action)] {
            popover->popdown();
            action();
        });
        list->pack_start(*item, false, false);
        return std::pair<Gtk::Button*, Gtk::Label*>(item, text);
    };
    entry("download", "Download", [this] {
        if (const auto callback = inputs_.onDownload) {
            const auto file = inputs_.file;
            callback(*file);
        }
    });
    if (canExportTakeoff(*inputs_.file)) {
        auto [item, text] = entry("exportTakeoff", "Export take-off (PDF)", [this] { spawn(exportTakeoff()); });
        exportEntry_ = item;
        exportLabel_ = text;
    }
    if (inputs_.onDelete) entry("delete", "Delete", [this] { spawn(showDeleteConfirmation()); });
    list->show_all();
    popover->add(*list);
    button->set_popover(*popover);
    refreshMenu();
    return button;
}

void PageNavigator::dropMenu() {
    // Rebuilt with the new inputs' entries.
    headerStale_ = true;
}

void PageNavigator::refreshMenu() {
    if (!exportEntry_) return;
    exportLabel_->set_text(exporting_ ? "Exporting take-off…" : "Export take-off (PDF)");
    exportEntry_->set_sensitive(!exporting_);
}

Gtk::Widget* PageNavigator::buildBody() {
    const RailFileKind kind = railFileKind(type_);
    if (kind.body == RailBody::card) return buildFileInfo();
    if (loading_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("rail_body_spinner");
        spinner->set_size_request(24, 24);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        return spinner;
    }
    return kind.body == RailBody::sheets ? buildSheetList() : buildPageGrid();
}

}  // namespace quillory
