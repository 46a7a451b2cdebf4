/*
 * Picks one of five viewports from the inputs and builds its widgets: a structured document, an
 * HTML view for a whole page or for a fragment, a progress card, or a prompt to generate. The
 * constructor and setInputs both go through summaryViewportFor, and rebuildViewport then builds
 * the content with a status slot above it. When a content viewport stays the same, setInputs
 * pushes the new values into the existing view instead of creating another. The builders read
 * inputs_ and viewport_, so both must be current before they run. A theme change rebuilds the
 * pane's own parts and leaves a content view in place.
 */
#include "app/screens/assessments/tender/widgets/assessment_summary_pane.h"

#include "app/screens/assessments/document/remote_ui_assessment_document_view.h"
#include "app/screens/assessments/tender/widgets/agent_views_look.h"
#include "app/widgets/interactive_html/html_document_rules.h"
#include "app/widgets/interactive_html/html_summary_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/remote_ui/remote_ui_host_value.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/text.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

namespace quillory {

namespace {

// An absent summary and one of nothing but whitespace count the same here, so "  \n" is no text.
bool hasText(const std::optional<std::string>& text) {
    return text && !vondi::trimWhitespace(*text).empty();
}

// Blank lines before the text are dropped: the view starts at its first word.
std::string withoutLeadingSpace(const std::string& text) {
    // The first line's indentation goes along with the blank lines: "\n\n  Scope" becomes "Scope".
    // Text that is all whitespace has no first word, and substr would throw on npos, so that case
    // returns an empty string.
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Converts an event argument by recursion, so lists and maps nest to whatever depth the value has.
// Each accessor is dereferenced only under the kind it belongs to; a new kind needs its own case
// here, or it falls through to the default Json at the end.
vondi::Json summaryEventJson(const vondi::RemoteUiValue& value) {
    switch (value.kind()) {
    case vondi::RemoteUiValue::Kind::absent: return vondi::Json();
    case vondi::RemoteUiValue::Kind::flag: return vondi::Json(*value.flag());
    case vondi::RemoteUiValue::Kind::integer: return vondi::Json(*value.integer());
    case vondi::RemoteUiValue::Kind::real: return vondi::Json(*value.real());
    case vondi::RemoteUiValue::Kind::text: return vondi::Json(std::string_view(*value.text()));
    case vondi::RemoteUiValue::Kind::list: {
        // Starting from array() keeps an empty list an empty array; a default Json would not say
        // that it was a list. The map case starts from object() for the same reason.
        vondi::Json out = vondi::Json::array();
        for (const auto& item : *value.list()) out.push_back(summaryEventJson(item));
        return out;
    }
    case vondi::RemoteUiValue::Kind::map: {
        vondi::Json out = vondi::Json::object();
        for (const auto& [key, item] : *value.map()) out[key] = summaryEventJson(item);
        return out;
    }
    }
    return vondi::Json();
}

// The result is never a null pointer: absent data, or data that is not an object (an array, say),
// gives an empty set of host values. Only the top-level keys become entries; whatever is nested
// below stays inside its value.
vondi::RemoteUiHostDataPtr summaryDocumentData(const std::optional<vondi::Json>& data) {
    auto out = std::make_shared<vondi::RemoteUiHostData>();
    if (data && data->is_object()) {
        for (const auto& [key, value] : data->items()) out->emplace_back(key, vondi::RemoteUiHostValue::fromJson(value));
    }
    return out;
}

// The order is start, top, end, bottom, not the top-first order of CSS. The generating strip
// passes 12, 12, 12, 0, which leaves no gap of its own between it and the content below.
void setMargins(Gtk::Widget& widget, int start, int top, int end, int bottom) {
    widget.set_margin_start(start);
    widget.set_margin_top(top);
    widget.set_margin_end(end);
    widget.set_margin_bottom(bottom);
}

// Both settings are needed: xalign centres the text within the label's width, while justify
// centres the lines of a wrapped text against each other.
Gtk::Label* centredText(const std::string& name, const std::string& text, const vondi::TextStyle& style,
                        vondi::Argb color) {
    auto* label = agentLabel(name, text);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_xalign(0.5);
    styleAgentLabel(*label, style, color);
    return label;
}

}  // namespace

// An absent format is not structured. Upper-casing is ASCII only, so the result does not change
// with the locale, and the constant it is compared with has to be upper case itself to match at
// all.
bool isStructuredSummaryFormat(const std::optional<std::string>& contentFormat) {
    if (!contentFormat) return false;
    std::string format(vondi::trimWhitespace(*contentFormat));
    for (char& c : format) c = g_ascii_toupper(c);
    return format == vondi::kStructuredSummaryFormat;
}

// The order of the tests is the precedence: a structured document wins even when a summary text
// exists beside it, and a whole HTML page wins over plain text. The later code relies on what each
// answer guarantees: structured means inputs.document is set, htmlDocument means inputs.summary is
// set.
SummaryViewport summaryViewportFor(const AssessmentSummaryPaneInputs& inputs) {
    if (inputs.document && isStructuredSummaryFormat(inputs.contentFormat)) return SummaryViewport::structured;
    if (inputs.summary && isStandaloneHtmlDocument(*inputs.summary)) return SummaryViewport::htmlDocument;
    // A document in another format with no text at all has nothing to show: the empty states.
    const bool anyText = inputs.summary && !inputs.summary->empty();
    // A blank but non-empty summary counts as text only beside a document. For example "  " with a
    // document in another format gives htmlText, while "  " without one falls through to the empty
    // states.
    if (hasText(inputs.summary) || (inputs.document && anyText)) return SummaryViewport::htmlText;
    return inputs.isGenerating ? SummaryViewport::firstRun : SummaryViewport::generatePrompt;
}

// All three conditions must hold. With no text yet the offer to write one comes from the empty
// state's own button instead, so the two do not appear together.
bool AssessmentSummaryPane::canRegenerate(bool isGenerating, const std::function<void()>& onRegenerate,
                                          const std::optional<std::string>& summary) {
    return onRegenerate && !isGenerating && hasText(summary);
}

// When regenerating is not allowed the box is left empty, with its name but no button. The
// callback is copied into the click handler, so a button keeps the one it was built with; the pane
// replaces the whole button to change it.
SummaryRegenerateButton::SummaryRegenerateButton(const std::optional<std::string>& summary, bool isGenerating,
                                                 std::function<void()> onRegenerate)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    set_name("summary_regenerate");
    if (!AssessmentSummaryPane::canRegenerate(isGenerating, onRegenerate, summary)) return;
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name("summary_regenerate_button");
    button->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->pack_start(*agentIcon("refresh", 16), false, false);
    auto* label = Gtk::manage(new Gtk::Label("Regenerate"));
    label->set_name("summary_regenerate_label");
    row->pack_start(*label, false, false);
    setMargins(*row, 12, 8, 12, 8);
    button->add(*row);
    button->signal_clicked().connect([onRegenerate = std::move(onRegenerate)] { onRegenerate(); });
    pack_start(*button, false, false);
}

// The first build runs before the pane is mounted, so its colours are provisional until onMount
// restyles it. rebuildViewport also creates status_, which is null until then and which
// rebuildStatus dereferences.
AssessmentSummaryPane::AssessmentSummaryPane(engine::Ref ref, AssessmentSummaryPaneInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      top_(Gtk::ORIENTATION_HORIZONTAL),
      area_(Gtk::ORIENTATION_VERTICAL) {
    set_name("assessment_summary_pane");
    top_.set_name("summary_pane_top");
    area_.set_name("summary_pane_viewport");
    pack_start(top_, false, false);
    pack_start(area_, true, true);
    rebuildTop();
    rebuildViewport();
    show_all();
}

// top_ and area_ are members held by value, and members are destroyed before the Gtk::Box base.
// They are taken out of the box here, while both it and they are still whole.
AssessmentSummaryPane::~AssessmentSummaryPane() {
    for (Gtk::Widget* own : {static_cast<Gtk::Widget*>(&top_), static_cast<Gtk::Widget*>(&area_)}) {
        if (own->get_parent()) remove(*own);
    }
}

void AssessmentSummaryPane::onMount() {
    // Built before it had a theme: the pane's own parts take the subtree's now.
    restyle(vondi::appThemeOf(*this));
    theme_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
}

// The theme argument is unused because the builders look the theme up themselves through
// appThemeOf. The empty states have colours baked into their labels and icons, so they are built
// anew; for a content viewport only the strip is, which keeps summaryView_ and documentView_
// pointing at the same widgets.
void AssessmentSummaryPane::restyle(const vondi::AppThemeData&) {
    rebuildTop();
    if (viewport_ == SummaryViewport::firstRun || viewport_ == SummaryViewport::generatePrompt) {
        rebuildViewport();
    } else {
        rebuildStatus();
    }
}

// inputs_ is replaced first, since everything below reads it. The regenerate button is rebuilt on
// every call because it holds its own copy of the callback.
void AssessmentSummaryPane::setInputs(AssessmentSummaryPaneInputs inputs) {
    inputs_ = std::move(inputs);
    rebuildTop();
    const SummaryViewport next = summaryViewportFor(inputs_);
    // The same content view takes the new inputs; the strip above it follows the generating flag.
    const bool keep = next == viewport_ && (next == SummaryViewport::htmlDocument || next == SummaryViewport::htmlText ||
                                            next == SummaryViewport::structured);
    // The two empty states are rebuilt even when the viewport does not change, as their text and
    // button depend on whether onRegenerate is given.
    if (!keep) {
        rebuildViewport();
        return;
    }
    // Comparing with the flag the strip was last built for avoids needless work: false to true
    // adds the strip, true to false removes it, and an equal value leaves it and its spinner
    // alone.
    if (builtGenerating_ != inputs_.isGenerating) rebuildStatus();
    // At most one of the two view pointers is set, according to the viewport, so only the matching
    // block runs. The fields passed here must stay in step with those in buildContent, or a kept
    // view would differ from a newly built one.
    if (summaryView_) {
        HtmlSummaryViewInputs html{.text = next == SummaryViewport::htmlText
                                               ? withoutLeadingSpace(inputs_.summary.value_or(""))
                                               : inputs_.summary.value_or(""),
                                   .renderPayload = inputs_.renderPayload,
                                   .onAnchoredEdit = inputs_.onAnchoredEdit,
                                   .ownScrolling = next == SummaryViewport::htmlText};
        summaryView_->setInputs(std::move(html));
    }
    // documentView_ exists only in the structured viewport, and staying in it means the new inputs
    // carry a document too, so the dereference below holds.
    if (documentView_) {
        RemoteUiAssessmentDocumentInputs document;
        document.document = *inputs_.document;
        document.data = summaryDocumentData(inputs_.documentData);
        // The handler reads inputs_ when the event arrives rather than capturing the callback, so
        // a later setInputs takes effect without reconnecting.
        document.onEvent = [this](const std::string& name, const vondi::RemoteUiMap& args) {
            if (inputs_.onDocumentEvent) inputs_.onDocumentEvent(name, summaryEventJson(vondi::RemoteUiValue(args)));
        };
        document.assessmentId = inputs_.assessmentId;
        document.referenceEvents = {"openItem", "openCitation", "focusMeasurement"};
        documentView_->update(std::move(document));
    }
}

// Without a button the whole row is hidden, so it takes no height. Because of that, the path that
// adds one has to end with show_all on the row itself.
void AssessmentSummaryPane::rebuildTop() {
    engine::ui::destroyChildrenOnIdle(top_);
    if (!canRegenerate(inputs_.isGenerating, inputs_.onRegenerate, inputs_.summary)) {
        top_.hide();
        return;
    }
    auto* button = Gtk::manage(new SummaryRegenerateButton(inputs_.summary, inputs_.isGenerating, inputs_.onRegenerate));
    button->set_margin_top(4);
    button->set_margin_end(8);
    top_.pack_end(*button, false, false);
    top_.show_all();
}

// The view pointers are cleared together with the children they point into. viewport_ is then set
// before buildContent and rebuildStatus, which both branch on it, and status_ is created afresh
// because the old one was a child of area_ too.
void AssessmentSummaryPane::rebuildViewport() {
    engine::ui::destroyChildrenOnIdle(area_);
    summaryView_ = nullptr;
    documentView_ = nullptr;
    viewport_ = summaryViewportFor(inputs_);
    Gtk::Widget* content = buildContent();
    status_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    status_->set_name("summary_status_slot");
    area_.pack_start(*status_, false, false);
    area_.pack_start(*content, true, true);
    rebuildStatus();
    area_.show_all();
}

// Needs status_ and viewport_ in place. The strip goes only above existing content; in firstRun
// the progress card already says that a summary is being written, so the slot stays empty.
void AssessmentSummaryPane::rebuildStatus() {
    builtGenerating_ = inputs_.isGenerating;
    engine::ui::destroyChildrenOnIdle(*status_);
    const bool filling = viewport_ == SummaryViewport::structured || viewport_ == SummaryViewport::htmlDocument ||
                         viewport_ == SummaryViewport::htmlText;
    if (filling && inputs_.isGenerating) {
        Gtk::Widget* status = buildGeneratingStatus();
        setMargins(*status, 12, 12, 12, 0);
        status_->pack_start(*status, false, false);
    }
    status_->show_all();
}

Gtk::Widget* AssessmentSummaryPane::buildContent() {
    switch (viewport_) {
    case SummaryViewport::structured: {
        RemoteUiAssessmentDocumentInputs document;
        // The dereference relies on summaryViewportFor choosing structured only when a document is
        // present.
        document.document = *inputs_.document;
        document.data = summaryDocumentData(inputs_.documentData);
        document.onEvent = [this](const std::string& name, const vondi::RemoteUiMap& args) {
            if (inputs_.onDocumentEvent) inputs_.onDocumentEvent(name, summaryEventJson(vondi::RemoteUiValue(args)));
        };
        document.assessmentId = inputs_.assessmentId;
        document.referenceEvents = {"openItem", "openCitation", "focusMeasurement"};
        documentView_ = Gtk::manage(new RemoteUiAssessmentDocumentView(ref(), std::move(document)));
        documentView_->set_name("summary_structured_document");
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("summary_structured_scroller");
        // Never scrolling sideways holds the document to the pane's width; only its height may
        // exceed the viewport.
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->add(*documentView_);
        return scroller;
    }
    case SummaryViewport::htmlDocument:
    case SummaryViewport::htmlText: {
        const bool text = viewport_ == SummaryViewport::htmlText;
        // A whole HTML page is handed over unchanged, while a fragment or markdown loses its
        // leading whitespace and has ownScrolling set. The page's summary can be dereferenced
        // directly because htmlDocument is chosen only when there is one.
        HtmlSummaryViewInputs html{
            .text = text ? withoutLeadingSpace(inputs_.summary.value_or("")) : *inputs_.summary,
            .renderPayload = inputs_.renderPayload,
            .onAnchoredEdit = inputs_.onAnchoredEdit,
            .ownScrolling = text};
        summaryView_ = Gtk::manage(new HtmlSummaryView(ref(), std::move(html)));
        return summaryView_;
    }
    case SummaryViewport::firstRun:
    case SummaryViewport::generatePrompt: {
        Gtk::Widget* inner =
            viewport_ == SummaryViewport::firstRun ? buildFirstRunProgress() : buildGenerateSummaryPrompt();
        setMargins(*inner, 20, 20, 20, 20);
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("summary_empty_scroller");
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        // Packed without expanding, the card keeps its natural height at the top of the scroller
        // instead of stretching to fill it.
        column->pack_start(*inner, false, false);
        scroller->add(*column);
        return scroller;
    }
    }
    // Reached only if viewport_ holds none of the listed values. An empty box is returned because
    // rebuildViewport dereferences the result.
    return Gtk::manage(new Gtk::Box());
}

Gtk::Widget* AssessmentSummaryPane::buildGeneratingStatus() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_name("summary_generating_status");
    row->pack_start(*agentSpinner("summary_generating_spinner", 16), false, false);
    auto* label = agentLabel("summary_generating_text", "Updating summary...");
    styleAgentLabel(*label, theme.textTheme.bodySmall, s.primary);
    row->pack_start(*label, true, true);
    styleAgentBox(*row, vondi::withOpacity(s.primary, 0.08), vondi::withOpacity(s.primary, 0.24), vondi::AppShape::sm,
                  10, 8);
    return row;
}

Gtk::Widget* AssessmentSummaryPane::buildFirstRunProgress() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("summary_first_run");
    auto* spinner = agentSpinner("summary_first_run_spinner", 48);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*spinner, false, false);
    auto* title = centredText("summary_first_run_title", "Generating summary...", theme.textTheme.bodyLarge,
                              s.onSurfaceVariant);
    title->set_margin_top(16);
    column->pack_start(*title, false, false);
    auto* note = centredText("summary_first_run_note",
                             "The assistant is writing it in the chat panel. This takes a few minutes.",
                             theme.textTheme.bodyMedium, vondi::withOpacity(s.onSurfaceVariant, 0.7));
    note->set_margin_top(8);
    column->pack_start(*note, false, false);
    styleAgentBox(*column, vondi::withOpacity(s.surfaceContainerHighest, 0.3), std::nullopt, vondi::AppShape::md, 24, 24);
    return column;
}

