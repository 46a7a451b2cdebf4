#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "app/screens/assessments/widgets/main_content.h"

#include "app/core/layout/split_layout_memory.h"
#include "app/core/permissions/rbac_controller.h"
#include "app/core/permissions/record_permissions.h"
#include "app/core/widgets/content_layout.h"
#include "app/screens/assessments/assessment_detail_tabs.h"
#include "app/screens/assessments/linked_project_programme_launcher.h"
#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/screens/assessments/widgets/assessment_client_pricing_bar.h"
#include "app/screens/assessments/widgets/assessment_header.h"
#include "app/screens/assessments/widgets/assessment_team_tab_view.h"
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/screens/assessments/handlers/damage_item_handler.h"
#include "app/screens/assessments/handlers/dialog_handler.h"
#include "app/screens/assessments/handlers/line_item_handler.h"
#include "app/screens/assessments/widgets/assessment_todo_banner.h"
#include "app/services/handlers/image_upload/image_upload_handler.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_summary_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/chat_adapters/assessment_chat_adapter.h"
#include "app/services/providers/company_providers.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/project_link_provider.h"
#include "app/services/providers/project_task_change_stream.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/kit_utils/record_currency.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/widgets/chat/global_chat_host.h"
#include "vondi_common/widgets/currency_scope.h"
#include "engine/state/observer.h"
#include "engine/ui/scroll_bin.h"
#include "engine/ui/split_view.h"
#include "engine/ui/tab_controller.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <algorithm>

