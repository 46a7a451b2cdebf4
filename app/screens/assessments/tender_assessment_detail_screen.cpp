#include "app/screens/assessments/tender_assessment_detail_screen.h"

#include "app/core/permissions/rbac_controller.h"
#include "app/core/permissions/record_permissions.h"
#include "app/core/widgets/content_layout.h"
#include "app/screens/assessments/assessment_detail_screen_figures.h"
#include "app/screens/assessments/linked_project_programme_launcher.h"
#include "app/screens/assessments/reports/reports_tab.h"
#include "app/screens/assessments/commercial/commercial_workspace_tab.h"
#include "app/screens/assessments/tender/line_item_details_pane.h"
#include "app/screens/assessments/tender/line_items_tab.h"
#include "app/screens/assessments/tender/takeoff_file_library.h"
#include "app/screens/assessments/tender/takeoff_workspace.h"
#include "app/screens/assessments/tender/widgets/assessment_questions_strip.h"
#include "app/screens/assessments/tender/widgets/assessment_summary_pane.h"
#include "app/screens/assessments/tender/widgets/guided_pane.h"
#include "app/screens/assessments/tender/widgets/image_measurement_content.h"
#include "app/screens/assessments/tender/widgets/labour_summary_tab.h"
#include "app/screens/assessments/tender/widgets/material_list_tab.h"
#include "app/screens/assessments/tender/widgets/overlay_pool_panel.h"
#include "app/screens/assessments/tender/widgets/tender_header.h"
#include "app/screens/assessments/widgets/assessment_client_pricing_bar.h"
#include "app/screens/assessments/widgets/assessment_team_tab_view.h"
#include "app/screens/assessments/widgets/assessment_todo_banner.h"
#include "app/screens/assessments/widgets/assessment_todos_tab.h"
#include "app/screens/assessments/widgets/attach_existing_site_visits.h"
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/screens/assessments/widgets/linked_project_tab_view.h"
#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/screens/assessments/widgets/run_assessment_menu.h"
#include "app/screens/inspections/site_visit_cards_section.h"
#include "app/screens/memory/memory_tab.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/widgets/shared/view_context.h"
#include "app/services/providers/assessment_detail_uploads.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/chat_adapters/assessment_chat_adapter.h"
#include "app/services/providers/company_providers.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/overlay_pool_notifier.h"
#include "app/services/providers/project_link_provider.h"
#include "app/services/providers/project_programme_generation.h"
#include "app/services/providers/run_delivery_provider.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/tab_controller.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/kit_utils/record_currency.h"
#include "vondi_common/kit_utils/record_units.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/providers/issue_provider.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/widgets/files/file_upload_surface.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"
#include "vondi_common/widgets/chat/global_chat_host.h"
#include "vondi_common/widgets/currency_scope.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

namespace quillory {

const char* tenderDetailTabLabel(TenderDetailTab tab) {
    switch (tab) {
    case TenderDetailTab::takeoff: return "Takeoff";
    case TenderDetailTab::chat: return "Chat";
    case TenderDetailTab::team: return "Team";
    case TenderDetailTab::memory: return "Memory";
    case TenderDetailTab::reports: return "Reports";
    case TenderDetailTab::project: return "Project";
    case TenderDetailTab::commercial: return "Quotes & Invoices";
    }
    return "";
}

std::optional<int> tenderDesktopIndex(TenderDetailTab tab) {
    for (std::size_t i = 0; i < tenderDesktopTabs.size(); ++i) {
        if (tenderDesktopTabs[i] == tab) return static_cast<int>(i);
    }
    return std::nullopt;
}

namespace {

// A poll brings the same record as a new object: the bars it draws stay unless its content changed.
bool sameHeaderRecord(const vondi::AssessmentPtr& shown, const vondi::AssessmentPtr& now) {
    if (shown == now) return true;
    return shown && now && shown->toJson() == now->toJson();
}

const char* tabIcon(TenderDetailTab tab) {
    switch (tab) {
    case TenderDetailTab::takeoff: return "document-edit-symbolic";
    case TenderDetailTab::chat: return "mail-unread-symbolic";
    case TenderDetailTab::team: return "system-users-symbolic";
    case TenderDetailTab::memory: return "document-open-recent-symbolic";
    case TenderDetailTab::reports: return "x-office-document-symbolic";
    case TenderDetailTab::project: return "view-list-symbolic";
    case TenderDetailTab::commercial: return "accessories-calculator-symbolic";
    }
    return "";
}

std::size_t tabSlot(TenderDetailTab tab) { return static_cast<std::size_t>(tab); }

Gtk::Widget* centred(Gtk::Widget* child) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    box->pack_start(*child, false, false);
    return box;
}

void clearBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
}

// Drops a cached view: its holder takes it down, or it goes here when it never had one.
void release(Gtk::Widget*& view) {
    if (view && !view->get_parent()) delete view;
    view = nullptr;
}

template <typename F>
std::function<void()> hookCall(F& hook) {
    if (!hook) return {};
    return [&hook] {
        if (hook) hook();
    };
}

}  // namespace

TenderAssessmentDetailScreen::TenderAssessmentDetailScreen(engine::Ref ref, vondi::AssessmentPtr assessment,
                                                           bool isSnapshot,
                                                           std::optional<AssessmentChatIntent> chatIntent)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      assessment_(std::move(assessment)),
      isSnapshot_(isSnapshot),
      chatIntent_(std::move(chatIntent)) {
    set_name("TenderAssessmentDetailScreen");
    set_hexpand(true);
    set_vexpand(true);
    chatHost_ = std::make_unique<vondi::GlobalChatHost>(this->ref(), [this] { return active(); },
                                                        vondi::GlobalChatHostOptions{.mode = vondi::ChatPanelMode::document});
    tabController_ = std::make_shared<engine::ui::TabController>(static_cast<int>(tenderDesktopTabs.size()));
    desktopListener_ = tabController_->addListener([this] { onTabChanged(); });
    mobileTabController_ = std::make_shared<engine::ui::TabController>(static_cast<int>(tenderMobileTabs.size()));
    mobileListener_ = mobileTabController_->addListener([this] { onMobileTabChanged(); });
    measurementKey_ = std::make_shared<ImageMeasurementViewKey>();
    programmeLauncher_ = std::make_unique<LinkedProjectProgrammeLauncher>();
    AssessmentChatAdapterInputs base;
    base.assessmentId = assessmentId();
    base.mode = vondi::ChatPanelMode::document;
    baseAdapter_ = std::make_shared<AssessmentChatAdapter>(std::move(base));
    installActions();
    pages_ = Gtk::manage(new Gtk::Stack());
    pages_->set_name("tender-pages");
    pages_->set_homogeneous(false);
    pack_start(*pages_, true, true);
}