// Whether onRegenerate is given decides both the wording and the button: a user who cannot
// generate is told to ask a manager and gets no button.
Gtk::Widget* AssessmentSummaryPane::buildGenerateSummaryPrompt() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("summary_generate_prompt");
    auto* icon = agentIcon("description", 48);
    icon->set_halign(Gtk::ALIGN_CENTER);
    styleAgentIcon(*icon, vondi::withOpacity(s.onSurfaceVariant, 0.5));
    column->pack_start(*icon, false, false);
    auto* title = centredText("summary_prompt_title", "No summary yet", theme.textTheme.titleMedium, s.onSurfaceVariant);
    title->set_margin_top(16);
    column->pack_start(*title, false, false);
    const std::string text =
        inputs_.onRegenerate
            ? "The assistant reads the files, line items and notes on this assessment and writes the summary from "
              "them. It runs in the chat panel and takes a few minutes."
            : "Upload and index files, then ask a manager to generate the summary.";
    auto* body = centredText("summary_prompt_text", text, theme.textTheme.bodyMedium,
                             vondi::withOpacity(s.onSurfaceVariant, 0.7));
    body->set_margin_top(8);
    column->pack_start(*body, false, false);
    if (inputs_.onRegenerate) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name("summary_generate_button");
        button->get_style_context()->add_class("suggested-action");
        button->set_halign(Gtk::ALIGN_CENTER);
        button->set_margin_top(24);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->pack_start(*agentIcon("auto_awesome", 20), false, false);
        auto* label = agentLabel("summary_generate_label", "Generate summary");
        styleAgentLabel(*label, theme.textTheme.titleMedium, s.onPrimary, {.weight = 600});
        row->pack_start(*label, false, false);
        setMargins(*row, 32, 20, 32, 20);
        button->add(*row);
        // Unlike the regenerate button, this one looks the callback up in inputs_ at the moment of
        // the click, hence the second check for an empty one.
        button->signal_clicked().connect([this] {
            if (inputs_.onRegenerate) inputs_.onRegenerate();
        });
        column->pack_start(*button, false, false);
    }
    styleAgentBox(*column, vondi::withOpacity(s.surfaceContainerHighest, 0.3), std::nullopt, vondi::AppShape::md, 24, 40);
    return column;
}

}  // namespace quillory
