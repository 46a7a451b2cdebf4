// The tab pages of the damage page other than Measure and Team, the chat it
// feeds and the signals it follows.

#include "app/screens/assessments/assessment_detail_screen.h"

#include "app/core/permissions/rbac_controller.h"
#include "app/core/permissions/record_permissions.h"
#include "app/screens/assessments/assessment_detail_tabs.h"
#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/screens/assessments/handlers/handler_support.h"
#include "app/screens/assessments/reports/reports_tab.h"
#include "app/screens/assessments/tender/widgets/assessment_questions_strip.h"
#include "app/screens/assessments/tender/widgets/assessment_summary_pane.h"
#include "app/screens/assessments/tender/widgets/labour_summary_tab.h"
#include "app/screens/assessments/tender/widgets/material_list_tab.h"
#include "app/screens/assessments/widgets/assessment_todos_tab.h"
#include "app/screens/assessments/widgets/edit_image_metadata_dialog.h"
#include "app/screens/assessments/widgets/files_tab_view.h"
#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/screens/assessments/widgets/linked_project_tab_view.h"
#include "app/screens/assessments/widgets/run_assessment_menu.h"
#include "app/screens/quotes/tabs/customer_quotes_tab.h"
#include "app/screens/quotes/tabs/quote_requests_tab.h"
#include "app/screens/inspections/site_visit_cards_section.h"
#include "app/screens/memory/memory_tab.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_summary_provider.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/chat_adapters/assessment_chat_adapter.h"
#include "app/services/providers/project_link_provider.h"
#include "app/services/providers/project_programme_generation.h"
#include "app/services/providers/project_task_change_stream.h"
#include "app/services/handlers/image_upload/image_upload_handler.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/tab_controller.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/kit_utils/record_units.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/linked_project_summary.h"
#include "vondi_common/project_management/providers/issue_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/global_chat_host.h"

#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

namespace quillory {

namespace {

// Empties a page before it is filled again. The loop runs over the vector of children that
// get_children() returned, so removing a child does not disturb it.
void clearBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        // The child is destroyed later rather than here, because a page may be refilled from a
        // signal that one of its own children is still handling.
        engine::ui::destroyOnIdle(*child);
    }
}

Gtk::Widget* centred(Gtk::Widget* widget) {
    widget->set_halign(Gtk::ALIGN_CENTER);
    widget->set_valign(Gtk::ALIGN_CENTER);
    return widget;
}

// Once, after the paint of the frame under way: unlike a wait for the next frame's paint, it asks
// the clock for no frame of its own. Only for calls made inside a frame's layout.
struct FrameEnd {
    // The clock is held with a reference of its own, so the handler can still be disconnected
    // after the widget that supplied the clock has let go of it.
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    std::function<void()> callback;

    // May run twice, once when the paint fires and again when the subscription closes. Zeroing the
    // handler and the clock makes the second call do nothing.
    void stop() {
        callback = nullptr;
        if (handler) g_signal_handler_disconnect(clock, handler);
        handler = 0;
        if (clock) g_object_unref(clock);
        clock = nullptr;
    }
};

// The signal carries only a raw pointer to the FrameEnd, while the returned subscription owns it.
// The caller therefore has to keep the subscription until the paint has happened.
engine::Subscription afterThisFramePaint(GdkFrameClock* clock, std::function<void()> callback) {
    auto end = std::make_shared<FrameEnd>();
    end->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
    end->callback = std::move(callback);
    end->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
        auto* e = static_cast<FrameEnd*>(data);
        // The callback is moved to a local before stop() clears it. It may replace the
        // subscription that owns the FrameEnd, so nothing reads e once it runs.
        auto run = std::move(e->callback);
        e->stop();
        if (run) run();
    }), end.get());
    return engine::Subscription([end] { end->stop(); });
}

}  // namespace

// Falls back on the record the screen already holds while the controller has none, so pages can
// show something before the load ends. The result can still be null when neither is there.
vondi::AssessmentPtr AssessmentDetailScreen::pageAssessment(const AssessmentDetailState& state) const {
    return state.assessment ? state.assessment : assessment_;
}

// Asks the loaded record alone, not the fallback of pageAssessment(). Editing therefore stays off
// until the load is done, and for a snapshot it stays off for good.
bool AssessmentDetailScreen::canEdit(const AssessmentDetailState& state) const {
    return !isSnapshot_ && state.assessment && canEditAssessment(*state.assessment, ref());
}

