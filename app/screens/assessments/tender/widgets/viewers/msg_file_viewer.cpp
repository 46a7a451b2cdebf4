/*
 * Shows one e-mail preview under a toolbar, as a column that is rebuilt whenever the load state
 * changes. Mounting, a change of file and the Retry button each start loadPreview under a new
 * generation number. That coroutine moves loading_, error_ and preview_ from one state to the next
 * and calls showContent after each step. A load that finds its number outdated when it resumes
 * leaves the state alone, so the newest request decides what is on screen. showContent reads only
 * those three fields and the theme, and replaces whatever area_ held.
 */
#include "app/screens/assessments/tender/widgets/viewers/msg_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/services/api/drawing_file_clients.h"
#include "engine/ui/pdf/pdf_document.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/files/file_type_utils.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <cstdio>

namespace quillory {

namespace {

// The icon of an attachment tile and the colour it is drawn in.
struct KindLook {
    char32_t glyph;
    vondi::Argb color;
};

// Several kinds share one look: xlsx, xls and csv are the same green sheet, and pdf and markdown
// differ only in colour.
KindLook kindLook(vondi::SupportedFileType kind) {
    using K = vondi::SupportedFileType;
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later. The unsupported kind leaves the switch and gets the grey look at the end, as
    // would a value outside the list.
    switch (kind) {
        case K::pdf: return {0xE0CC, 0xFFF44336};
        case K::xlsx:
        case K::xls:
        case K::csv: return {0xE0E9, 0xFF4CAF50};
        case K::docx:
        case K::doc: return {0xE0C0, 0xFF2196F3};
        case K::image: return {0xE0F6, 0xFF9C27B0};
        case K::audio: return {0xE118, 0xFFFF9800};
        case K::markdown: return {0xE0CC, 0xFF009688};
        case K::msg: return {0xE10F, 0xFF3F51B5};
        case K::html: return {0xE0C3, 0xFF00BCD4};
        case K::cad: return {0xE4F1, 0xFFFFC107};
        case K::bim: return {0xE061, 0xFF607D8B};
        case K::unsupported: break;
    }
    return {0xE0C0, 0xFF9E9E9E};
}

// Builds the wrapping, left-aligned label used for most texts here; callers then change what
// differs, as the error message does when it centres itself. The widget name is what styles and
// tests find it by, so it is set on each label.
Gtk::Label* plain(const std::string& text, const vondi::TextStyle& style, std::optional<int> weight, vondi::Argb color,
                  const char* name) {
    auto* label = viewers::styledLabel(text, style, weight, color);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    // Breaks inside a word when the word alone is wider than the line. Without it a long address
    // or link in a message would set the minimum width of the whole column.
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    return label;
}

// Adds the slant to the attributes the label already carries and sets the list back, so that
// formatting applied earlier through attributes stays. A new Pango attribute covers the whole text
// unless given a range.
void italic(Gtk::Label& label) {
    auto attributes = label.get_attributes();
    auto style = Pango::Attribute::create_attr_style(Pango::STYLE_ITALIC);
    attributes.insert(style);
    label.set_attributes(attributes);
}

// Works without a file too: the id is then empty and the name absent, which leaves the fallback
// title as the only title given.
FileViewerToolbarFields msgToolbarFields(const MsgFileViewerInputs& inputs) {
    return {.fileUid = inputs.file ? inputs.file->id : std::string(),
            .fileName = inputs.file ? inputs.file->name : std::nullopt,
            .fallbackTitle = "Email",
            .fileType = vondi::SupportedFileType::msg,
            .badge = std::string("MSG")};
}

}  // namespace

// Draws the first state at once: loading_ starts out true, so the spinner is up before onMount
// starts the request.
MsgFileViewer::MsgFileViewer(engine::Ref ref, MsgFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("msg_file_viewer");
    // Reads inputs_, not the parameter, which has been moved from by now.
    pack_start(*Gtk::manage(new FileViewerToolbar(msgToolbarFields(inputs_))), false, false);
    area_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*area_, true, true);
    show_all();
    showContent();
}

MsgFileViewer::~MsgFileViewer() = default;

// The increment happens before the call, so the first load runs as generation 1 and no load ever
// carries the initial 0.
void MsgFileViewer::onMount() { spawn(loadPreview(++generation_)); }

// Reloads when the file's id differs or when either side has no file. With the same id the new
// inputs are stored, but the toolbar and the shown preview stay as they are.
void MsgFileViewer::setInputs(MsgFileViewerInputs inputs) {
    // Must be worked out before the move below, since it compares the old inputs with the new
    // ones.
    const bool reload = !inputs.file || !inputs_.file || inputs.file->id != inputs_.file->id;
    inputs_ = std::move(inputs);
    if (!reload) return;
    viewers::replaceToolbar(*this, *area_, *Gtk::manage(new FileViewerToolbar(msgToolbarFields(inputs_))));
    spawn(loadPreview(++generation_));
}

