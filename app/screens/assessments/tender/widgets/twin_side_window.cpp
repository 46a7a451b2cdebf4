/*
 * Shows one mark beside the model in one of two bodies under a shared header: a document viewer on
 * the mark's page, or a card with its component's properties. New inputs are compared with the
 * held ones, and the body is rebuilt only for another tool or mark. The drawing body comes from
 * the assessment's file list and follows its reloads; the properties body is read asynchronously
 * behind a spinner. Both go in through setBody, and a generation number ties a read to the body it
 * was started for.
 */
#include "app/screens/assessments/tender/widgets/twin_side_window.h"

#include "app/models/takeoff_records.h"
#include "app/screens/assessments/tender/widgets/component_properties_card.h"
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/twin_review_texts.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <exception>
#include <utility>

namespace quillory {

namespace {

Gtk::Button* iconButton(const char* iconName, const char* key, const char* tooltip, std::function<void()> run) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(key);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->add(*Gtk::manage(Glib::wrap(vondi::materialIcon(iconName, 18))));
    button->signal_clicked().connect(std::move(run));
    return button;
}

}  // namespace

TwinSideWindow::TwinSideWindow(engine::Ref ref, TwinSideWindowInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    header_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header_->set_border_width(8);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*header_, false, false);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
    pack_start(*body_, true, true);
}

TwinSideWindow::~TwinSideWindow() = default;

void TwinSideWindow::onMount() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    // A raised card: the surface a step above its neighbours, rounded.
    vondi::setOwnStylesheet(*this, "twin-side-window",
                            "box.twin-side { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border: 1px solid " + vondi::cssColor(scheme.outlineVariant) +
                                "; border-radius: 12px; box-shadow: 0 3px 6px rgba(0,0,0,0.25); }");
    get_style_context()->add_class("twin-side");
    buildHeader();
    // Only the file list is selected from the state, and only the drawing tool acts on it, so a
    // properties card and what was typed in it are left alone when the list reloads.
    listen(tenderAssessmentControllerProvider(inputs_.assessmentId).select([](const TenderAssessmentState& state) {
        return state.files;
    }),
           [this](const std::vector<vondi::AssessmentFilePtr>&) {
               if (inputs_.tool == TwinSideTool::drawing) showDrawing();
           });
    buildBody();
}

void TwinSideWindow::update(TwinSideWindowInputs inputs) {
    // Worked out before the inputs are replaced. A new selection or page with the same tool and
    // mark refreshes the header alone, so the viewer or a half-filled card survives.
    const bool again = inputs.tool != inputs_.tool || inputs.markId != inputs_.markId;
    inputs_ = std::move(inputs);
    buildHeader();
    if (again) {
        // The flag belongs to the former card; left true, it would be handed to the next one as
        // its saving state.
        saving_ = false;
        buildBody();
    }
}

void TwinSideWindow::buildHeader() {
    // Rebuilt whole, because the icon, both text lines and the extra button depend on the tool or
    // the selection.
    for (Gtk::Widget* child : header_->get_children()) delete child;
    const auto& theme = vondi::appThemeOf(*this);
    const bool drawing = inputs_.tool == TwinSideTool::drawing;
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(drawing ? "edit" : "tune", 20)));
    vondi::setOwnStylesheet(*glyph, "twin-side-icon", "* { color: " + vondi::cssColor(theme.colorScheme.primary) + "; }");
    header_->pack_start(*glyph, false, false);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* name = plainTextLabel(inputs_.selection.displayName(), "twin_side_title");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_lines(1);
    vondi::setLabelTextStyle(*name, theme.textTheme.titleSmall.withWeight(600));
    // pageIndex counts from zero and gets 1 added, so index 4 reads "page 5"; the selection's page
    // is written as it stands, and without one the number is left out.
    const std::string line =
        drawing ? "Edit on drawing · page " + std::to_string(inputs_.pageIndex + 1)
                : "Properties · page " + (inputs_.selection.page ? std::to_string(*inputs_.selection.page) : std::string());
    auto* sub = plainTextLabel(line, "twin_side_subtitle");
    sub->set_ellipsize(Pango::ELLIPSIZE_END);
    vondi::setLabelTextStyle(*sub, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    titles->pack_start(*name, false, false);
    titles->pack_start(*sub, false, false);
    header_->pack_start(*titles, true, true);
    if (drawing) {
        header_->pack_start(*iconButton("open_in_new", "twin_side_open_in_document", "Open in the document viewer",
                                        [this] {
                                            if (inputs_.onOpenInDocument) inputs_.onOpenInDocument();
                                        }),
                            false, false);
    }
    header_->pack_start(*iconButton("close", "twin_side_close", "Close",
                                    [this] {
                                        if (inputs_.onClose) inputs_.onClose();
                                    }),
                        false, false);
    header_->show_all();
}

// Swaps the body's content. The old child is deleted here and card_, which may point into it, is
// cleared with it; a caller that wants card_ set has to do so after this call.
void TwinSideWindow::setBody(Gtk::Widget* body) {
    for (Gtk::Widget* child : body_->get_children()) delete child;
    card_ = nullptr;
    body_->pack_start(*body, true, true);
    body_->show_all();
}

void TwinSideWindow::showMessage(const std::string& text) {
    auto* label = plainTextLabel(text, "twin_side_message");
    label->set_xalign(0.5);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_margin_start(16);
    label->set_margin_end(16);
    const auto& theme = vondi::appThemeOf(*this);
    vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    setBody(label);
}

