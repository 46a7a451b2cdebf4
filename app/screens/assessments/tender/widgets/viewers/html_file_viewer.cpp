/*
 * Shows a file's text either from the item itself, at once, or after a fetch from storage that
 * starts on mount. The outcome is kept in loading_, error_ and content_, and showContent rebuilds
 * the area below the toolbar from these, so it has to run after they change. A generation counter
 * tells a running fetch whether its result is still wanted.
 */
#include "app/screens/assessments/tender/widgets/viewers/html_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "engine/ui/pdf/pdf_document.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/html_sanitizer.h"
#include "vondi_common/widgets/html/summary_html_body.h"

#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

namespace quillory {

namespace {

// Bytes that aren't valid UTF-8 are replaced instead of failing the whole file. The length is
// passed because the buffer needn't end in a null, and GLib's result is a new allocation that has
// to be freed here.
std::string lenientUtf8(const vondi::Bytes& bytes) {
    gchar* valid = g_utf8_make_valid(reinterpret_cast<const gchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
    std::string text(valid);
    g_free(valid);
    return text;
}

FileViewerToolbarFields htmlToolbarFields(const FileViewerItem& item) {
    return {.fileUid = item.id,
            .fileName = item.name,
            .fallbackTitle = "HTML",
            .fileType = vondi::SupportedFileType::html,
            .badge = std::string("HTML")};
}

}  // namespace

HtmlFileViewer::HtmlFileViewer(engine::Ref ref, HtmlFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("html_file_viewer");
    pack_start(*Gtk::manage(new FileViewerToolbar(htmlToolbarFields(inputs_.item))), false, false);
    area_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*area_, true, true);
    show_all();
    // Inline HTML shows at once, with no loading state.
    if (inputs_.item.htmlText || !inputs_.item.s3Object) {
        content_ = inputs_.item.htmlText;
        showContent();
    } else {
        // Only marks the load as due; the fetch itself waits for onMount. An item with neither
        // text nor object took the branch above and shows the empty message.
        loading_ = true;
    }
}

// The flag is shared with the progress listener; clearing it marks the viewer as gone for whoever
// still holds it.
HtmlFileViewer::~HtmlFileViewer() { *alive_ = false; }

void HtmlFileViewer::onMount() {
    if (loading_) startLoad();
}

void HtmlFileViewer::setInputs(HtmlFileViewerInputs inputs) {
    // Compared before inputs_ is overwritten. Only a new id rebuilds the toolbar and loads again;
    // with the same id the inputs are stored and the screen stays as it is.
    const bool reload = inputs.item.id != inputs_.item.id;
    inputs_ = std::move(inputs);
    if (!reload) return;
    viewers::replaceToolbar(*this, *area_, *Gtk::manage(new FileViewerToolbar(htmlToolbarFields(inputs_.item))));
    startLoad();
}

void HtmlFileViewer::startLoad() {
    // Raised before the inline branch as well, so switching to inline text also outdates a fetch
    // still running.
    ++generation_;
    if (inputs_.item.htmlText || !inputs_.item.s3Object) {
        content_ = inputs_.item.htmlText;
        error_.reset();
        loading_ = false;
        showContent();
        return;
    }
    spawn(loadContent(generation_));
}

engine::Future<void> HtmlFileViewer::loadContent(std::uint64_t generation) {
    // A copy, since setInputs may replace inputs_ while this coroutine is suspended.
    const vondi::S3Object object = *inputs_.item.s3Object;
    loading_ = true;
    error_.reset();
    content_.reset();
    transfer_ = {0, object.size};
    showContent();
    // True while no later load has started and the item is the same. It is asked after the await,
    // before any member is written.
    auto current = [this, generation, id = inputs_.item.id] { return generation == generation_ && inputs_.item.id == id; };
    // Each progress notice redraws through showContent, but not once loading has ended.
    const auto onProgress = transferProgressListener(alive_, current, transfer_, object.size, [this] {
        if (loading_) showContent();
    });
    auto fetching = object.getBinary(onProgress);
    std::optional<std::string> text;
    std::exception_ptr failure;
    try {
        text = lenientUtf8(co_await fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is logged even when the load is outdated; only the change to the screen depends
    // on current().
    if (failure) {
        const std::string message = vondi::errorText(failure);
        vondi::logError("Error loading HTML file: " + engine::ui::pdf::withoutAddresses(message),
                        vondi::Json::object({{"fileId", object.id},
                                             {"stackTrace", engine::ui::pdf::withoutAddresses(
                                                                fetching.hasError() ? fetching.stackText() : "")}}));
        if (!current()) co_return;
        error_ = "Failed to load document: " + message;
        loading_ = false;
        showContent();
        co_return;
    }
    // Text that arrives for an earlier item is dropped here.
    if (!current()) co_return;
    content_ = std::move(text);
    loading_ = false;
    showContent();
}

// Loading wins over an error, and an error over content, so old text can't show through either.
// The area is emptied first, which leaves exactly one child after each call.
void HtmlFileViewer::showContent() {
    viewers::clearBox(*area_);
    const auto& theme = viewers::themeOf(*this);
    const auto& scheme = theme.colorScheme;
    Gtk::Widget* shown = nullptr;
    if (loading_) {
        shown = Gtk::manage(new FileTransferLoading("Loading document:", transfer_.received, transfer_.expected));
        shown->set_name("html_viewer_loading");
    } else if (error_) {
        auto* text = viewers::centredMessage("html_viewer_error", *error_, theme.textTheme.bodyLarge, scheme.error);
        viewers::setInset(*text, 24);
        shown = text;
    } else if (!content_ || viewers::withoutLeadingBlanks(*content_).empty()) {
        auto* text = viewers::styledLabel("No content available.", theme.textTheme.bodyLarge, std::nullopt,
                                          scheme.onSurfaceVariant);
        text->set_name("html_viewer_empty");
        shown = text;
    } else if (isStandaloneHtmlDocument(*content_)) {
        // The whole document, sanitised, in a view with scripts and network off.
        auto* view = Gtk::manage(new InteractiveHtmlView(ref(), *content_));
        view->set_name("html_viewer_document");
        shown = view;
    } else {
        Gtk::Widget* body = nullptr;
        // Reading front() relies on the emptiness test above. Text such as "<p>Hi</p>" goes to the
        // fragment view, "# Title" to markdown.
        if (viewers::withoutLeadingBlanks(*content_).front() == '<') {
            body = Gtk::manage(new vondi::SummaryHtmlBody(ref(), *content_, false));
            body->set_name("html_viewer_fragment");
        } else {
            body = makeAppMarkdownBody({.data = *content_, .selectable = true});
            body->set_name("html_viewer_markdown");
        }
        shown = viewers::insetScroller("html_viewer_scroller", *body, 24);
    }
    area_->pack_start(*shown, true, true);
    area_->show_all();
}

}  // namespace quillory