// With no assessment the choice is passed on empty, and with no signed-in user the pointer is
// null. The resolver has to settle the unit system from whatever remains.
std::optional<std::string> AssessmentDetailScreen::effectiveUnitSystem(const vondi::AssessmentPtr& assessment) const {
    auto user = read(vondi::authControllerProvider).valueOr(nullptr);
    vondi::AssessmentUnitChoice given;
    if (assessment) {
        given.unitSystem = assessment->unitSystem;
        given.country = assessment->country;
    }
    return resolveAssessmentUnitSystem(user.get(), given);
}

// --- kept tabs ---

void AssessmentDetailScreen::keepTabs() {
    // The material tab stands for both: the two are created together, so one check is enough to
    // make repeated calls harmless.
    if (materialTab_) return;
    MaterialListTabInputs material;
    material.assessmentId = assessmentId();
    material.onOpenItem = [this](const std::string& id) { openRelatedItemById(id); };
    materialTab_ = Gtk::manage(new MaterialListTab(ref(), std::move(material)));
    // The extra reference keeps the tab alive while it has no parent, which happens each time it
    // moves from one page to another.
    materialTab_->reference();
    labourTab_ = Gtk::manage(new LabourSummaryTab(ref(), {.assessmentId = assessmentId()}));
    labourTab_->reference();
}

// Takes the kept tabs out of their pages. GTK destroys the children of a container along with it,
// even children someone else holds a reference to, so this has to come before the pages are
// destroyed.
void AssessmentDetailScreen::detachKeptTabs() {
    for (Gtk::Widget* tab : {materialTab_, labourTab_}) {
        if (!tab) continue;
        if (auto* parent = tab->get_parent()) dynamic_cast<Gtk::Container*>(parent)->remove(*tab);
    }
}

// Frees the tab from its present page so that it can be packed into another, since a GTK widget
// can have only one parent. Unlike detachKeptTabs() it takes no null, so keepTabs() must have run
// first.
Gtk::Widget* AssessmentDetailScreen::keptTab(Gtk::Widget* tab) {
    if (auto* parent = tab->get_parent()) dynamic_cast<Gtk::Container*>(parent)->remove(*tab);
    return tab;
}

// --- pages that follow the loaded record ---

void AssessmentDetailScreen::updateReportsAndFiles(const AssessmentDetailState& state) {
    auto record = pageAssessment(state);
    // Compares the pointers, not the contents: a reloaded record counts as changed even when its
    // fields are equal.
    const bool changed = record != shownRecord_;
    shownRecord_ = record;
    // The check for an empty page covers one opened after the record arrived. The record is then
    // unchanged, yet the new box still needs its content.
    if (reportsPage_ && (changed || reportsPage_->get_children().empty())) {
        clearBox(*reportsPage_);
        reportsPage_->pack_start(*Gtk::manage(new ReportsTab(ref(), record, !isSnapshot_)), true, true);
        reportsPage_->show_all();
    }
    // Files wait for the controller's own record, whereas reports accept the fallback. If the
    // loaded record is the same object as the fallback, changed is false and the empty page is
    // what gets the view built.
    if (filesPage_ && state.assessment && (changed || filesPage_->get_children().empty())) {
        clearBox(*filesPage_);
        filesPage_->pack_start(*Gtk::manage(new FilesTabView(ref(), state.assessment)), true, true);
        filesPage_->show_all();
    }
}

// --- summary ---

void AssessmentDetailScreen::updateSummaryPage() {
    if (!summaryPage_) return;
    const auto& summary = read(assessmentSummaryProvider(assessmentId()));
    // The pane shown takes the new inputs in place: its scroll and content stay.
    auto children = summaryPage_->get_children();
    // A spinner or an error label is also a single child, but the cast turns it into null, so only
    // a real pane is reused.
    auto* shownPane = children.size() == 1 ? dynamic_cast<AssessmentSummaryPane*>(children.front()) : nullptr;
    if (!shownPane || summary.hasError() || !summary.hasValue()) {
        clearBox(*summaryPage_);
        shownPane = nullptr;
    }
    // A failure shows over older data; a reload in progress keeps the data.
    if (summary.hasError()) {
        summaryPage_->pack_start(
            *centred(plainTextLabel("assessment-summary-error", "Could not load summary: " + vondi::plainErrorWords(summary.errorText()))), true,
            true);
    } else if (summary.hasValue()) {
        AssessmentSummaryPaneInputs inputs;
        // A finished load may carry a null response. The pane is then still shown, with its
        // content inputs left at their defaults.
        if (const auto& response = summary.value()) {
            inputs.summary = response->summary;
            inputs.renderPayload = response->htmlRenderPayload;
            inputs.document = response->document;
            inputs.documentData = response->data;
            inputs.contentFormat = response->contentFormat;
        }
        inputs.onDocumentEvent = [this](const std::string& event, const vondi::Json& payload) {
            // The hook is looked up when the event arrives, not when the pane is built, so one set
            // or cleared later takes effect without new inputs.
            if (hooks_.handleSummaryDocumentEvent) hooks_.handleSummaryDocumentEvent(event, payload);
        };
        inputs.chrome = SummaryPaneChrome::action;
        inputs.assessmentId = assessmentId();
        if (shownPane) {
            shownPane->setInputs(std::move(inputs));
        } else {
            summaryPage_->pack_start(*Gtk::manage(new AssessmentSummaryPane(ref(), std::move(inputs))), true, true);
        }
    } else {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("assessment-summary-loading");
        spinner->start();
        summaryPage_->pack_start(*centred(spinner), true, true);
    }
    summaryPage_->show_all();
}