namespace quillory {

namespace {

std::optional<std::string> categoryOf(const vondi::AssessmentPtr& loaded, const vondi::AssessmentPtr& routed) {
    if (loaded) return loaded->category;
    return routed ? routed->category : std::nullopt;
}

engine::Future<void> idleTurn(int priority) {
    engine::Completer<void> idle;
    Glib::signal_idle().connect_once([idle] { idle.complete(); }, priority);
    return idle.future();
}

}  // namespace

AssessmentDetailScreen::AssessmentDetailScreen(engine::Ref ref, vondi::AssessmentPtr assessment, bool isSnapshot,
                                               std::optional<AssessmentChatIntent> chatIntent)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      assessment_(std::move(assessment)),
      isSnapshot_(isSnapshot),
      chatIntent_(std::move(chatIntent)) {
    set_name("AssessmentDetailScreen");
    set_hexpand(true);
    set_vexpand(true);
    imagePanelSplit_ = std::make_shared<engine::ui::SplitViewController>(std::vector<engine::ui::SplitArea>{
        {.flex = 0.125, .minimum = 0.08}, {.flex = 0.875, .minimum = 0.5}});
    imagePanelMemory_ = std::make_unique<SplitLayoutMemory>(imagePanelSplit_, "damage_assessment.image_panel");
    detailsSplit_ = std::make_shared<engine::ui::SplitViewController>(std::vector<engine::ui::SplitArea>{
        {.flex = 0.65, .minimum = 0.3}, {.flex = 0.35, .minimum = 0.2}});
    detailsMemory_ = std::make_unique<SplitLayoutMemory>(detailsSplit_, "damage_assessment.details_tab");
    programmeDebouncer_ = std::make_unique<ProgrammeSummaryRefreshDebouncer>();
    taskChangeStream_ = std::make_unique<ProjectTaskChangeStream>();
    // One key for the screen's life: chat adapters made before the Measure page
    // mounts its view still reach it through the key.
    measurementKey_ = std::make_shared<ImageMeasurementViewKey>();
    chatHost_ = std::make_unique<vondi::GlobalChatHost>(this->ref(), [this] { return active(); });
    // Any length fits before the first state corrects them.
    syncTabControllers(13, 14);
    const bool project = !isBasicAssessmentCategory(categoryOf(nullptr, assessment_));
    desktopLabels_ = assessmentDesktopTabLabels(project);
    mobileLabels_ = assessmentMobileTabLabels(project);
    installActions();
    // Before the page has widgets: readied under the full page, the marks restyle all of it.
    prepareLineItemCheckMarks();
}

AssessmentDetailScreen::~AssessmentDetailScreen() {
    alive_.reset();
    programmeDebouncer_->dispose();
    taskChangeStream_->dispose();
    chatHost_->deactivate();
    // A placed kept tab goes with its page; an unplaced one (never shown, or
    // between pages) goes on the idle turn once the screen's hold is dropped.
    for (Gtk::Widget* tab : {materialTab_, labourTab_}) {
        if (!tab) continue;
        if (!tab->get_parent()) engine::ui::destroyOnIdle(*tab);
        tab->unreference();
    }
}

void AssessmentDetailScreen::moveInto(Gtk::Container& into, Gtk::Widget& widget) {
    if (widget.get_parent() == &into) return;
    widget.reference();
    if (auto* parent = widget.get_parent()) dynamic_cast<Gtk::Container*>(parent)->remove(widget);
    if (auto* box = dynamic_cast<Gtk::Box*>(&into)) {
        box->pack_start(widget, true, true);
    } else {
        into.add(widget);
    }
    widget.show();
    widget.unreference();
}

const std::string& AssessmentDetailScreen::assessmentId() const {
    static const std::string none;
    return assessment_ ? assessment_->id : none;
}

const std::shared_ptr<engine::ui::TabController>& AssessmentDetailScreen::activeTabController() const {
    return mobile_ ? mobileTabController_ : tabController_;
}

void AssessmentDetailScreen::onMount() {
    const auto handle = WidgetHandle::ofView(*this, scopes());
    dialogHandler_ = std::make_shared<DialogHandler>(handle, ref(), assessmentId());
    damageItemHandler_ = std::make_shared<DamageItemHandler>(handle, ref(), dialogHandler_, assessmentId());
    lineItemHandler_ = std::make_shared<LineItemHandler>(handle, ref(), dialogHandler_, assessmentId());
    imageUploadHandler_ = createImageUploadHandler(handle, ref());
    chatHost_->activate();
    listen(
        assessmentDetailControllerProvider(assessmentId()),
        [this](const AssessmentDetailState& state) { showState(state); }, {.fireImmediately = true});
    listen(damageItemsVersionProvider, [this](int) {
        spawn(read(assessmentDetailControllerProvider(assessmentId()).notifier())->refreshDamageItems());
    });
    listen(assessmentLineItemsProvider(assessmentId()), [this](const auto& tree) {
        // A selected item gone from the loaded tree is no longer selected.
        if (auto selected = selectedLineItem(); selected && tree.hasValue() &&
                                                !LineItemsComponents::findLineItemByUid(tree.value().allItems, selected->id)) {
            setSelectedLineItem(nullptr);
        }
        updateItemsPage();
        refreshHeader();
        // The details area waits for the tree before it calls the assessment empty.
        if (page_ == Page::working) updateDetailsPage(read(assessmentDetailControllerProvider(assessmentId())));
    });
    // Whether the header offers the tabs depends on the tree and the site visits too.
    if (!assessmentId().empty()) {
        listen(assessmentInspectionsProvider(assessmentId()), [this](const auto&) {
            refreshHeader();
            if (page_ == Page::working) updateDetailsPage(read(assessmentDetailControllerProvider(assessmentId())));
        });
    }
    auto itemsChanged = [this](const auto&) { updateItemsPage(); };
    listen(allAssessmentDamageItemsProvider(assessmentId()), itemsChanged);
    listen(lineItemsVersionProvider, itemsChanged);
    listen(lineItemDisplayModeProvider, itemsChanged);
    listen(lineItemShowPreMarginCostProvider, itemsChanged);
    listen(lineItemShowMarkupProvider, itemsChanged);
    // The company's tax defaults also reach the Details tab's main content.
    listen(companyProvider, [this](const auto&) {
        updateItemsPage();
        if (page_ == Page::working) updateDetailsPage(read(assessmentDetailControllerProvider(assessmentId())));
    });
    listen(selectedLineItemProvider(assessmentId()), [this](const auto&) {
        if (page_ == Page::working) updateDetailsPage(read(assessmentDetailControllerProvider(assessmentId())));
    });
    listen(assessmentSummaryProvider(assessmentId()), [this](const auto&) { onSummaryChanged(); },
           {.fireImmediately = true});
    listen(linkedProjectProvider(assessmentId()), [this](const auto&) { scheduleChatSync(); });
    listen(vondi::authControllerProvider, [this](const auto&) { applyCurrency(); }, {.fireImmediately = true});
    spawn(restoreSplits());
    firstFrame_ = afterFrame([this] {
        try {
            loadAssessment();
            engine::unawaited(read(vondi::integrationsControllerProvider.notifier())->loadIntegrations());
        } catch (const engine::SignedOutError&) {
            // The session ended before the first frame: the page is on its way to the sign-in page.
            return;
        }
        applyChatIntent();
    });
}

void AssessmentDetailScreen::applyCurrency() {
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    auto user = read(vondi::authControllerProvider).valueOr(nullptr);
    vondi::CurrencyScope::provide(*this, vondi::resolveAssessmentCurrency(pageAssessment(state).get(), user.get()));
}

engine::Future<void> AssessmentDetailScreen::restoreSplits() {
    // Both stores are read at once; the details split is applied first.
    auto details = detailsMemory_->load();
    auto image = imagePanelMemory_->load();
    co_await details;
    co_await image;
    detailsMemory_->apply();
    if (!imagePanelMemory_->apply()) {
        auto* window = get_toplevel();
        const int width = window ? window->get_allocated_width() : get_allocated_width();
        if (width < kWideSplitWidth) imagePanelSplit_->setFlex({{0, 0.15}, {1, 0.85}});
    }
    splitsRestored_ = true;
}

void AssessmentDetailScreen::loadAssessment() {
    auto controller = read(assessmentDetailControllerProvider(assessmentId()).notifier());
    spawn(controller->loadAssessment(assessment_));
}

bool AssessmentDetailScreen::hasProjectTab(const AssessmentDetailState& state) const {
    return !isBasicAssessmentCategory(categoryOf(state.assessment, assessment_));
}

void AssessmentDetailScreen::syncTabControllers(int desktopCount, int mobileCount) {
    auto sync = [this](std::shared_ptr<engine::ui::TabController>& controller, engine::Subscription& listener,
                       int count) {
        if (controller && controller->length() == count) return;
        const int index = controller ? clampTabIndex(controller->index(), count) : 0;
        listener = {};
        controller = std::make_shared<engine::ui::TabController>(count, index);
        listener = controller->addListener([this] {
            followActiveController();
            onTabIndexChanged();
        });
    };
    sync(tabController_, desktopListener_, desktopCount);
    sync(mobileTabController_, mobileListener_, mobileCount);
}

void AssessmentDetailScreen::openNamedTab(const std::string& label) {
    if (auto index = namedTabIndex(mobile_ ? mobileLabels_ : desktopLabels_, label)) {
        activeTabController()->animateTo(*index);
    }
}

void AssessmentDetailScreen::handleShowProject() {
    const auto& controller = activeTabController();
    controller->animateTo(controller->length() - 1);
}

void AssessmentDetailScreen::on_size_allocate(Gtk::Allocation& allocation) {
    const bool mobile = allocation.get_width() < kMobileWidth;
    if (mobile != mobile_) {
        mobile_ = mobile;
        const auto switchLayout = [this] {
            if (page_ != Page::working || shownMobile_ == mobile_) return;
            // The header, the pages and the main content stay where they are; the photo panel
            // and the shown page go to the other width's layout.
            const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
            showWidthLayout(state);
            updateWorkingPage(state);
        };
        // A layout built before is shown before the children are placed, so the one going out
        // is never laid out at this width. Building one waits for the next turn.
        if (widthLayouts_ && widthLayouts_->get_child_by_name(mobile ? "narrow" : "wide")) {
            resizeFrame_ = {};
            inAllocation_ = true;
            switchLayout();
            inAllocation_ = false;
        } else {
            resizeFrame_ = afterFrame(switchLayout);
        }
    }
    View::on_size_allocate(allocation);
}

void AssessmentDetailScreen::showState(const AssessmentDetailState& state) {
    keepTabs();
    applyCurrency();
    const bool project = hasProjectTab(state);
    desktopLabels_ = assessmentDesktopTabLabels(project);
    mobileLabels_ = assessmentMobileTabLabels(project);
    syncTabControllers(static_cast<int>(desktopLabels_.size()), static_cast<int>(mobileLabels_.size()));
    if (state.isLoading && !state.assessment) {
        setPage(Page::loading, headerOnly("Loading assessment...", false, {}));
        return;
    }
    // A failed action or reload keeps a loaded page up (the action tells its own failure);
    // only an assessment that never loaded shows the error page.
    if (state.error && !state.assessment) {
        setPage(Page::error, headerOnly("Error loading assessment", true, *state.error));
        return;
    }
    if (page_ == Page::working) {
        updateWorkingPage(state);
        return;
    }
    setPage(Page::working, workingPage(state));
    updateWorkingPage(state);
    otherWidthFrame_ = afterFrame([this] { spawn(buildOtherWidthWhenIdle()); });
}

void AssessmentDetailScreen::setPage(Page page, Gtk::Widget* body) {
    if (pageBody_) {
        detachKeptTabs();
        remove(*pageBody_);
        engine::ui::destroyOnIdle(*pageBody_);
    }
    page_ = page;
    pageBody_ = body;
    if (page != Page::working) {
        forgetPages(false);
        header_ = nullptr;
        snapshotBand_ = nullptr;
        desktopStack_ = mobileStack_ = nullptr;
        mobileTabRow_ = nullptr;
        content_ = nullptr;
        widthLayouts_ = nullptr;
        wideImageSlot_ = narrowImageSlot_ = nullptr;
        photoLayer_ = nullptr;
    }
    pack_start(*body, true, true);
    body->show_all();
}

Gtk::Widget* AssessmentDetailScreen::headerOnly(const std::string& message, bool error, const std::string& detail) {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    AssessmentHeaderOptions options;
    options.onBack = [this] {
        if (hooks_.handleBack) hooks_.handleBack();
    };
    options.onRefresh = [this] { loadAssessment(); };
    options.category = categoryOf(nullptr, assessment_);
    page->pack_start(*Gtk::manage(new AssessmentHeader(ref(), std::move(options))), false, false);
    auto* centre = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    centre->set_valign(Gtk::ALIGN_CENTER);
    centre->set_halign(Gtk::ALIGN_CENTER);
    if (error) {
        centre->pack_start(*plainTextLabel("assessment-detail-error-title", message), false, false);
        // The state keeps the failure as logged; the page shows its words.
        centre->pack_start(*plainTextLabel("assessment-detail-error-text", vondi::plainErrorWords(detail)), false, false);
        auto* retry = Gtk::manage(new Gtk::Button("Retry"));
        retry->set_name("assessment-detail-retry");
        retry->signal_clicked().connect([this] { loadAssessment(); });
        centre->pack_start(*retry, false, false);
    } else {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->start();
        centre->pack_start(*spinner, false, false);
        centre->pack_start(*plainTextLabel("assessment-detail-loading", message), false, false);
    }
    page->pack_start(*centre, true, true);
    return page;
}

Gtk::Widget* AssessmentDetailScreen::workingPage(const AssessmentDetailState& state) {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    if (isSnapshot_) {
        auto* band = plainTextLabel("assessment-snapshot-band", "Snapshot - Read Only");
        band->get_style_context()->add_class("snapshot-band");
        snapshotBand_ = band;
        page->pack_start(*band, false, false);
    }
    header_ = Gtk::manage(new AssessmentHeader(ref(), {}));
    page->pack_start(*header_, false, false);
    page->pack_start(*Gtk::manage(new AssessmentClientPricingBar(state.assessment)), false, false);
    AssessmentTodoBannerInputs banner;
    banner.assessmentId = assessmentId();
    banner.onOpen = [this] {
        if (hooks_.openTodos) hooks_.openTodos();
    };
    page->pack_start(*Gtk::manage(new AssessmentTodoBanner(ref(), std::move(banner))), false, false);
    content_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    page->pack_start(*content_, true, true);
    widthLayouts_ = Gtk::manage(new Gtk::Stack());
    widthLayouts_->set_name("assessment-width-layouts");
    // Sized by the shown layout alone.
    widthLayouts_->set_homogeneous(false);
    photoLayer_ = Gtk::manage(new Gtk::Overlay());
    photoLayer_->set_name("assessment-photo-layer");
    photoLayer_->add(*widthLayouts_);
    photoLayer_->signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& place) {
            Gtk::Box* slot = shownPhotoSlot();
            if (!slot || child != imagePanel_) return false;
            int x = 0;
            int y = 0;
            slot->translate_coordinates(*photoLayer_, 0, 0, x, y);
            // Asked before it is placed, as every child is: its height at the width it gets, which
            // its placing reads from the same measures (a height for no width would lay all the
            // tiles out once more at the panel's narrowest).
            const int width = slot->get_allocated_width();
            int minimum = 0;
            int natural = 0;
            child->get_preferred_width(minimum, natural);
            child->get_preferred_height_for_width(std::max(width, minimum), minimum, natural);
            place = Gdk::Rectangle(x, y, width, slot->get_allocated_height());
            return true;
        },
        false);
    content_->pack_start(*photoLayer_, true, true);
    showWidthLayout(state);
    return page;
}