TenderAssessmentDetailScreen::~TenderAssessmentDetailScreen() {
    alive_.reset();
    // The registry drops the entry only while it still holds this page's adapter.
    if (registry_) registry_->unregister(assessmentId(), baseAdapter_.get());
    guidedRunTimer_.cancel();
    mobileListener_ = {};
    desktopListener_ = {};
    chatHost_->deactivate();
    // Bodies the workspace never got (a page that never reached its working page).
    if (!workspace_) {
        release(fileLibrary_);
        release(lineItemsTab_);
        release(materialListTab_);
    }
}

const std::string& TenderAssessmentDetailScreen::assessmentId() const {
    static const std::string none;
    return assessment_ ? assessment_->id : none;
}

void TenderAssessmentDetailScreen::onMount() {
    chatHost_->activate();
    const std::string id = assessmentId();
    // Keeps the tree loaded for the page's life, also while no tab shows it.
    listen(assessmentLineItemsProvider(id), [this](const auto&) {
        if (page_ == Page::working) build();
    });
    registry_ = read(vondi::chatAdapterRegistryProvider);
    if (registry_) registry_->registerAdapter(id, baseAdapter_);
    listen(tenderAssessmentControllerProvider(id), [this](const TenderAssessmentState&) { build(); },
           {.fireImmediately = true});
    listen(tenderAssessmentControllerProvider(id).select([](const TenderAssessmentState& state) {
        return state.navigationRequest;
    }),
           [this](const std::optional<AssessmentNavRequest>&) { onNavigationRequest(); });
    listen(vondi::goAgentSessionControllerProvider(id).select([](const vondi::GoAgentSessionState& session) {
        return session.runtimeStatus.isOccupied();
    }),
           [this](const bool& busy) {
               const bool wasBusy = std::exchange(agentBusy_, busy);
               if (!wasBusy || busy) return;
               // Marks the agent changed appear once it stops, in a view on screen only.
               if (page_ != Page::measuring) return;
               if (auto* view = measurementKey_->currentView()) view->refresh();
           });
    if (!id.empty()) listen(assessmentInspectionsProvider(id), [this](const auto&) { build(); });
    listen(overlayPoolProvider(id), [this](const auto&) { build(); });
    listen(companyProvider, [this](const auto&) { build(); });
    // The guided pane's wait-for-indexing switch follows the delivery in effect.
    listen(vondi::effectiveChatDeliveryProvider(id), [this](const auto&) { build(); });
    listen(linkedProjectProvider(id), [this](const auto&) { build(); });
    listen(selectedLineItemIdProvider(id), [this](const auto&) { build(); });
    listen(takeoffWorkspaceProvider(id).select([](const TakeoffWorkspaceState& state) { return state.focusedActiveTab(); }),
           [this](const auto&) { build(); });
    firstFrame_ = afterFrame([this] { spawn(startUp()); });
}

engine::Future<void> TenderAssessmentDetailScreen::startUp() {
    const std::string category = assessment_ && assessment_->category ? *assessment_->category : "";
    vondi::logInfo("[TenderDetailScreen] initState postFrame — id: " + assessmentId() + ", category: " + category +
                   ", isSnapshot: " + (isSnapshot_ ? "true" : "false"));
    applyChatIntent();
    std::weak_ptr<bool> alive = alive_;
    auto controller = read(tenderAssessmentControllerProvider(assessmentId()).notifier());
    co_await controller->loadAssessment(assessment_);
    if (alive.expired()) co_return;
    const bool opensChat = chatIntent_ && chatIntent_->openChat;
    if (!read(tenderAssessmentControllerProvider(assessmentId())).files.empty() || opensChat) co_return;
    const auto tree = co_await read(assessmentLineItemsProvider(assessmentId()).future());
    if (alive.expired()) co_return;
    if (tree.totalCount > 0) revealLineItems();
}

void TenderAssessmentDetailScreen::loadAssessment() {
    spawn(read(tenderAssessmentControllerProvider(assessmentId()).notifier())->loadAssessment(assessment_));
}

void TenderAssessmentDetailScreen::applyChatIntent() {
    if (!chatIntent_) return;
    if (chatIntent_->questionId) {
        read(focusedClarificationProvider(assessmentId()).notifier())->focus(*chatIntent_->questionId);
    }
    if (!chatIntent_->openChat) return;
    revealChatPanel();
}

void TenderAssessmentDetailScreen::on_size_allocate(Gtk::Allocation& allocation) {
    const bool mobile = allocation.get_width() < kMobileWidth;
    View::on_size_allocate(allocation);
    if (mobile == mobile_) return;
    mobile_ = mobile;
    resizeFrame_ = afterFrame([this] { build(); });
}

TenderDetailTab TenderAssessmentDetailScreen::shownTab() const {
    if (mobile_) return tenderMobileTabs.at(static_cast<std::size_t>(mobileTabController_->index()));
    return tenderDesktopTabs.at(static_cast<std::size_t>(tabController_->index()));
}

void TenderAssessmentDetailScreen::onTabChanged() {
    if (tabController_->indexIsChanging()) return;
    read(tenderAssessmentControllerProvider(assessmentId()).notifier())->setCurrentTab(tabController_->index());
    if (!mobile_) followTabs();
    build();
}

void TenderAssessmentDetailScreen::onMobileTabChanged() {
    if (mobileTabController_->indexIsChanging()) return;
    build();
    const int index = mobileTabController_->index();
    if (index < 0 || index >= static_cast<int>(tenderMobileTabs.size())) return;
    const TenderDetailTab tab = tenderMobileTabs[static_cast<std::size_t>(index)];
    if (tab == TenderDetailTab::chat) return;
    if (auto desktop = tenderDesktopIndex(tab)) {
        read(tenderAssessmentControllerProvider(assessmentId()).notifier())->setCurrentTab(*desktop);
    }
}

void TenderAssessmentDetailScreen::animateToTab(TenderDetailTab tab) {
    if (mobile_) {
        for (std::size_t i = 0; i < tenderMobileTabs.size(); ++i) {
            if (tenderMobileTabs[i] == tab) mobileTabController_->animateTo(static_cast<int>(i));
        }
        return;
    }
    // The Chat tab is not in the wide list: the request is dropped.
    if (auto index = tenderDesktopIndex(tab)) tabController_->animateTo(*index);
}