// Gives nothing both while the summary has no value and when its response names no project, so
// callers treat the two alike.
std::optional<std::string> AssessmentDetailScreen::boundProjectId() const {
    const auto& summary = read(assessmentSummaryProvider(assessmentId()));
    if (!summary.hasValue() || !summary.value()) return std::nullopt;
    return summary.value()->boundProgrammeProjectId;
}

// Closes a circle: a task change schedules a summary refresh, the refreshed summary comes back
// here, and the project it names decides which tasks are followed next.
void AssessmentDetailScreen::onSummaryChanged() {
    updateSummaryPage();
    const auto bound = boundProjectId();
    // Bound on every call, with an empty id when there is no project. The callback checks alive_
    // first, because the stream may deliver after the screen is gone and this would then be
    // invalid.
    taskChangeStream_->bind(
        bound, [ref = ref()] { return handler_support::httpClient(ref); },
        [this, alive = std::weak_ptr<bool>(alive_)](const std::string& projectId) {
            if (alive.expired()) return;
            ref().invalidate(vondi::issueProvider(projectId));
            scheduleProgrammeSummaryRefresh(projectId);
        });
    // A refresh usually names the same project. Leaving here keeps the listener instead of closing
    // and opening it after every refresh that the listener itself caused.
    if (bound == issueProjectId_) return;
    issueProjectId_ = bound;
    issueListener_.close();
    if (!bound) return;
    issueListener_ = listen(vondi::issueProvider(*bound), [this, id = *bound](const auto& tasks) {
        // Only a task list that has a value asks for a refresh; a first load still under way does
        // not.
        if (tasks.hasValue()) scheduleProgrammeSummaryRefresh(id);
    });
}

// Hands the debouncer the project the change belongs to, a way to ask which project is bound by
// then, and the refresh itself. The first function answers with nothing once the screen is gone,
// and the last then does nothing.
void AssessmentDetailScreen::scheduleProgrammeSummaryRefresh(const std::string& projectId) {
    programmeDebouncer_->schedule(
        [this, alive = std::weak_ptr<bool>(alive_)]() -> std::optional<std::string> {
            if (alive.expired()) return std::nullopt;
            return boundProjectId();
        },
        projectId,
        [this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) ref().invalidate(assessmentSummaryProvider(assessmentId()));
        });
}

// --- project ---

void AssessmentDetailScreen::updateProjectPage(const AssessmentDetailState& state) {
    if (!projectPage_) return;
    const bool edit = canEdit(state);
    // Without a project tab the generation state is not watched at all, and it counts as not
    // running.
    const bool generating = hasProjectTab(state) && watchLinkedProjectGenerationActive(ref(), assessmentId());
    // The key holds all that the page is built from. Editable, not generating and a focus counter
    // of 3 give "103"; when generation starts it becomes "113" and the page is rebuilt without its
    // generate action. The flags are one digit each, so two different states cannot share a key.
    const std::string key = std::to_string(edit) + std::to_string(generating) + std::to_string(projectFocusCounter_);
    if (key == projectShownFor_) return;
    projectShownFor_ = key;
    clearBox(*projectPage_);
    LinkedProjectTabInputs inputs;
    inputs.assessmentId = assessmentId();
    inputs.canGenerate = edit && !generating;
    if (inputs.canGenerate) {
        inputs.onGenerate = [this] {
            if (hooks_.handleGenerateProjectProgramme) hooks_.handleGenerateProjectProgramme();
        };
    }
    inputs.initialSectionIndex = projectFocusCounter_;
    projectPage_->pack_start(*Gtk::manage(new LinkedProjectTab(ref(), std::move(inputs))), true, true);
    projectPage_->show_all();
}