Gtk::Widget* AssessmentDetailScreen::widthLayout(bool mobile, const AssessmentDetailState& state) {
    if (mobile) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        mobileStack_ = Gtk::manage(new Gtk::Stack());
        mobileStack_->set_name("assessment-mobile-tab-pages");
        // Sized by the shown page alone: the kept hidden ones are not measured on every resize.
        mobileStack_->set_homogeneous(false);
        column->pack_start(*mobileStack_, true, true);
        column->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
        column->pack_start(*mobileTabBar(), false, false);
        buildTabPages(*mobileStack_, mobileLabels_);
        return column;
    }
    desktopStack_ = Gtk::manage(new Gtk::Stack());
    desktopStack_->set_name("assessment-tab-pages");
    desktopStack_->set_homogeneous(false);
    wideImageSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    wideImageSlot_->set_name("assessment-image-panel");
    if (imagePanel_) {
        placeImagePanel(state);
    } else {
        // The photo panel in a turn of its own, after the page's first frame: built with the
        // page, the two were one stall.
        imagePanelFrame_ = afterFrame([this] { spawn(placeImagePanelWhenIdle()); });
    }
    engine::ui::SplitViewOptions options;
    options.onDividerDragEnd = [this](std::size_t) { spawn(imagePanelMemory_->save()); };
    auto* split = engine::ui::makeSplitView(imagePanelSplit_, {wideImageSlot_, desktopStack_}, std::move(options));
    split->set_name("assessment-image-split");
    buildTabPages(*desktopStack_, desktopLabels_);
    return split;
}