void TenderAssessmentDetailScreen::revealLineItems() {
    read(takeoffWorkspaceProvider(assessmentId()).notifier())->show(TakeoffWorkTabKind::lineItems);
    animateToTab(TenderDetailTab::takeoff);
}

void TenderAssessmentDetailScreen::revealDocument() {
    const auto& state = read(tenderAssessmentControllerProvider(assessmentId()));
    std::optional<TakeoffDocumentTab> document;
    if (state.activeSourceImage) {
        document = TakeoffDocumentTab{.source = TakeoffDocumentSource::image, .id = state.activeSourceImage->id};
    } else if (state.selectedFile) {
        document = TakeoffDocumentTab{.source = TakeoffDocumentSource::file, .id = state.selectedFile->id};
    }
    if (document) {
        read(takeoffWorkspaceProvider(assessmentId()).notifier())
            ->openDocument(*document, {.page = static_cast<int>(state.selectedPage)});
    }
    if (!mobile_) read(takeoffLeftPanelProvider(assessmentId()).notifier())->show(TakeoffLeftPanelMode::files);
    animateToTab(TenderDetailTab::takeoff);
}

void TenderAssessmentDetailScreen::handleShowTodos() {
    read(takeoffWorkspaceProvider(assessmentId()).notifier())->show(TakeoffWorkTabKind::todos);
    if (!mobile_) read(takeoffLeftPanelProvider(assessmentId()).notifier())->show(TakeoffLeftPanelMode::todos);
    animateToTab(TenderDetailTab::takeoff);
}

void TenderAssessmentDetailScreen::revealChatPanel() {
    if (mobile_) {
        animateToTab(TenderDetailTab::chat);
        return;
    }
    auto panel = read(vondi::floatingChatPanelControllerProvider.notifier());
    if (panel->state().isMinimized) panel->setMinimized(false);
}

void TenderAssessmentDetailScreen::onNavigationRequest() {
    const auto& request = read(tenderAssessmentControllerProvider(assessmentId())).navigationRequest;
    if (!request) return;
    if (lastNavigation_ == request->sequence) return;
    lastNavigation_ = request->sequence;
    if (request->target == AssessmentNavTarget::lineItems) {
        revealLineItems();
    } else {
        revealDocument();
    }
}

void TenderAssessmentDetailScreen::markGuidedRunRequested(GuidedRunKind kind) {
    guidedRunTimer_.cancel();
    guidedRunRequestedAt_ = engine::Clock::current().monotonicNow();
    guidedRunKind_ = kind;
    std::weak_ptr<bool> alive = alive_;
    guidedRunTimer_.start(kGuidedRunWindow, [this, alive] {
        if (!alive.expired()) build();
    });
    build();
}

bool TenderAssessmentDetailScreen::isGuidedRunRequested() const {
    return guidedRunRequestedAt_ && engine::Clock::current().monotonicNow() - *guidedRunRequestedAt_ < kGuidedRunWindow;
}

TenderAssessmentDetailScreen::Derived TenderAssessmentDetailScreen::derive(const TenderAssessmentState& state) {
    Derived d;
    const auto& record = state.assessment;
    d.mobile = mobile_;
    d.canEdit = !isSnapshot_ && record && canEditAssessment(*record, ref());
    d.chatAvailable = !isSnapshot_ && (d.canEdit || read(canEditAssessmentsProvider));
    d.rapid = record && isBasicAssessment(*record);
    d.hasSummary = state.summaryDocument ||
                   (state.allFilesSummary &&
                    state.allFilesSummary->find_first_not_of(" \t\r\n") != std::string::npos) ||
                   state.summaryRenderPayload;
    d.processing = record && (record->status == vondi::ProcessingStatus::queued ||
                              record->status == vondi::ProcessingStatus::inProgress);
    const auto* company = read(companyProvider).valueOr(nullptr).get();
    auto user = read(vondi::authControllerProvider).valueOr(nullptr);
    d.taxRate = resolveTaxRate(record.get(), company, user.get());
    d.taxName = resolveTaxName(record.get(), company, user.get());
    vondi::AssessmentUnitChoice given;
    if (record) {
        given.unitSystem = record->unitSystem;
        given.country = record->country;
    }
    d.unitSystem = vondi::resolveAssessmentUnitSystem(user.get(), given);
    const auto& linked = read(linkedProjectProvider(assessmentId()));
    if (linked.hasValue() && linked.value()) d.linkedProjectId = linked.value()->id;
    if (!d.linkedProjectId) {
        const auto& generation = read(projectProgrammeGenerationControllerProvider(assessmentId()));
        if (generation.project) d.linkedProjectId = generation.project->id;
    }
    d.generationActive = watchLinkedProjectGenerationActive(ref(), assessmentId());
    if (!assessmentId().empty()) {
        const auto& visits = read(assessmentInspectionsProvider(assessmentId()));
        if (visits.hasValue()) d.siteVisitCount = static_cast<int>(visits.value().size());
    }
    const auto focused = read(takeoffWorkspaceProvider(assessmentId())).focusedActiveTab();
    d.documentShown = state.selectedFile && focused && focused->document() &&
                      *focused->document() == TakeoffDocumentTab{.source = TakeoffDocumentSource::file,
                                                                 .id = state.selectedFile->id};
    return d;
}

void TenderAssessmentDetailScreen::build() {
    if (building_) return;
    building_ = true;
    const auto& state = read(tenderAssessmentControllerProvider(assessmentId()));
    listenToProgramme(state.boundProgrammeProjectId);
    if (!state.assessment && working_) {
        // A reload clears the record while it runs; the working page stays up through it and its errors.
    } else if (!state.assessment && !state.error) {
        showPage(Page::loading);
    } else if (!state.assessment) {
        showPage(Page::error);
    } else {
        const Derived derived = derive(state);
        auto user = read(vondi::authControllerProvider).valueOr(nullptr);
        vondi::CurrencyScope::provide(*this, vondi::resolveAssessmentCurrency(state.assessment.get(), user.get()));
        syncHeavyTabs(derived);
        if (state.measurementFile && state.measurementPage) {
            updateMeasurementPage(state, derived);
            showPage(Page::measuring);
        } else {
            // A closed measurement's view goes with it; the next one loads afresh.
            if (!measuredFileId_.empty()) {
                clearBox(*measureBody_);
                measuredFileId_.clear();
            }
            if (!working_) buildWorkingPage();
            updateWorkingPage(state, derived);
            showPage(Page::working);
        }
        scheduleChatSync(state, derived);
    }
    building_ = false;
}