// --- chat ---

std::shared_ptr<vondi::ChatDomainAdapter> AssessmentDetailScreen::buildDesktopChatAdapter(
    bool chatAvailable, const AssessmentDetailState& state) {
    if (!chatAvailable || !state.assessment) return nullptr;
    std::optional<std::string> imageId;
    if (state.selectedImage) imageId = state.selectedImage->id;
    // The same adapter is returned while the selected image stays the same, including no image
    // both times. Choosing another image, or clearing the choice, makes a new one, since the image
    // id is part of the adapter's inputs.
    if (assessmentAdapter_ && assessmentAdapter_->inputs().assessmentImageId == imageId) return assessmentAdapter_;
    AssessmentChatAdapterInputs inputs;
    inputs.assessmentId = assessmentId();
    inputs.mode = vondi::ChatPanelMode::primary;
    inputs.assessmentImageId = imageId;
    // Asked of the measurement view while it is mounted; none otherwise.
    inputs.getAnnotationsForChat = [key = std::weak_ptr<ImageMeasurementViewKey>(measurementKey_)]()
        -> std::optional<std::vector<vondi::Json>> {
        // The adapter may outlive the measurement view, so it holds the key weakly and looks for
        // the view at each request.
        auto held = key.lock();
        auto* view = held ? held->currentView() : nullptr;
        return view ? view->getAnnotationsForChat() : std::nullopt;
    };
    inputs.getCurrentDrawables = [key = std::weak_ptr<ImageMeasurementViewKey>(measurementKey_)]()
        -> std::optional<vondi::Json> {
        auto held = key.lock();
        auto* view = held ? held->currentView() : nullptr;
        if (!view || !view->getCurrentDrawables()) return std::nullopt;
        // Sends the number of drawables, not the drawables themselves: three shapes on the image
        // give {"drawables": 3}. With no view or no drawables yet the answer is empty rather than
        // zero.
        return vondi::Json::object({{"drawables", static_cast<double>(view->getCurrentDrawables()->drawables.size())}});
    };
    // Captures the container reference and the id by value instead of the screen, so the strip can
    // be built without touching this object. Each call makes a new strip.
    inputs.aboveInput = [ref = containerRef(), id = assessmentId()]() -> Gtk::Widget* {
        return Gtk::manage(new AssessmentQuestionsStrip(ref, id));
    };
    assessmentAdapter_ = std::make_shared<AssessmentChatAdapter>(std::move(inputs));
    return assessmentAdapter_;
}

// Keeps one adapter, for the last project asked for. Asking for another id replaces it, and going
// back to the first one later builds it anew.
std::shared_ptr<ProjectChatAdapter> AssessmentDetailScreen::projectAdapter(const std::string& projectId) {
    if (projectAdapter_ && projectAdapterId_ == projectId) return projectAdapter_;
    projectAdapterId_ = projectId;
    projectAdapter_ = std::make_shared<ProjectChatAdapter>(projectId);
    return projectAdapter_;
}

// The project chat is used only while the project tab is in front and the record can be edited. In
// other cases, or when no project id is known yet, the assessment chat is used, which may be null
// when chat is unavailable.
std::shared_ptr<vondi::ChatDomainAdapter> AssessmentDetailScreen::currentChatAdapter() {
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    if (projectTabActive_ && hasProjectTab(state) && canEdit(state)) {
        std::optional<std::string> projectId;
        const auto& linked = read(linkedProjectProvider(assessmentId()));
        if (linked.hasValue() && linked.value()) projectId = linked.value()->id;
        if (!projectId) {
            // A project just generated may not have reached the link provider yet, so the
            // generation's own result is the second source.
            const auto& generation = read(projectProgrammeGenerationControllerProvider(assessmentId()));
            if (generation.project) projectId = generation.project->id;
        }
        if (projectId && !projectId->empty()) return projectAdapter(*projectId);
    }
    return buildDesktopChatAdapter(headerInputs(state).chatAvailable, state);
}