void AssessmentDetailScreen::ensureWidthLayout(bool mobile, const AssessmentDetailState& state) {
    const char* name = mobile ? "narrow" : "wide";
    if (widthLayouts_->get_child_by_name(name)) return;
    Gtk::Widget* layout = widthLayout(mobile, state);
    widthLayouts_->add(*layout, name);
    layout->show_all();
}

engine::Future<void> AssessmentDetailScreen::placeImagePanelWhenIdle() {
    co_await idleTurn(Glib::PRIORITY_DEFAULT_IDLE);
    if (page_ != Page::working || !photoLayer_) co_return;
    placeImagePanel(read(assessmentDetailControllerProvider(assessmentId())));
}

engine::Future<void> AssessmentDetailScreen::buildOtherWidthWhenIdle() {
    // Below input, layout and painting: a press that comes meanwhile goes first.
    co_await idleTurn(Glib::PRIORITY_LOW);
    if (page_ != Page::working || !widthLayouts_) co_return;
    ensureWidthLayout(!shownMobile_, read(assessmentDetailControllerProvider(assessmentId())));
    if (shownMobile_) co_return;
    // Its first page in a slice of its own: the photos' place, small beside the wide Details page.
    co_await idleTurn(Glib::PRIORITY_LOW);
    if (page_ == Page::working && !shownMobile_) fillNarrowFirstPage();
}