void TenderAssessmentDetailScreen::listenToProgramme(const std::optional<std::string>& projectId) {
    if (projectId == programmeProjectId_) return;
    programmeProjectId_ = projectId;
    programmeListener_ = {};
    if (!projectId) return;
    programmeListener_ = listen(vondi::issueProvider(*projectId), [this, id = *projectId](const auto& tasks) {
        if (!tasks.hasValue()) return;
        read(tenderAssessmentControllerProvider(assessmentId()).notifier())->scheduleProgrammeRefresh(id);
    });
}

void TenderAssessmentDetailScreen::showPage(Page page) {
    if (page == Page::loading && !loadingBody_) {
        loadingBody_ = loadingPage();
        pages_->add(*loadingBody_, "loading");
        loadingBody_->show_all();
    }
    if (page == Page::error) {
        const auto& state = read(tenderAssessmentControllerProvider(assessmentId()));
        if (errorBody_) {
            pages_->remove(*errorBody_);
            engine::ui::destroyOnIdle(*errorBody_);
        }
        errorBody_ = errorPage(state.error.value_or(""));
        pages_->add(*errorBody_, "error");
        errorBody_->show_all();
    }
    page_ = page;
    const char* names[] = {"none", "loading", "error", "working", "measuring"};
    if (auto* child = pages_->get_child_by_name(names[static_cast<int>(page)])) pages_->set_visible_child(*child);
}

Gtk::Widget* TenderAssessmentDetailScreen::loadingPage() {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    TenderHeaderOptions options;
    options.onBack = [this] {
        if (hooks_.handleBack) hooks_.handleBack();
    };
    options.onRefresh = [this] { loadAssessment(); };
    page->pack_start(*Gtk::manage(new TenderHeader(ref(), std::move(options))), false, false);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_vexpand(true);
    column->pack_start(*spinner, false, false);
    column->pack_start(*plainTextLabel("tender-loading", "Loading tender assessment..."), false, false);
    page->pack_start(*column, true, true);
    return page;
}

Gtk::Widget* TenderAssessmentDetailScreen::errorPage(const std::string& error) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_vexpand(true);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(64);
    icon->get_style_context()->add_class("error");
    column->pack_start(*icon, false, false);
    column->pack_start(*plainTextLabel("tender-error-title", "Error loading assessment"), false, false);
    auto* text = plainTextLabel("tender-error-text", error);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->get_style_context()->add_class("dim-label");
    column->pack_start(*text, false, false);
    auto* back = Gtk::manage(new Gtk::Button("Back to Assessments"));
    back->set_name("tender-error-back");
    back->set_image_from_icon_name("go-previous-symbolic");
    back->set_always_show_image(true);
    back->get_style_context()->add_class("suggested-action");
    back->signal_clicked().connect([this] {
        if (hooks_.handleBack) hooks_.handleBack();
    });
    column->pack_start(*back, false, false);
    return column;
}

void TenderAssessmentDetailScreen::buildWorkingPage() {
    working_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    working_->set_name("tender-working-page");
    if (isSnapshot_) {
        auto* band = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        band->set_name("tender-snapshot-band");
        band->get_style_context()->add_class("snapshot-band");
        band->set_halign(Gtk::ALIGN_FILL);
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        inner->set_halign(Gtk::ALIGN_CENTER);
        inner->set_hexpand(true);
        auto* icon = Gtk::manage(new Gtk::Image());
        icon->set_from_icon_name("camera-photo-symbolic", Gtk::ICON_SIZE_MENU);
        inner->pack_start(*icon, false, false);
        auto* label = plainTextLabel("tender-snapshot-label", "Snapshot - Read Only");
        label->set_markup("<b>Snapshot - Read Only</b>");
        inner->pack_start(*label, false, false);
        band->pack_start(*inner, true, true);
        snapshotBand_ = band;
        working_->pack_start(*band, false, false);
    }
    header_ = Gtk::manage(new TenderHeader(ref(), {}));
    working_->pack_start(*header_, false, false);
    pricingSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    working_->pack_start(*pricingSlot_, false, false);
    AssessmentTodoBannerInputs banner;
    banner.assessmentId = assessmentId();
    banner.onOpen = [this] { handleShowTodos(); };
    working_->pack_start(*Gtk::manage(new AssessmentTodoBanner(ref(), std::move(banner))), false, false);
    tabPages_ = Gtk::manage(new Gtk::Stack());
    tabPages_->set_name("tender-tab-pages");
    tabPages_->set_homogeneous(false);
    tabPages_->set_vexpand(true);
    for (TenderDetailTab tab : tenderMobileTabs) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        box->set_name(std::string("tender-tab-") + tenderDetailTabLabel(tab));
        box->set_vexpand(true);
        tabBoxes_[tabSlot(tab)] = box;
        tabPages_->add(*makeKeepAliveTabPage(ref(), box), tenderDetailTabLabel(tab));
    }
    working_->pack_start(*tabPages_, true, true);
    // The bottom tab bar of narrow windows: icon above label, 50 high.
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    bar->set_name("tender-mobile-tab-bar");
    bar->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    row->set_halign(Gtk::ALIGN_START);
    for (std::size_t i = 0; i < tenderMobileTabs.size(); ++i) {
        const TenderDetailTab tab = tenderMobileTabs[i];
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(std::string("tender-mobile-tab-") + tenderDetailTabLabel(tab));
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_size_request(-1, 50);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        auto* icon = Gtk::manage(new Gtk::Image());
        icon->set_from_icon_name(tabIcon(tab), Gtk::ICON_SIZE_MENU);
        icon->set_pixel_size(16);
        column->pack_start(*icon, false, false);
        auto* label = plainTextLabel(std::string("tender-mobile-tab-label-") + tenderDetailTabLabel(tab),
                                     tenderDetailTabLabel(tab));
        label->set_markup(std::string("<span size=\"small\">") +
                          Glib::Markup::escape_text(tenderDetailTabLabel(tab)).raw() + "</span>");
        column->pack_start(*label, false, false);
        button->add(*column);
        button->signal_clicked().connect([this, i] { mobileTabController_->animateTo(static_cast<int>(i)); });
        row->pack_start(*button, false, false);
    }
    bar->pack_start(*row, false, false);
    mobileBar_ = bar;
    working_->pack_start(*bar, false, false);
    pages_->add(*working_, "working");
    working_->show_all();
}