void AssessmentDetailScreen::scheduleChatSync() {
    // Read now, not inside the callback, so the host receives the generation that was current when
    // the sync was asked for and can tell if it has moved on since.
    const auto generation = chatHost_->globalChatLifecycleGeneration();
    // Acts only while the page lives, on the state as it is then.
    auto sync = [this, generation] {
        if (page_ != Page::working) return;
        chatHost_->syncGlobalChat(currentChatAdapter(), mobile_, generation);
    };
    // A width switch inside a frame's layout: that frame's paint is the one to follow.
    GdkFrameClock* clock = inAllocation_ ? gtk_widget_get_frame_clock(GTK_WIDGET(gobj())) : nullptr;
    // The subscription is stored in the same member each time, so a later request takes the place
    // of an earlier one.
    chatFrame_ = clock ? afterThisFramePaint(clock, std::move(sync)) : afterFrame(std::move(sync));
}

void AssessmentDetailScreen::updateChatPage(const AssessmentDetailState& state) {
    if (!chatPage_ || isSnapshot_) return;
    const bool available = headerInputs(state).chatAvailable;
    if (!available) {
        // The notice is put up when a panel has to go or the page is still empty. Later updates
        // find it in place and leave it alone.
        if (chatPanel_ || chatPage_->get_children().empty()) {
            clearBox(*chatPage_);
            chatPanel_ = nullptr;
            auto* unavailable = plainTextLabel("assessment-chat-unavailable", "Chat is not available");
            unavailable->set_sensitive(false);
            chatPage_->pack_start(*centred(unavailable), true, true);
            chatPage_->show_all();
        }
        return;
    }
    vondi::FloatingChatPanelArgs args;
    args.adapter = buildDesktopChatAdapter(true, state);
    args.sessionKey = args.adapter->sessionKey();
    // The panel is given at least one pixel each way: before the page has been laid out, a size of
    // 0 by 0 becomes 1 by 1, and the size handler in fillTabPage() brings the real one.
    args.bounds = {static_cast<double>(std::max(1, chatWidth_)), static_cast<double>(std::max(1, chatHeight_))};
    args.mode = vondi::ChatPanelMode::primary;
    args.embedded = true;
    args.identityKey = "assessment_chat_tab_panel";
    // An existing panel takes the new arguments in place, so a change of image or size does not
    // rebuild the chat.
    if (chatPanel_) {
        vondi::setFloatingChatPanelArgs(*chatPanel_, std::move(args));
        return;
    }
    clearBox(*chatPage_);
    chatPanel_ = vondi::makeFloatingChatPanel(ref(), std::move(args));
    chatPage_->pack_start(*chatPanel_, true, true);
    chatPage_->show_all();
}

void AssessmentDetailScreen::applyChatIntent(bool forceOpen) {
    if (page_ == Page::none && !get_realized()) return;
    if (!chatIntent_ && !forceOpen) return;
    // The question is focused before the chat is opened, so it is already set when the chat comes
    // into view.
    if (chatIntent_ && chatIntent_->questionId) {
        read(focusedClarificationProvider(assessmentId()).notifier())->focus(*chatIntent_->questionId);
    }
    // An intent that names no question and does not ask for the chat stops here, unless the caller
    // forces it open.
    if (!forceOpen && !(chatIntent_ && (chatIntent_->openChat || chatIntent_->questionId))) return;
    if (mobile_) {
        mobileTabController_->animateTo(3);
        return;
    }
    // On the wide layout the chat is a floating panel, so opening it means lifting its minimized
    // state. A panel already open is left as it is.
    auto panel = read(vondi::floatingChatPanelControllerProvider.notifier());
    if (panel->state().isMinimized) panel->setMinimized(false);
}

void AssessmentDetailScreen::onTabIndexChanged() {
    const auto& controller = activeTabController();
    // While the controller is still moving between tabs the index is not final, so the change is
    // ignored until it settles.
    if (controller->indexIsChanging() || !get_realized()) return;
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    // The project tab is the last one whenever it exists: with nine tabs it is index 8. A new tab
    // placed after it would break this test.
    const bool active = hasProjectTab(state) && controller->index() == controller->length() - 1;
    // Moving between two tabs that are not the project tab leaves the chat's subject as it was, so
    // no sync is scheduled.
    if (active == projectTabActive_) return;
    projectTabActive_ = active;
    scheduleChatSync();
}

// --- the pages ---

Gtk::Widget* AssessmentDetailScreen::tabPage(const std::string& label) {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    page->set_name("assessment-tab-" + label);
    pageBoxes_[label] = page;
    return page;
}