void AssessmentDetailScreen::showWidthLayout(const AssessmentDetailState& state) {
    const char* name = mobile_ ? "narrow" : "wide";
    ensureWidthLayout(mobile_, state);
    widthLayouts_->set_visible_child(name);
    shownMobile_ = mobile_;
    followPhotoSlot();
}

Gtk::Box* AssessmentDetailScreen::shownPhotoSlot() const {
    if (!shownMobile_) return wideImageSlot_;
    const int index = mobileTabController_->index();
    const bool images = index >= 0 && index < static_cast<int>(mobileLabels_.size()) && mobileLabels_[index] == "Images";
    return images ? narrowImageSlot_ : nullptr;
}

void AssessmentDetailScreen::followPhotoSlot() {
    if (!imagePanel_ || !photoLayer_) return;
    // The panel is one object on both widths: it follows the place the shown page gives it.
    const bool placed = shownPhotoSlot() != nullptr;
    if (imagePanel_->get_child_visible() != placed) imagePanel_->set_child_visible(placed);
    // The layer keeps a visible child's own input window up even when it is not drawn, so
    // the page shown below would lose its clicks: hidden, its window goes down too.
    if (imagePanel_->get_visible() != placed) imagePanel_->set_visible(placed);
    Glib::RefPtr<Gdk::Window> own = imagePanel_->get_window();
    if (!placed && own && own != photoLayer_->get_window()) own->hide();
    photoLayer_->queue_resize();
}