void TenderAssessmentDetailScreen::syncHeavyTabs(const Derived& d) {
    const HeavyInputs inputs{d.canEdit, d.taxName, d.taxRate, d.unitSystem};
    if (heavyInputs_ == inputs && fileLibrary_) return;
    heavyInputs_ = inputs;
    TakeoffFileLibraryInputs library;
    library.assessmentId = assessmentId();
    library.onDownloadFile = [this](const vondi::AssessmentFilePtr& file) {
        if (hooks_.handleDownloadFile) hooks_.handleDownloadFile(file);
    };
    library.readOnly = !d.canEdit;
    // The workspace holds the bodies it was given and lets the old one go when it gets the new.
    if (!workspace_) release(fileLibrary_);
    fileLibrary_ = Gtk::manage(new TakeoffFileLibrary(ref(), std::move(library)));
    LineItemsTabInputs items;
    items.assessmentId = assessmentId();
    if (d.canEdit) {
        items.onDelete = [this](const vondi::LineItemPtr& item) {
            if (hooks_.handleDeleteLineItem) hooks_.handleDeleteLineItem(item);
        };
        items.onEdit = [this](const vondi::LineItemPtr& item) {
            if (hooks_.handleEditLineItem) hooks_.handleEditLineItem(item);
        };
        items.onAddChild = [this](const vondi::LineItemPtr& item) {
            if (hooks_.handleAddChildLineItem) hooks_.handleAddChildLineItem(item);
        };
        items.onAdd = [this] {
            if (hooks_.handleAddLineItem) hooks_.handleAddLineItem();
        };
    }
    items.onRequestQuote = [this] { handleShowQuotes(); };
    items.onSendToCustomer = [this] { handleShowQuotes(); };
    items.taxRate = d.taxRate;
    items.taxName = d.taxName;
    items.unitSystem = d.unitSystem;
    items.readOnly = !d.canEdit;
    items.onJumpToMeasurement = [this](const vondi::MeasurementRef& reference, const std::set<std::string>& ids) {
        if (hooks_.handleJumpToMeasurement) hooks_.handleJumpToMeasurement(reference, ids);
    };
    items.onJumpToCitation = [this](const vondi::LineItemCitation& citation) {
        if (hooks_.handleJumpToCitation) hooks_.handleJumpToCitation(citation);
    };
    if (!workspace_) release(lineItemsTab_);
    lineItemsTab_ = Gtk::manage(new LineItemsTab(ref(), std::move(items)));
    if (!materialListTab_) {
        MaterialListTabInputs material;
        material.assessmentId = assessmentId();
        material.onOpenItem = [this](const std::string& itemId) {
            if (hooks_.openRelatedLineItemById) hooks_.openRelatedLineItemById(itemId);
        };
        materialListTab_ = Gtk::manage(new MaterialListTab(ref(), std::move(material)));
    }
}

Gtk::Widget* TenderAssessmentDetailScreen::guidedPane(const TenderAssessmentState& state, const Derived& d) {
    AssessmentGuidedPaneInputs inputs;
    inputs.stage = stage_;
    inputs.files = state.files;
    inputs.inspectionCount = d.siteVisitCount;
    if (d.canEdit) {
        inputs.onUploadFiles = hookCall(hooks_.handleUploadFiles);
        if (hooks_.handleFilesDropped) {
            inputs.onFilesDropped = [this](const std::vector<std::string>& paths) {
                if (hooks_.handleFilesDropped) hooks_.handleFilesDropped(paths);
            };
        }
        inputs.sourceActions = guidedSourceActions(state);
        vondi::FilesSourceAction attach;
        attach.label = "Attach site visit";
        attach.action = [this](Gtk::Widget&) { spawn(attachExistingSiteVisits(viewContextOf(*this), ref(), assessmentId())); };
        inputs.sourceActions.push_back(std::move(attach));
    }
    inputs.uploadHint = "Max file size: 50MB. Multiple files allowed.";
    const bool routeRapid = assessment_ && isBasicAssessment(*assessment_);
    if (d.canEdit && !routeRapid && hooks_.handleRetryIndex) {
        inputs.onRetryIndex = [this](const vondi::AssessmentFilePtr& file) {
            if (hooks_.handleRetryIndex) hooks_.handleRetryIndex(file);
        };
    }
    if (d.canEdit && !d.rapid) inputs.onGenerateSummary = hookCall(hooks_.handleRegenerateSummary);
    if (d.canEdit) {
        inputs.onRunAssessment = hookCall(hooks_.handleRunAssessment);
        inputs.onInstructAgent = hookCall(hooks_.handleInstructAgent);
    }
    inputs.runKind = guidedRunKind_;
    if (stage_ == AssessmentLifecycleStage::running) inputs.runActivity = watchGuidedRunActivity(ref(), assessmentId());
    inputs.runActive = state.isSummaryGenerating || d.processing;
    inputs.onFollowInChat = [this] { revealChatPanel(); };
    inputs.isBasicAssessment = d.rapid;
    inputs.waitForIndexing = std::holds_alternative<vondi::ChatDeliveryFileIndex>(
        read(vondi::effectiveChatDeliveryProvider(assessmentId())));
    if (d.canEdit && hooks_.handleWaitForIndexingChanged) {
        inputs.onWaitForIndexingChanged = [this](bool wait) {
            if (hooks_.handleWaitForIndexingChanged) hooks_.handleWaitForIndexingChanged(wait);
        };
    }
    if (auto* pane = dynamic_cast<AssessmentGuidedPane*>(guided_)) {
        pane->setInputs(std::move(inputs));
        return pane;
    }
    return Gtk::manage(new AssessmentGuidedPane(ref(), std::move(inputs)));
}