// Fetches the preview and publishes the outcome, unless a newer load has started meanwhile.
// Example: load 1 is waiting when another file arrives and starts load 2; when load 1 resumes, 1
// no longer equals generation_, so it returns and the spinner of load 2 stays up.
engine::Future<void> MsgFileViewer::loadPreview(std::uint64_t generation) {
    // The earlier error and preview are dropped before the first suspension, so a previous message
    // is not shown while the next one loads.
    loading_ = true;
    error_.reset();
    preview_.reset();
    showContent();
    // Both ids are copied before the first co_await, because setInputs may replace inputs_ while
    // this coroutine is suspended. The request and the log lines then speak of the same file.
    const std::string fileId = inputs_.file ? inputs_.file->id : std::string();
    const std::string assessmentId = inputs_.assessmentId;
    auto current = [this, generation] { return generation == generation_; };
    // The outcome is held in locals until the generation is checked; a late result must not touch
    // the members.
    std::optional<std::string> failure;
    MsgPreview preview;
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        preview = co_await MsgPreviewApi(http).getPreview(assessmentId, fileId);
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    // A failure is logged before the generation check, so an outdated load still leaves its trace
    // in the log. A success is logged only when it is current.
    if (failure) {
        vondi::logError("Failed to load MSG preview: " + engine::ui::pdf::withoutAddresses(*failure),
                        vondi::Json::object({{"fileId", fileId}, {"stackTrace", ""}}));
        if (!current()) co_return;
        // loading_ has to be cleared together with setting error_: showContent tests loading_
        // first and would otherwise go on showing the spinner.
        error_ = "Failed to load email preview: " + *failure;
        loading_ = false;
        showContent();
        co_return;
    }
    if (!current()) co_return;
    preview_ = std::make_shared<MsgPreview>(std::move(preview));
    loading_ = false;
    vondi::logInfo("MSG preview loaded: " + fileId);
    showContent();
}