void AssessmentDetailScreen::buildTabPages(Gtk::Stack& stack, const std::vector<std::string>& labels) {
    auto& holders = &stack == mobileStack_ ? mobileHolders_ : desktopHolders_;
    // The Project page is the only one that comes and goes.
    for (Gtk::Widget* child : stack.get_children()) {
        const std::string name = stack.child_property_name(*child).get_value();
        if (std::find(labels.begin(), labels.end(), name) == labels.end()) {
            if (name == "Project") forgetPages(true);
            holders.erase(name);
            stack.remove(*child);
            engine::ui::destroyOnIdle(*child);
        }
    }
    for (const auto& label : labels) {
        if (stack.get_child_by_name(label)) continue;
        // A label on both widths has one page, in the stack that shows it.
        Gtk::Widget* page = pageBoxes_.count(label) ? nullptr : tabPage(label);
        auto* kept = makeKeepAliveTabPage(ref(), page);
        holders[label] = dynamic_cast<Gtk::Container*>(kept);
        stack.add(*kept, label);
        kept->show_all();
    }
}

AssessmentHeaderInputs AssessmentDetailScreen::headerInputs(const AssessmentDetailState& state) {
    AssessmentHeaderInputs inputs;
    inputs.snapshot = isSnapshot_;
    inputs.mobile = mobile_;
    inputs.basic = !hasProjectTab(state);
    inputs.canEdit = !isSnapshot_ && state.assessment && canEditAssessment(*state.assessment, ref());
    const bool canRun = inputs.canEdit || read(canEditAssessmentsProvider);
    inputs.chatAvailable = !isSnapshot_ && state.assessment && canRun;
    // Line items of the assessment itself count too: they are reached through the tabs.
    const auto& tree = read(assessmentLineItemsProvider(assessmentId()));
    const bool hasLineItems = state.assessment && tree.hasValue() && tree.value().totalCount > 0;
    bool hasSiteVisits = false;
    if (!assessmentId().empty()) {
        const auto& visits = read(assessmentInspectionsProvider(assessmentId()));
        hasSiteVisits = visits.hasValue() && !visits.value().empty();
    }
    inputs.hasContent = !state.images.empty() || hasLineItems || hasSiteVisits;
    return inputs;
}