void TenderAssessmentDetailScreen::updateWorkingPage(const TenderAssessmentState& state, const Derived& d) {
    stage_ = deriveAssessmentLifecycleStage(state.files, d.processing, !state.lineItems.empty(), d.hasSummary,
                                            isGuidedRunRequested(), state.isSummaryGenerating, d.siteVisitCount);
    TenderHeaderOptions header;
    header.tabController = mobile_ ? mobileTabController_ : tabController_;
    for (TenderDetailTab tab : tenderDesktopTabs) header.tabs.push_back(tenderDetailTabLabel(tab));
    header.onBack = [this] {
        if (hooks_.handleBack) hooks_.handleBack();
    };
    header.onRefresh = [this] {
        if (hooks_.handleRefresh) hooks_.handleRefresh();
    };
    header.assessment = state.assessment;
    if (d.canEdit) header.onRun = d.rapid ? hookCall(hooks_.handleRunAssessment) : hookCall(hooks_.handleRunScopeGeneration);
    header.onRetryRun = header.onRun;
    header.isRunning = d.processing;
    header.hasUnscopedFiles = state.hasIndexedFilesWithoutScope();
    if (d.canEdit) {
        header.onGenerateReport = hookCall(hooks_.handleGenerateReport);
        header.onGenerateProject = hookCall(hooks_.handleGenerateProjectProgramme);
        header.onEditAssessment = hookCall(hooks_.handleEditAssessment);
    }
    header.isGeneratingProject = d.generationActive;
    if (!isSnapshot_) header.onShowSnapshots = hookCall(hooks_.handleShowSnapshots);
    if (mobile_ && d.chatAvailable) {
        header.onClearChat = hookCall(hooks_.handleClearChat);
        header.canClearChat = !agentBusy_;
    }
    // The bar is built again on each update: only when what it shows changed.
    const std::vector<bool> shown{mobile_, static_cast<bool>(header.onRun), header.isRunning, header.hasUnscopedFiles,
                                  static_cast<bool>(header.onGenerateReport), static_cast<bool>(header.onGenerateProject),
                                  static_cast<bool>(header.onEditAssessment), static_cast<bool>(header.onShowSnapshots),
                                  static_cast<bool>(header.onClearChat), header.isGeneratingProject, header.canClearChat};
    if (!sameHeaderRecord(headerFor_, state.assessment) || headerShown_ != shown) {
        headerFor_ = state.assessment;
        headerShown_ = shown;
        header_->update(std::move(header));
    }
    if (!sameHeaderRecord(pricingFor_, state.assessment)) {
        pricingFor_ = state.assessment;
        clearBox(*pricingSlot_);
        pricingSlot_->pack_start(*Gtk::manage(new AssessmentClientPricingBar(state.assessment)), false, false);
        pricingSlot_->show_all();
    }
    mobileBar_->set_visible(mobile_);
    updateTabPages(state, d);
    followTabs();
}

void TenderAssessmentDetailScreen::followTabs() {
    if (!tabPages_) return;
    tabPages_->set_visible_child(tenderDetailTabLabel(shownTab()));
    if (mobileBar_) {
        const int index = mobileTabController_->index();
        auto* row = dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::Box*>(mobileBar_)->get_children().back());
        int i = 0;
        for (Gtk::Widget* button : row->get_children()) {
            auto context = button->get_style_context();
            if (i++ == index) {
                context->add_class("selected");
            } else {
                context->remove_class("selected");
            }
        }
    }
}