// Fills the tab in front the first time it is shown and returns true only then. An index out of
// range, an unknown label or a page already built gives false.
bool AssessmentDetailScreen::buildShownPage() {
    Gtk::Stack* stack = mobile_ ? mobileStack_ : desktopStack_;
    const auto& labels = mobile_ ? mobileLabels_ : desktopLabels_;
    const int index = activeTabController()->index();
    if (!stack || index < 0 || index >= static_cast<int>(labels.size())) return false;
    const std::string& label = labels[index];
    auto slot = pageBoxes_.find(label);
    if (slot == pageBoxes_.end() || builtPages_.count(label)) return false;
    // Runs before the label is marked as built, so placeShownPage() moves the box alone. The kept
    // tabs are packed by fillTabPage() on this first showing.
    placeShownPage();
    builtPages_.insert(label);
    fillTabPage(label, *slot->second);
    slot->second->show_all();
    return true;
}

// Reads the narrow layout's own controller rather than the active one, so it works whichever
// layout is in use.
void AssessmentDetailScreen::fillNarrowFirstPage() {
    const int index = mobileTabController_->index();
    if (!mobileStack_ || index < 0 || index >= static_cast<int>(mobileLabels_.size())) return;
    const std::string& label = mobileLabels_[index];
    // A label both layouts have shares one box between them. Filling it here would pull that box
    // out of the wide layout, so only pages the narrow layout alone has are prepared.
    if (std::find(desktopLabels_.begin(), desktopLabels_.end(), label) != desktopLabels_.end()) return;
    auto page = pageBoxes_.find(label);
    auto holder = mobileHolders_.find(label);
    if (page == pageBoxes_.end() || holder == mobileHolders_.end() || builtPages_.count(label)) return;
    moveInto(*holder->second, *page->second);
    builtPages_.insert(label);
    fillTabPage(label, *page->second);
    page->second->show_all();
    updatePages(read(assessmentDetailControllerProvider(assessmentId())));
}

// There is one box per label but a holder in each layout, so after a width change the box moves
// into the holder now on show. Its widgets and their state move with it.
void AssessmentDetailScreen::placeShownPage() {
    const auto& labels = mobile_ ? mobileLabels_ : desktopLabels_;
    const auto& holders = mobile_ ? mobileHolders_ : desktopHolders_;
    const int index = activeTabController()->index();
    if (index < 0 || index >= static_cast<int>(labels.size())) return;
    const std::string& label = labels[index];
    auto page = pageBoxes_.find(label);
    auto holder = holders.find(label);
    if (page == pageBoxes_.end() || holder == holders.end()) return;
    moveInto(*holder->second, *page->second);
    if (!builtPages_.count(label)) return;
    // The material list and the labour summary are one each for the pages that show them.
    Gtk::Widget* kept = label == "Labour" ? labourTab_
                        : label == "Material List" || label == "Materials" ? materialTab_
                                                                            : nullptr;
    // The kept tab is taken back each time its page is shown, since "Material List" and
    // "Materials" are two boxes for one widget and the other may have had it last.
    if (kept) moveInto(*page->second, *kept);
}