AssessmentHeaderOptions AssessmentDetailScreen::headerOptions(const AssessmentDetailState& state,
                                                              const AssessmentHeaderInputs& inputs) {
    // Given only when filled; the call reads the hook as it is then.
    auto hook = [](std::function<void()>& action) -> std::function<void()> {
        if (!action) return {};
        return [&action] {
            if (action) action();
        };
    };
    AssessmentHeaderOptions options;
    options.onBack = [this] {
        if (hooks_.handleBack) hooks_.handleBack();
    };
    options.onRefresh = [this] {
        if (hooks_.handleRefresh) hooks_.handleRefresh();
    };
    if (inputs.hasContent && !inputs.mobile) options.tabController = tabController_;
    options.tabs = desktopLabels_;
    if (state.assessment) options.assessmentId = state.assessment->id;
    options.assessment = state.assessment;
    options.category = categoryOf(state.assessment, assessment_);
    options.useRunMenu = true;
    if (inputs.canEdit && !inputs.basic) options.onRun = hook(hooks_.handleRunDamageDetection);
    for (const auto& image : state.images) {
        auto status = image ? state.processingStatus.find(image->id) : state.processingStatus.end();
        if (status == state.processingStatus.end() || status->second == vondi::ProcessingStatus::notStarted) {
            options.hasUnanalysedImages = true;
        }
    }
    options.isProcessing = state.hasActiveProcessing();
    if (inputs.canEdit) {
        options.onGenerateReport = hook(hooks_.handleGenerateReport);
        options.onEditAssessment = hook(hooks_.handleEditAssessment);
        if (!inputs.basic) options.onGenerateProject = hook(hooks_.handleGenerateProjectProgramme);
    }
    options.isGeneratingProject = inputs.generationActive;
    if (!inputs.snapshot) options.onShowSnapshots = hook(hooks_.handleShowSnapshots);
    if (inputs.mobile && inputs.chatAvailable) {
        options.onClearChat = hook(hooks_.handleClearChat);
        watchChatSession();
        options.canClearChat =
            !read(vondi::goAgentSessionControllerProvider(assessmentId())).runtimeStatus.isOccupied();
    }
    return options;
}

void AssessmentDetailScreen::watchChatSession() {
    if (chatSessionListener_.active()) return;
    // Clearing waits while the agent works: the header follows the session's status.
    chatSessionListener_ = listen(
        vondi::goAgentSessionControllerProvider(assessmentId()).select([](const vondi::GoAgentSessionState& session) {
            return session.runtimeStatus.isOccupied();
        }),
        [this](const bool&) { refreshHeader(); });
}

void AssessmentDetailScreen::refreshHeader() {
    if (page_ != Page::working || !header_) return;
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    header_->update(headerOptions(state, headerInputs(state)));
}

void AssessmentDetailScreen::updateWorkingPage(const AssessmentDetailState& state) {
    if (header_) header_->update(headerOptions(state, headerInputs(state)));
    if (desktopStack_) buildTabPages(*desktopStack_, desktopLabels_);
    if (mobileStack_) buildTabPages(*mobileStack_, mobileLabels_);
    fillMobileTabRow();
    buildShownPage();
    updatePages(state);
    followActiveController();
    scheduleChatSync();
}

void AssessmentDetailScreen::updatePages(const AssessmentDetailState& state) {
    updateMeasurePage(state);
    updateTeamPage(state);
    updateDetailsPage(state);
    updateReportsAndFiles(state);
    updateProjectPage(state);
    updateChatPage(state);
    updateImagePanel(state);
    if (itemsPage_ && itemsPage_->get_children().empty()) updateItemsPage();
    if (summaryPage_ && summaryPage_->get_children().empty()) updateSummaryPage();
}