void TwinSideWindow::buildBody() {
    // Raised first, so a properties read still in flight drops its answer even when the new body
    // is a drawing.
    ++readGeneration_;
    mark_.reset();
    file_.reset();
    // Gets past the early return in showDrawing, which would otherwise keep the viewer focused on
    // the former mark when both marks lie on the same file.
    fileKnown_ = false;
    if (inputs_.tool == TwinSideTool::drawing) {
        showDrawing();
    } else {
        showProperties();
    }
}

void TwinSideWindow::showDrawing() {
    const auto& files = ref().read(tenderAssessmentControllerProvider(inputs_.assessmentId)).files;
    // Stays null when the selection names no file or the list does not hold it; null entries in
    // the list are skipped.
    vondi::AssessmentFilePtr found;
    for (const auto& file : files) {
        if (file && inputs_.selection.fileId && file->id == *inputs_.selection.fileId) {
            found = file;
            break;
        }
    }
    // A reload of the list with the same file keeps the viewer and its page.
    if (fileKnown_ && (found ? file_ && file_->id == found->id : !file_)) return;
    // With file A shown, a reload that still has A has returned above, as has one that still lacks
    // the file while the message is up. A file that turns up after the message, or goes after
    // being shown, gets here and replaces the body.
    fileKnown_ = true;
    file_ = found;
    if (!found) {
        showMessage("The drawing this mark is on is not loaded.");
        return;
    }
    DocumentViewerInputs in;
    in.assessmentId = inputs_.assessmentId;
    in.file = found;
    in.pageIndex = inputs_.pageIndex;
    in.onPageChanged = [this](int page) {
        // Kept here as well as reported, so a viewer built anew after the file went and came back
        // opens on the page last turned to.
        inputs_.pageIndex = page;
        if (inputs_.onPageChanged) inputs_.onPageChanged(page);
    };
    in.followsNavigation = false;
    in.focusAnnotationId = inputs_.markId;
    auto* viewer = Gtk::manage(new DocumentViewer(containerRef(), std::move(in)));
    viewer->set_name("twin_side_drawing_" + found->id);
    setBody(viewer);
}

void TwinSideWindow::showProperties() {
    // readMark dereferences fileId without a check of its own, so this return has to come before
    // it is started.
    if (!inputs_.selection.fileId) {
        showMessage("This element has no component to set.");
        return;
    }
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("twin_side_loading");
    spinner->set_size_request(20, 20);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    setBody(spinner);
    spawn(readMark());
}

engine::Future<void> TwinSideWindow::readMark() {
    // Taken, not raised: buildBody has already raised it for this body.
    const int generation = readGeneration_;
    ++reads_;
    // Copied, since update can replace inputs_ while the read is awaited.
    const std::string markId = inputs_.markId;
    std::optional<TakeoffScheduleMark> mark;
    try {
        mark = co_await readScheduleMark(ref(), inputs_.assessmentId, *inputs_.selection.fileId, markId,
                                         inputs_.selection.page);
    } catch (...) {
        // A read for a former body ends without a word, so its error cannot cover the body now
        // shown.
        if (generation != readGeneration_) co_return;
        const std::string text = vondi::errorText(std::current_exception());
        vondi::logError("TwinSideWindow: could not read the mark " + markId + ": " + text);
        showMessage("Could not read the mark: " + text);
        co_return;
    }
    if (generation != readGeneration_) co_return;
    // A mark that was not found and a mark without a component get the same message.
    if (!mark || !mark->component) {
        showMessage("This element has no component to set.");
        co_return;
    }
    // From here on the fields are read through mark_, as the local has been moved from. It is held
    // until buildBody next resets it.
    mark_ = std::make_unique<TakeoffScheduleMark>(std::move(*mark));
    ComponentPropertiesInputs in;
    in.component = *mark_->component;
    in.markIds = {mark_->id};
    in.kind = mark_->component->kind;
    in.typeMark = mark_->component->mark;
    in.name = mark_->name;
    in.sheetLabel = "Page " + std::to_string(mark_->page);
    in.quantities = mark_->derived;
    in.face = inputs_.selection.face;
    in.mixedBuildUps = false;
    in.onSave = [this](ComponentPropertiesEdit edit) { spawn(save(std::move(edit))); };
    in.onCancel = [this] {
        if (inputs_.onClose) inputs_.onClose();
    };
    in.saving = saving_;
    auto* card = Gtk::manage(new ComponentPropertiesCard(containerRef(), std::move(in)));
    card->set_name("twin_side_properties_" + markId);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // With horizontal scrolling off, the scroller asks for the card's full width and only its
    // height scrolls.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*card);
    setBody(scroller);
    // Set after setBody, which clears it; set any earlier it would be null and setSaving would not
    // reach the card.
    card_ = card;
}

void TwinSideWindow::setSaving(bool saving) {
    // Held here as well as applied to the card, so a card built later is handed the same state.
    saving_ = saving;
    // The card keeps its entries: while a save runs it only stops taking input.
    if (card_) card_->set_sensitive(!saving);
}

engine::Future<void> TwinSideWindow::save(ComponentPropertiesEdit edit) {
    // The callback lets the save switch the card off and on through setSaving. A false result
    // leaves the window open with the entries in place; a true one asks the host to close it.
    const bool saved = co_await saveComponentProperties(WidgetHandle::ofView(*this, scopes()), ref(),
                                                        inputs_.assessmentId, std::move(edit),
                                                        [this](bool flag) { setSaving(flag); });
    if (saved && inputs_.onClose) inputs_.onClose();
}

}  // namespace quillory