void TenderAssessmentDetailScreen::updateTabPages(const TenderAssessmentState& state, const Derived& d) {
    // Takeoff.
    const bool poolShown = [&] {
        const auto& pool = read(overlayPoolProvider(assessmentId()));
        return pool.hasValue() && !pool.value().empty();
    }();
    if (poolShown && !pool_) {
        pool_ = Gtk::manage(new OverlayPoolPanel(ref(), assessmentId(), [this](const PooledOverlayChange& change) {
            vondi::MeasurementRef reference(change.subjectUid);
            reference.pageId = change.documentUid;
            if (hooks_.handleJumpToMeasurement) hooks_.handleJumpToMeasurement(reference, {change.subjectUid});
        }));
    } else if (!poolShown) {
        pool_ = nullptr;
    }
    if (d.hasSummary) {
        AssessmentSummaryPaneInputs summary;
        summary.summary = state.allFilesSummary;
        summary.renderPayload = state.summaryRenderPayload;
        summary.document = state.summaryDocument;
        summary.documentData = state.summaryDocumentData;
        summary.contentFormat = state.summaryContentFormat;
        summary.isGenerating = state.isSummaryGenerating;
        if (d.canEdit && !d.rapid && hooks_.handleRegenerateSummary) summary.onRegenerate = hookCall(hooks_.handleRegenerateSummary);
        summary.onDocumentEvent = [this](const std::string& event, const vondi::Json& payload) {
            handleSummaryDocumentEvent(event, payload);
        };
        if (d.canEdit) {
            summary.onAnchoredEdit = [this](const AssessmentSummaryAnchoredEdit& edit) {
                spawn(handleAssessmentSummaryAnchoredEdit(edit));
            };
        }
        summary.chrome = SummaryPaneChrome::action;
        summary.assessmentId = assessmentId();
        // A new summary reaches the pane; a poll of the same one does not rebuild it.
        const std::string key = state.allFilesSummary.value_or("") + "|" + state.summaryBodySha256.value_or("") + "|" +
                                state.summaryContentFormat.value_or("") + "|" + (state.isSummaryGenerating ? "1" : "0") +
                                (state.summaryDocument ? "d" : "") + (state.summaryRenderPayload ? "p" : "");
        if (!summary_) {
            summary_ = Gtk::manage(new AssessmentSummaryPane(ref(), std::move(summary)));
        } else if (key != summaryShownFor_) {
            static_cast<AssessmentSummaryPane*>(summary_)->setInputs(std::move(summary));
        }
        summaryShownFor_ = key;
    } else {
        summary_ = nullptr;
    }
    if (stage_ != AssessmentLifecycleStage::summaryView) {
        guided_ = guidedPane(state, d);
    } else {
        guided_ = nullptr;
    }
    if (!labour_) labour_ = Gtk::manage(new LabourSummaryTab(ref(), {assessmentId()}));
    if (!todos_ || todosEditable_ != d.canEdit) {
        todosEditable_ = d.canEdit;
        AssessmentTodosTabInputs todos;
        todos.assessmentId = assessmentId();
        todos.readOnly = !d.canEdit;
        todos.onJumpToCitation = [this](const vondi::LineItemCitation& citation) {
            if (hooks_.handleJumpToCitation) hooks_.handleJumpToCitation(citation);
        };
        todos.onJumpToMeasurement = [this](const vondi::MeasurementRef& reference, const std::set<std::string>& ids) {
            if (hooks_.handleJumpToMeasurement) hooks_.handleJumpToMeasurement(reference, ids);
        };
        todos_ = Gtk::manage(new AssessmentTodosTab(ref(), std::move(todos)));
        LineItemDetailsPaneInputs details;
        details.assessmentId = assessmentId();
        details.readOnly = !d.canEdit;
        details.onJumpToCitation = todos.onJumpToCitation;
        details.onJumpToMeasurement = [this](const vondi::MeasurementRef& reference, const std::set<std::string>& ids) {
            if (hooks_.handleJumpToMeasurement) hooks_.handleJumpToMeasurement(reference, ids);
        };
        details.onOpenRelatedItem = [this](const std::string& itemId) {
            if (hooks_.openRelatedLineItemById) hooks_.openRelatedLineItemById(itemId);
        };
        details_ = Gtk::manage(new LineItemDetailsPane(ref(), std::move(details)));
    }
    TakeoffWorkspaceInputs workspace;
    workspace.assessmentId = assessmentId();
    workspace.fileLibrary = fileLibrary_;
    workspace.lineItems = lineItemsTab_;
    workspace.materialList = materialListTab_;
    workspace.labourSummary = labour_;
    workspace.guided = guided_;
    workspace.todos = todos_;
    workspace.stagedChanges = pool_;
    workspace.lineItemDetails = details_;
    workspace.summary = summary_;
    workspace.onOpenMeasurementSource = [this](const vondi::SourceAnchor& anchor) {
        if (hooks_.handleOpenMeasurementSource) hooks_.handleOpenMeasurementSource(anchor);
    };
    workspace.onOpenLineItem = [this](const std::string& itemId) {
        if (hooks_.openRelatedLineItemById) hooks_.openRelatedLineItemById(itemId);
    };
    workspace.onRevealChat = [this] { revealChatPanel(); };
    workspace.onDownloadFile = [this](const vondi::AssessmentFilePtr& file) {
        if (hooks_.handleDownloadFile) hooks_.handleDownloadFile(file);
    };
    workspace.readOnly = !d.canEdit;
    if (!workspace_) {
        workspace_ = Gtk::manage(new TakeoffWorkspace(ref(), std::move(workspace)));
        tabBoxes_[tabSlot(TenderDetailTab::takeoff)]->pack_start(*workspace_, true, true);
        workspace_->show_all();
    } else {
        workspace_->setInputs(std::move(workspace));
    }
    // The other tabs fill when first shown, and follow what they show.
    const TenderDetailTab shown = shownTab();
    tabFilled_[tabSlot(shown)] = true;
    if (tabFilled_[tabSlot(TenderDetailTab::team)] && teamFor_ != state.assessment) {
        teamFor_ = state.assessment;
        auto& box = *tabBoxes_[tabSlot(TenderDetailTab::team)];
        clearBox(box);
        box.pack_start(*Gtk::manage(new AssessmentTeamTab(ref(), state.assessment)), true, true);
        box.show_all();
    }
    auto& memory = *tabBoxes_[tabSlot(TenderDetailTab::memory)];
    if (tabFilled_[tabSlot(TenderDetailTab::memory)] && memory.get_children().empty()) {
        memory.pack_start(*Gtk::manage(new MemoryTab(ref(), vondi::MemoryScope::assessment, assessmentId(), false)),
                          true, true);
        memory.show_all();
    }
    if (tabFilled_[tabSlot(TenderDetailTab::reports)] && reportsFor_ != state.assessment) {
        reportsFor_ = state.assessment;
        auto& box = *tabBoxes_[tabSlot(TenderDetailTab::reports)];
        clearBox(box);
        box.pack_start(*Gtk::manage(new ReportsTab(ref(), state.assessment, d.canEdit)), true, true);
        box.show_all();
    }
    if (tabFilled_[tabSlot(TenderDetailTab::project)]) {
        const bool canGenerate = d.canEdit && !d.generationActive;
        const std::string key = std::to_string(canGenerate) + ":" + std::to_string(projectFocusCounter_);
        if (key != projectShownFor_) {
            projectShownFor_ = key;
            auto& box = *tabBoxes_[tabSlot(TenderDetailTab::project)];
            clearBox(box);
            LinkedProjectTabInputs inputs;
            inputs.assessmentId = assessmentId();
            inputs.canGenerate = canGenerate;
            if (canGenerate) {
                inputs.onGenerate = [this] {
                    if (hooks_.handleGenerateProjectProgramme) hooks_.handleGenerateProjectProgramme();
                };
            }
            inputs.initialSectionIndex = projectFocusCounter_;
            box.pack_start(*Gtk::manage(new LinkedProjectTab(ref(), std::move(inputs))), true, true);
            box.show_all();
        }
    }
    if (tabFilled_[tabSlot(TenderDetailTab::commercial)]) {
        CommercialWorkspaceTabInputs inputs{state.assessment, d.canEdit, [this] { revealLineItems(); }};
        if (commercial_) {
            commercial_->setInputs(std::move(inputs));
        } else {
            commercial_ = Gtk::manage(new CommercialWorkspaceTab(ref(), std::move(inputs)));
            tabBoxes_[tabSlot(TenderDetailTab::commercial)]->pack_start(*commercial_, true, true);
            commercial_->show_all();
        }
    }
    updateChatPage(state, d);
}

void TenderAssessmentDetailScreen::updateChatPage(const TenderAssessmentState& state, const Derived& d) {
    auto& box = *tabBoxes_[tabSlot(TenderDetailTab::chat)];
    if (!d.chatAvailable) {
        if (chatUnavailable_) return;
        clearBox(box);
        chatPanel_ = nullptr;
        auto* text = plainTextLabel("tender-chat-unavailable", "Chat is not available for this assessment");
        text->set_sensitive(false);
        chatUnavailable_ = centred(text);
        box.pack_start(*chatUnavailable_, true, true);
        box.show_all();
        return;
    }
    if (!tabFilled_[tabSlot(TenderDetailTab::chat)]) return;
    chatUnavailable_ = nullptr;
    // Made again only when what it is for changes, so a poll tick keeps it.
    const bool measuring = state.measurementFile && state.measurementPage;
    std::optional<std::string> fileId;
    std::optional<int> page;
    if (d.documentShown && state.selectedFile) {
        fileId = state.selectedFile->id;
        page = static_cast<int>(state.selectedPage) + 1;
    }
    if (!mobileAdapter_ || mobileAdapter_->inputs().assessmentFileId != fileId ||
        mobileAdapter_->inputs().pageNumber != page || measuring) {
        AssessmentChatAdapterInputs inputs;
        inputs.assessmentId = assessmentId();
        inputs.mode = vondi::ChatPanelMode::document;
        inputs.assessmentFileId = fileId;
        inputs.pageNumber = page;
        inputs.aboveInput = [ref = containerRef(), id = assessmentId()]() -> Gtk::Widget* {
            return Gtk::manage(new AssessmentQuestionsStrip(ref, id));
        };
        mobileAdapter_ = std::make_shared<AssessmentChatAdapter>(std::move(inputs));
    }
    vondi::FloatingChatPanelArgs args;
    args.adapter = mobileAdapter_;
    args.sessionKey = assessmentId();
    args.bounds = {static_cast<double>(std::max(1, box.get_allocated_width())),
                   static_cast<double>(std::max(1, box.get_allocated_height()))};
    args.mode = vondi::ChatPanelMode::document;
    args.embedded = true;
    args.identityKey = "tender_chat_tab_panel";
    if (chatPanel_) {
        vondi::setFloatingChatPanelArgs(*chatPanel_, std::move(args));
        return;
    }
    clearBox(box);
    chatPanel_ = vondi::makeFloatingChatPanel(ref(), std::move(args));
    box.pack_start(*chatPanel_, true, true);
    box.show_all();
}