Gtk::Widget* AssessmentDetailScreen::mobileTabBar() {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("assessment-mobile-tab-bar");
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    mobileTabRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    mobileTabRow_->set_halign(Gtk::ALIGN_START);
    mobileTabRowLabels_.clear();
    fillMobileTabRow();
    engine::ui::addScrolling(*scroller, *mobileTabRow_);
    return scroller;
}

void AssessmentDetailScreen::fillMobileTabRow() {
    // The narrow layout may be built long before it is shown: the tab set can change meanwhile.
    if (!mobileTabRow_ || mobileTabRowLabels_ == mobileLabels_) return;
    mobileTabRowLabels_ = mobileLabels_;
    for (Gtk::Widget* child : mobileTabRow_->get_children()) {
        mobileTabRow_->remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    for (std::size_t i = 0; i < mobileLabels_.size(); ++i) {
        auto* tab = Gtk::manage(new Gtk::Button(mobileLabels_[i]));
        tab->set_name("assessment-mobile-tab-" + mobileLabels_[i]);
        tab->set_relief(Gtk::RELIEF_NONE);
        tab->signal_clicked().connect([this, i] { mobileTabController_->animateTo(static_cast<int>(i)); });
        mobileTabRow_->pack_start(*tab, false, false);
    }
    mobileTabRow_->show_all();
}

void AssessmentDetailScreen::updateMeasurePage(const AssessmentDetailState& state) {
    if (!measurePage_ || !measureReady_) return;
    const std::string imageId = state.selectedImage ? state.selectedImage->id : std::string();
    if (imageId == measuredImageId_) return;
    measuredImageId_ = imageId;
    for (Gtk::Widget* child : measurePage_->get_children()) {
        measurePage_->remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    if (!state.selectedImage) {
        measurePage_->pack_start(*plainTextLabel("assessment-measure-placeholder", "Select an image to measure"), true, true);
    } else {
        ImageMeasurementViewInputs inputs;
        inputs.title = state.selectedImage->name.value_or("");
        inputs.assessmentId = assessmentId();
        inputs.unitSystem = effectiveUnitSystem(state.assessment);
        inputs.key = measurementKey_;
        // The photo record gives the view its bytes and addresses its saved marks.
        inputs.image = state.selectedImage;
        measurePage_->pack_start(*Gtk::manage(new ImageMeasurementView(ref(), std::move(inputs))), true, true);
    }
    measurePage_->show_all();
}

void AssessmentDetailScreen::updateTeamPage(const AssessmentDetailState& state) {
    if (!teamPage_ || (teamShown_ && teamAssessment_ == state.assessment)) return;
    teamShown_ = true;
    teamAssessment_ = state.assessment;
    for (Gtk::Widget* child : teamPage_->get_children()) {
        teamPage_->remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    if (state.assessment) {
        teamPage_->pack_start(*Gtk::manage(new AssessmentTeamTab(ref(), state.assessment)), true, true);
    } else {
        teamPage_->pack_start(*plainTextLabel("assessment-team-not-loaded", "Assessment not loaded"), true, true);
    }
    teamPage_->show_all();
}

void AssessmentDetailScreen::followActiveController() {
    if (page_ == Page::working && buildShownPage()) updatePages(read(assessmentDetailControllerProvider(assessmentId())));
    placeShownPage();
    followPhotoSlot();
    Gtk::Stack* stack = mobile_ ? mobileStack_ : desktopStack_;
    const auto& labels = mobile_ ? mobileLabels_ : desktopLabels_;
    const int index = activeTabController()->index();
    if (stack && index >= 0 && index < static_cast<int>(labels.size())) {
        if (auto* page = stack->get_child_by_name(labels[index])) stack->set_visible_child(*page);
    }
}

}  // namespace quillory