// Some labels get their whole content here. Others only record their box, and the matching update
// method fills it once it has a record to show; those methods return early while the box is null.
void AssessmentDetailScreen::fillTabPage(const std::string& label, Gtk::Box& box) {
    Gtk::Box* page = &box;
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    if (label == "Measure") {
        measurePage_ = page;
        // Stays false until the frame has passed, so the spinner and its text can be painted
        // before the measurement view is built.
        measureReady_ = false;
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->start();
        page->pack_start(*spinner, false, false);
        page->pack_start(*plainTextLabel("assessment-measure-loading", "Loading measurements..."), false, false);
        measureFrame_ = afterFrame([this] {
            measureReady_ = true;
            measuredImageId_ = "\n";  // nothing shown yet
            updateMeasurePage(read(assessmentDetailControllerProvider(assessmentId())));
        });
    } else if (label == "Team") {
        teamPage_ = page;
    } else if (label == "Chat") {
        chatPage_ = page;
        chatPanel_ = nullptr;
        // The embedded panel takes the page's size, known only once laid out.
        page->signal_size_allocate().connect([this, page](Gtk::Allocation& allocation) {
            // After forgetPages() a box that is on its way out may still be allocated. Comparing
            // it with chatPage_ keeps it from setting the size for the new page.
            if (page != chatPage_ || !chatPanel_) return;
            // Stopping at an unchanged size also ends the circle in which the panel's new bounds
            // cause another allocation of the page.
            if (allocation.get_width() == chatWidth_ && allocation.get_height() == chatHeight_) return;
            chatWidth_ = allocation.get_width();
            chatHeight_ = allocation.get_height();
            // Not inside the allocation: the next turn hands the panel its size.
            chatResizeFrame_ =
                afterFrame([this] { updateChatPage(read(assessmentDetailControllerProvider(assessmentId()))); });
        });
        // updateChatPage() leaves snapshots alone, so the notice has to be put in here.
        if (isSnapshot_) {
            auto* unavailable = plainTextLabel("assessment-chat-unavailable", "Chat is not available");
            unavailable->set_sensitive(false);
            page->pack_start(*centred(unavailable), true, true);
        }
    } else if (label == "Details") {
        detailsPage_ = page;
    } else if (label == "Items") {
        itemsPage_ = page;
    } else if (label == "Todos") {
        AssessmentTodosTabInputs inputs;
        inputs.assessmentId = assessmentId();
        // Decided when the page is built, from the state at that moment.
        inputs.readOnly = !canEdit(state);
        page->pack_start(*Gtk::manage(new AssessmentTodosTab(ref(), std::move(inputs))), true, true);
    } else if (label == "Material List" || label == "Materials") {
        page->pack_start(*keptTab(materialTab_), true, true);
    } else if (label == "Labour") {
        page->pack_start(*keptTab(labourTab_), true, true);
    } else if (label == "Files") {
        filesPage_ = page;
    } else if (label == "Memory") {
        page->pack_start(*Gtk::manage(new MemoryTab(ref(), vondi::MemoryScope::assessment, assessmentId(), false)),
                         true, true);
    } else if (label == "Reports") {
        reportsPage_ = page;
    } else if (label == "Summary") {
        summaryPage_ = page;
    } else if (label == "Quote Requests") {
        page->pack_start(*Gtk::manage(new QuoteRequestsTab(ref(), pageAssessment(state))), true, true);
    } else if (label == "Customer Quotes") {
        page->pack_start(*Gtk::manage(new CustomerQuotesTab(ref(), pageAssessment(state))), true, true);
    } else if (label == "Project") {
        projectPage_ = page;
        // The new box is empty, so the old key must go; otherwise updateProjectPage() would find
        // it equal and leave the page blank.
        projectShownFor_.clear();
    } else if (label == "Images") {
        // The slot stays empty and only marks the place. The image panel itself lies in the
        // overlay above it.
        narrowImageSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        narrowImageSlot_->set_name("assessment-mobile-image-panel");
        page->pack_start(*narrowImageSlot_, true, true);
        placeImagePanel(state);
    }
}

// Drops the pointers without destroying anything, so that no update reaches a widget of the old
// pages. With projectOnly set, the other pages keep their boxes and content. The kept tabs are not
// forgotten in either case.
void AssessmentDetailScreen::forgetPages(bool projectOnly) {
    if (!projectOnly) {
        measurePage_ = teamPage_ = nullptr;
        teamShown_ = false;
        measuredImageId_.clear();
        detailsPage_ = itemsPage_ = summaryPage_ = chatPage_ = reportsPage_ = filesPage_ = nullptr;
        detailsLayout_ = nullptr;
        mainContent_ = nullptr;
        mainPlaceholder_ = nullptr;
        emptyState_ = nullptr;
        rightPanel_ = nullptr;
        rightPanelItem_ = nullptr;
        rightPanelKind_ = -1;
        chatPanel_ = nullptr;
        shownRecord_ = nullptr;
        imagePanel_ = nullptr;
        pageBoxes_.clear();
        desktopHolders_.clear();
        mobileHolders_.clear();
        builtPages_.clear();
    }
    projectPage_ = nullptr;
    projectShownFor_.clear();
    pageBoxes_.erase("Project");
    builtPages_.erase("Project");
}

}  // namespace quillory