void TenderAssessmentDetailScreen::updateMeasurementPage(const TenderAssessmentState& state, const Derived& d) {
    if (!measuring_) {
        measuring_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        measuring_->set_name("tender-measurement-page");
        auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        auto* close = Gtk::manage(new Gtk::Button());
        close->set_name("tender-measure-close");
        close->set_image_from_icon_name("window-close-symbolic");
        close->set_tooltip_text("Close measurement");
        close->set_relief(Gtk::RELIEF_NONE);
        close->signal_clicked().connect(
            [this] { read(tenderAssessmentControllerProvider(assessmentId()).notifier())->closeMeasurement(); });
        bar->pack_start(*close, false, false);
        measureTitle_ = plainTextLabel("tender-measure-title", "");
        measureTitle_->set_line_wrap(false);
        measureTitle_->set_ellipsize(Pango::ELLIPSIZE_END);
        measureTitle_->set_xalign(0);
        bar->pack_start(*measureTitle_, true, true);
        measuring_->pack_start(*bar, false, false);
        measuring_->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
        measureBody_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        measureBody_->set_vexpand(true);
        measuring_->pack_start(*measureBody_, true, true);
        pages_->add(*measuring_, "measuring");
        measuring_->show_all();
    }
    const auto& file = state.measurementFile;
    measureTitle_->set_text("Measure — " + file->name.value_or("Image"));
    const std::string key = ImageMeasurementContent::keyFor(file->id);
    if (key == measuredFileId_) return;
    measuredFileId_ = key;
    clearBox(*measureBody_);
    ImageMeasurementContentInputs inputs;
    inputs.assessmentId = assessmentId();
    inputs.file = file;
    inputs.unitSystem = d.unitSystem;
    inputs.measurementViewKey = measurementKey_;
    auto* content = Gtk::manage(new ImageMeasurementContent(ref(), std::move(inputs)));
    content->set_name(key);
    measureBody_->pack_start(*content, true, true);
    measureBody_->show_all();
}

std::shared_ptr<AssessmentChatAdapter> TenderAssessmentDetailScreen::desktopAdapter(const TenderAssessmentState& state,
                                                                                    bool documentShown) {
    const bool measuring = state.measurementFile && state.measurementPage;
    const bool shown = documentShown && state.currentTabIndex == 0;
    std::optional<std::string> fileId;
    std::optional<int> page;
    if (measuring) {
        fileId = state.measurementFile->id;
        page = static_cast<int>(*state.measurementPage);
    } else if (shown && state.selectedFile) {
        fileId = state.selectedFile->id;
        page = static_cast<int>(state.selectedPage) + 1;
    }
    if (desktopAdapter_ && desktopAdapterMeasuring_ == measuring && desktopAdapterFile_ == fileId &&
        desktopAdapterPage_ == page) {
        return desktopAdapter_;
    }
    AssessmentChatAdapterInputs inputs;
    inputs.assessmentId = state.assessment ? state.assessment->id : assessmentId();
    inputs.mode = vondi::ChatPanelMode::document;
    inputs.assessmentFileId = fileId;
    inputs.pageNumber = page;
    inputs.aboveInput = [ref = containerRef(), id = assessmentId()]() -> Gtk::Widget* {
        return Gtk::manage(new AssessmentQuestionsStrip(ref, id));
    };
    if (measuring) {
        inputs.getCurrentDrawables = [key = std::weak_ptr<ImageMeasurementViewKey>(measurementKey_)]()
            -> std::optional<vondi::Json> {
            auto held = key.lock();
            auto* view = held ? held->currentView() : nullptr;
            if (!view || !view->getCurrentDrawables()) return std::nullopt;
            return vondi::Json::object(
                {{"drawables", static_cast<double>(view->getCurrentDrawables()->drawables.size())}});
        };
        inputs.getAnnotationsForChat = [key = std::weak_ptr<ImageMeasurementViewKey>(measurementKey_)]()
            -> std::optional<std::vector<vondi::Json>> {
            auto held = key.lock();
            auto* view = held ? held->currentView() : nullptr;
            return view ? view->getAnnotationsForChat() : std::nullopt;
        };
    }
    desktopAdapter_ = std::make_shared<AssessmentChatAdapter>(std::move(inputs));
    desktopAdapterMeasuring_ = measuring;
    desktopAdapterFile_ = fileId;
    desktopAdapterPage_ = page;
    return desktopAdapter_;
}

std::shared_ptr<ProjectChatAdapter> TenderAssessmentDetailScreen::projectAdapter(const std::string& projectId) {
    if (projectAdapter_ && projectAdapterId_ == projectId) return projectAdapter_;
    projectAdapterId_ = projectId;
    projectAdapter_ = std::make_shared<ProjectChatAdapter>(projectId);
    return projectAdapter_;
}

void TenderAssessmentDetailScreen::scheduleChatSync(const TenderAssessmentState& state, const Derived& d) {
    std::shared_ptr<vondi::ChatDomainAdapter> adapter;
    if (shownTab() == TenderDetailTab::project && d.linkedProjectId && d.canEdit) {
        adapter = projectAdapter(*d.linkedProjectId);
    } else if (d.chatAvailable && state.assessment) {
        adapter = desktopAdapter(state, d.documentShown);
    }
    const bool mobile = d.mobile;
    const auto generation = chatHost_->globalChatLifecycleGeneration();
    // After this frame, with this build's values; a later build's sync replaces it.
    chatFrame_ = afterFrame([this, adapter, mobile, generation] {
        syncedAdapter_ = mobile ? nullptr : adapter;
        chatHost_->syncGlobalChat(adapter, mobile, generation);
    });
}

}  // namespace quillory