// Rebuilds the area from the state, testing loading, then error, then a missing preview, then the
// preview itself. Each branch leaves one widget in shown, which the end of the method packs, so a
// new branch must set it too.
void MsgFileViewer::showContent() {
    // Everything shown before is discarded, including scroll position and text selection.
    viewers::clearBox(*area_);
    const auto& theme = viewers::themeOf(*this);
    const auto& text = theme.textTheme;
    const auto& scheme = theme.colorScheme;
    Gtk::Widget* shown = nullptr;
    if (loading_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->start();
        column->pack_start(*spinner, false, false);
        column->pack_start(*plain("Loading email...", text.bodyMedium, std::nullopt, scheme.onSurface, "msg_viewer_loading"),
                           false, false);
        shown = column;
    } else if (error_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        // The inset keeps a long wrapped error away from the edges of the area.
        viewers::setInset(*column, 32);
        column->pack_start(*viewers::glyph(0xE077, 48, scheme.error), false, false);
        auto* message = plain(*error_, text.bodyLarge, std::nullopt, scheme.onSurface, "msg_viewer_error");
        // Justification centres the lines of a wrapped message against each other, while the
        // alignment centres the text block within the label; both are needed for a message of
        // several lines.
        message->set_justify(Gtk::JUSTIFY_CENTER);
        message->set_xalign(0.5);
        column->pack_start(*message, false, false);
        auto* retry = viewers::glyphButton("msg_viewer_retry", 0xE145, "Retry");
        retry->set_halign(Gtk::ALIGN_CENTER);
        // Loads again with the inputs held at the time of the click. The new generation also
        // outdates any load still waiting.
        retry->signal_clicked().connect([this] { spawn(loadPreview(++generation_)); });
        column->pack_start(*retry, false, false);
        shown = column;
    } else if (!preview_) {
        shown = plain("No preview available", text.bodyLarge, std::nullopt, scheme.onSurface, "msg_viewer_none");
    } else {
        const MsgPreview& p = *preview_;
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_name("msg_viewer_column");
        viewers::setInset(*column, 16);

        auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        header->set_name("msg_viewer_header");
        // The pointers refer to strings inside the preview, which stays in place while this method
        // runs. The order of the array is the order of the rows.
        const std::pair<const char*, const std::string*> fields[] = {
            {"From", &p.from}, {"To", &p.to}, {"CC", &p.cc}, {"Date", &p.date}};
        // Counted ahead of the rows because the subject above them depends on it. A subject with
        // From and To gives rows = 2 and a gap of 8 below; a subject alone gives 0 and no gap.
        int rows = 0;
        for (const auto& [label, value] : fields) rows += value->empty() ? 0 : 1;
        vondi::TextStyle subjectStyle = text.titleMedium;
        subjectStyle.fontSize = 16;
        if (!p.subject.empty()) {
            auto* subject = plain(p.subject, subjectStyle, 600, scheme.onSurface, "msg_viewer_subject");
            subject->set_selectable(true);
            subject->set_margin_bottom(rows > 0 ? 8 : 0);
            // The placeholder appears only when the whole header would be empty. A message with a
            // sender but no subject shows just its rows.
            header->pack_start(*subject, false, false);
        } else if (rows == 0) {
            auto* none = plain("(No subject)", subjectStyle, std::nullopt, scheme.onSurfaceVariant, "msg_viewer_subject");
            italic(*none);
            header->pack_start(*none, false, false);
        }
        for (const auto& [label, value] : fields) {
            if (value->empty()) continue;
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
            row->set_name(std::string("msg_viewer_row_") + label);
            row->set_margin_top(4);
            auto* name = plain(std::string(label) + ":", text.bodySmall, 500, scheme.onSurfaceVariant, "msg_viewer_row_label");
            // The minimum width gives the labels a common column, so the values start at the same
            // place in each row.
            name->set_size_request(72, -1);
            // Keeps the label beside the first line when a long list of recipients wraps over
            // several.
            name->set_valign(Gtk::ALIGN_START);
            row->pack_start(*name, false, false);
            auto* shownValue = plain(*value, text.bodySmall, std::nullopt, scheme.onSurface, "msg_viewer_row_value");
            shownValue->set_selectable(true);
            row->pack_start(*shownValue, true, true);
            header->pack_start(*row, false, false);
        }
        column->pack_start(*Gtk::manage(new vondi::AppCard(*header, {.padding = vondi::EdgeInsets::all(16)})), false,
                           false);

        // Three cases: a placeholder for an empty body, the markdown view, or one plain label. The
        // emptiness test comes first, so an empty markdown body gets the placeholder too.
        if (p.body.empty()) {
            auto* none = plain("(No message body)", text.bodyMedium, std::nullopt, scheme.onSurfaceVariant, "msg_viewer_body");
            italic(*none);
            column->pack_start(*none, false, false);
        } else if (p.isMarkdown()) {
            vondi::MarkdownViewOptions options;
            // Shares the style sheet of the markdown file viewer, so a message body and a markdown
            // file look alike.
            options.styleSheet = markdownFileStyleSheet(theme);
            options.namePrefix = "msg_markdown";
            options.selectable = true;
            // Links do nothing; images keep their alt text and nothing is fetched.
            options.onTapLink = [](const vondi::MarkdownLink&) {};
            column->pack_start(*vondi::makeMarkdownView(p.body, options), false, false);
        } else {
            vondi::TextStyle bodyStyle = text.bodyMedium;
            bodyStyle.fontSize = 14;
            auto* body = plain(p.body, bodyStyle, std::nullopt, scheme.onSurface, "msg_viewer_body");
            body->set_selectable(true);
            column->pack_start(*body, false, false);
        }

        // Without attachments the heading is left out as well, so "Attachments (0)" never appears.
        if (!p.attachments.empty()) {
            auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            list->set_name("msg_viewer_attachments");
            auto* heading = plain("Attachments (" + std::to_string(p.attachments.size()) + ")", text.titleSmall, 600,
                                  scheme.onSurface, "msg_viewer_attachments_heading");
            heading->set_margin_bottom(8);
            list->pack_start(*heading, false, false);
            for (const MsgAttachment& attachment : p.attachments) {
                // The kind is judged from both the name and the declared content type, and only
                // picks the icon and its colour.
                const KindLook look = kindLook(msgAttachmentKind(attachment.name, attachment.contentType));
                auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
                tile->set_name("msg_viewer_attachment");
                tile->set_margin_bottom(4);
                tile->pack_start(*viewers::glyph(look.glyph, 16, look.color), false, false);
                // Not made with plain, which would turn on wrapping: a long file name stays on one
                // line and is cut with an ellipsis at its end.
                auto* name = viewers::styledLabel(attachment.name, text.bodySmall, std::nullopt, scheme.onSurface);
                name->set_name("msg_viewer_attachment_name");
                name->set_xalign(0);
                name->set_ellipsize(Pango::ELLIPSIZE_END);
                tile->pack_start(*name, true, true);
                // An empty size text means there is nothing to show, and the name then takes the
                // full width of the tile.
                if (const std::string size = msgAttachmentSize(attachment.size); !size.empty()) {
                    auto* sizeLabel = viewers::styledLabel(size, text.bodySmall, std::nullopt, scheme.onSurfaceVariant);
                    sizeLabel->set_name("msg_viewer_attachment_size");
                    tile->pack_start(*sizeLabel, false, false);
                }
                list->pack_start(*tile, false, false);
            }
            column->pack_start(*list, false, false);
        }
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("msg_viewer_scroller");
        // Without horizontal scrolling the column is held to the width of the viewer, which is
        // what makes the labels wrap; the height scrolls when needed.
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->add(*column);
        shown = scroller;
    }
    area_->pack_start(*shown, true, true);
    area_->show_all();
}

}  // namespace quillory