namespace quillory {

void AssessmentDetailScreen::placeImagePanel(const AssessmentDetailState& state) {
    // One panel for both widths, over the slot the shown page gives it: it keeps its tiles,
    // selection and sources across a width change.
    if (!imagePanel_) {
        // A new panel has no inputs yet. Without this reset, a source equal to the last one would
        // end updateImagePanel() early and leave the panel empty.
        imagePanelSource_ = {};
        imagePanel_ = Gtk::manage(new GroupedImagePanel(ref(), GroupedImagePanelInputs{}));
        photoLayer_->add_overlay(*imagePanel_);
        imagePanel_->show_all();
    }
    followPhotoSlot();
    updateImagePanel(state);
}

void AssessmentDetailScreen::updateImagePanel(const AssessmentDetailState& state) {
    if (!imagePanel_) return;
    const bool editable = canEdit(state);
    vondi::AssessmentPtr assessment = state.assessment;
    if (!assessment) {
        // Until the record loads the panel gets a placeholder that no request can use.
        static const vondi::AssessmentPtr loading = [] {
            auto placeholder = std::make_shared<vondi::Assessment>("");
            placeholder->name = "Loading...";
            return placeholder;
        }();
        assessment = loading;
    }
    ImagePanelSource source{assessment, state.images, state.selectedImage, state.processingStatus, editable};
    if (source == imagePanelSource_) {
        // Equal records given again: kept by their new pointers, so the next check is by identity.
        imagePanelSource_ = std::move(source);
        return;
    }
    // Worked out before the stored source is overwritten below. It is true on the first fill, when
    // editing is switched on or off, and when the record's id changes, as it does from the
    // placeholder's to the loaded record's.
    const bool firstSection = !imagePanelSource_.assessment || imagePanelSource_.editable != editable ||
                              imagePanelSource_.assessment->id != assessment->id;
    imagePanelSource_ = source;

    GroupedImagePanelInputs inputs;
    inputs.images = state.images;
    inputs.selectedImage = state.selectedImage;
    inputs.processingStatus = state.processingStatus;
    inputs.assessment = assessment;
    const std::string id = assessmentId();
    std::weak_ptr<bool> alive = alive_;
    inputs.onImageSelected = [this, alive, id](vondi::AssessmentImagePtr image) {
        if (alive.expired()) return;
        spawn(read(assessmentDetailControllerProvider(id).notifier())->selectImage(std::move(image)));
    };
    // A snapshot still lets images be selected, but uploads are dropped and the handlers for
    // updating, editing and deleting are left unset.
    if (isSnapshot_) {
        inputs.onImagesUploaded = [](std::vector<vondi::AssessmentImagePtr>) {};
    } else {
        inputs.onImagesUploaded = [this, alive, id](std::vector<vondi::AssessmentImagePtr> images) {
            if (alive.expired()) return;
            read(assessmentDetailControllerProvider(id).notifier())->addUploadedImages(std::move(images));
        };
        inputs.onImagesUpdated = [this, alive, id](std::vector<vondi::AssessmentImagePtr> images) {
            if (alive.expired()) return;
            read(assessmentDetailControllerProvider(id).notifier())->updateImagesMetadata(images);
        };
        inputs.onEditImage = [this, alive, id](vondi::AssessmentImagePtr image) {
            if (alive.expired() || !image) return;
            auto onSaved = [this, alive, id](vondi::AssessmentImagePtr saved) {
                // Checked again because the dialog can be saved long after it was opened, when the
                // screen may be gone. A null result changes nothing.
                if (alive.expired() || !saved) return;
                read(assessmentDetailControllerProvider(id).notifier())->updateImagesMetadata({std::move(saved)});
            };
            spawn(EditImageMetadataDialog::show(*this, ref(), std::move(image), std::move(onSaved)));
        };
        // Deleting needs the upload handler and not the screen, so it holds that one weakly. If
        // the handler is gone, the future is ready at once with false.
        std::weak_ptr<ImageUploadHandler> handler = imageUploadHandler_;
        inputs.onDeleteImage = [handler, id](vondi::AssessmentImagePtr image) -> engine::Future<bool> {
            auto live = handler.lock();
            if (!live) return engine::makeReadyFuture(false);
            return live->deleteImage(id, std::move(image));
        };
    }
    // The section is a widget with its own state, so it is built only when its record or its
    // editability changes. Ordinary image updates pass none.
    if (firstSection) {
        SiteVisitCardsSectionInputs visits;
        visits.assessmentId = id;
        visits.editable = editable;
        // Takes the loaded name first, then the one from the record the screen was given, and
        // otherwise none. The placeholder's "Loading..." is not used here.
        visits.assessmentName = state.assessment ? state.assessment->name : (assessment_ ? assessment_->name : std::nullopt);
        visits.onOpen = [this, alive](const std::string&) {
            // A section that reports a visit while the screen is not on display must not open the
            // chat.
            if (alive.expired() || !get_mapped()) return;
            applyChatIntent(true);
        };
        inputs.siteVisitsSection = Gtk::manage(new SiteVisitCardsSection(ref(), std::move(visits)));
    }
    imagePanel_->setInputs(std::move(inputs));
}

}  // namespace quillory
