/*
 * Declares one GTK box that shows an assessment on one of several pages and carries out what the
 * user starts from it, together with the tab lists and the struct of callbacks its child widgets
 * use. Children call a hook, the hook calls the operation of the same name, and the operation
 * reads the tender state afresh by assessment id and passes the work to a controller or a dialog.
 * Operations that wait take a handle to the page first and check it after the wait before they
 * touch widgets. Jumps change the controller's state first and reveal the matching panel
 * afterwards.
 */
#pragma once

// The page of a tender or rapid assessment, also the read-only view of a
// snapshot of one: a loading page, an error page, the working page (header,
// pricing bar, to-do banner and the tab pages, with a bottom tab bar below
// 768 px) or, while the controller measures a file's page, the measurement
// view alone.

#include "app/screens/assessments/assessment_chat_intent.h"
#include "app/screens/assessments/tender/assessment_lifecycle_stage.h"
#include "app/screens/assessments/tender/widgets/guided_run_activity.h"
#include "engine/async/timer.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Label;
class Stack;
}  // namespace Gtk

namespace engine::ui {
class TabController;
}

namespace vondi {
class Json;
class ChatAdapterRegistry;
class ChatDomainAdapter;
class GlobalChatHost;
struct FilesSourceAction;
struct LineItemCitation;
struct SourceAnchor;
}  // namespace vondi

namespace quillory {

class AssessmentChatAdapter;
class ProjectChatAdapter;
class TenderAssessmentState;
class TenderHeader;
class TakeoffWorkspace;
class ImageMeasurementViewKey;
class LinkedProjectProgrammeLauncher;
class CommercialWorkspaceTab;
struct PooledOverlayChange;
struct AssessmentSummaryAnchoredEdit;

// The seven values match the seven slots of tabBoxes_ and tabFilled_, so a new tab needs those
// sizes and the lists below changed with it.
enum class TenderDetailTab { takeoff, chat, team, memory, reports, project, commercial };

// Lists the tabs in the order of the enum, so a position here equals the enum value: project is 5
// in both.
inline constexpr std::array<TenderDetailTab, 7> tenderMobileTabs{
    TenderDetailTab::takeoff, TenderDetailTab::chat,    TenderDetailTab::team,      TenderDetailTab::memory,
    TenderDetailTab::reports, TenderDetailTab::project, TenderDetailTab::commercial};
// Leaves Chat out, so each tab after it sits one place lower than in the mobile list: commercial
// is 6 there and 5 here. An index from one list must not be used with the other; go through the
// tab value instead.
inline constexpr std::array<TenderDetailTab, 6> tenderDesktopTabs{
    TenderDetailTab::takeoff, TenderDetailTab::team,    TenderDetailTab::memory,
    TenderDetailTab::reports, TenderDetailTab::project, TenderDetailTab::commercial};

const char* tenderDetailTabLabel(TenderDetailTab tab);
// Position in the desktop list; none for the Chat tab.
std::optional<int> tenderDesktopIndex(TenderDetailTab tab);

// The actions that files, jumps, summary events, agent runs, the header and
// the line items fill in; each is offered only once set.
struct TenderAssessmentDetailHooks {
    std::function<void()> handleBack;
    std::function<void()> handleRefresh;
    std::function<void()> handleRunAssessment;
    std::function<void()> handleRunScopeGeneration;
    std::function<void()> handleInstructAgent;
    std::function<void()> handleRegenerateSummary;
    std::function<void()> handleGenerateReport;
    std::function<void()> handleGenerateProjectProgramme;
    std::function<void()> handleShowSnapshots;
    std::function<void()> handleEditAssessment;
    std::function<void()> handleClearChat;
    std::function<void()> handleUploadFiles;
    // Takes the paths as they were dropped. Expanding them and sorting out unsupported files is
    // left to handleFilesDropped.
    std::function<void(const std::vector<std::string>& paths)> handleFilesDropped;
    std::function<void(const vondi::AssessmentFilePtr&)> handleRetryIndex;
    std::function<void(const vondi::AssessmentFilePtr&)> handleDownloadFile;
    // True chooses delivery after file indexing. False goes back to immediate delivery, but only
    // if file indexing is what is in effect.
    std::function<void(bool)> handleWaitForIndexingChanged;
    std::function<void(const vondi::LineItemCitation&)> handleJumpToCitation;
    // A caller of the hook passes a set, which may be empty, while the member function of the same
    // name also accepts no set at all. The two cases reach the controller as different arguments.
    std::function<void(const vondi::MeasurementRef&, const std::set<std::string>&)> handleJumpToMeasurement;
    std::function<void(const vondi::SourceAnchor&)> handleOpenMeasurementSource;
    std::function<void(const std::string& itemId)> openRelatedLineItemById;
    std::function<void(const vondi::LineItemPtr&)> handleDeleteLineItem;
    std::function<void(const vondi::LineItemPtr&)> handleEditLineItem;
    std::function<void(const vondi::LineItemPtr&)> handleAddChildLineItem;
    std::function<void()> handleAddLineItem;
};

// Leaving the page ends its own coroutines, so work that has to finish regardless, such as a
// confirmed delete or a started run, is wrapped in engine::outlivingTheCaller in the operation
// concerned. New operations need the same choice.
class TenderAssessmentDetailScreen : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kMobileWidth = 768;
    static constexpr engine::Duration kGuidedRunWindow = std::chrono::seconds(120);

    TenderAssessmentDetailScreen(engine::Ref ref, vondi::AssessmentPtr assessment, bool isSnapshot,
                                 std::optional<AssessmentChatIntent> chatIntent);
    // Has to be defined where GlobalChatHost and LinkedProjectProgrammeLauncher are complete
    // types: both are only declared here and are held by unique_ptr, which needs the full type to
    // delete them.
    ~TenderAssessmentDetailScreen() override;

    const std::string& assessmentId() const;
    bool isSnapshot() const { return isSnapshot_; }
    const std::optional<AssessmentChatIntent>& chatIntent() const { return chatIntent_; }
    // Gives out the struct itself and not a copy, so a caller can replace or clear a single hook.
    TenderAssessmentDetailHooks& hooks() { return hooks_; }

    bool isMobile() const { return mobile_; }
    const std::shared_ptr<engine::ui::TabController>& tabController() const { return tabController_; }
    const std::shared_ptr<engine::ui::TabController>& mobileTabController() const { return mobileTabController_; }
    // The tab shown now, in the current width's list.
    TenderDetailTab shownTab() const;

    void animateToTab(TenderDetailTab tab);
    void revealLineItems();
    void revealDocument();
    void revealChatPanel();
    void handleShowTodos();
    void handleShowQuotes() { animateToTab(TenderDetailTab::commercial); }
    // The operations call this before they dispatch a run, so a run counts as requested while its
    // start is still on the way.
    void markGuidedRunRequested(GuidedRunKind kind);
    bool isGuidedRunRequested() const;
    GuidedRunKind guidedRunKind() const { return guidedRunKind_; }
    AssessmentLifecycleStage lifecycleStage() const { return stage_; }

    // The cached heavy bodies, for tests: the same objects until their inputs change.
    Gtk::Widget* fileLibrary() const { return fileLibrary_; }
    Gtk::Widget* lineItemsTab() const { return lineItemsTab_; }
    Gtk::Widget* materialListTab() const { return materialListTab_; }
    TakeoffWorkspace* workspace() const { return workspace_; }
    // The adapter the last chat sync published (none when it released the lease).
    const std::shared_ptr<vondi::ChatDomainAdapter>& syncedChatAdapter() const { return syncedAdapter_; }
    const std::shared_ptr<AssessmentChatAdapter>& baseChatAdapter() const { return baseAdapter_; }
    int projectFocusCounter() const { return projectFocusCounter_; }

    // The page's operations, each reading the tender state as it runs; the
    // hooks above call them. Those that await stop quietly once the page has gone.
    // Files in.
    engine::Future<void> handleUploadFiles();
    // Operations that wait take their arguments by value. The hook only has a reference to the
    // caller's list, which may be gone by the time the coroutine resumes, so the coroutine needs
    // its own copy.
    engine::Future<void> handleFilesDropped(std::vector<std::string> paths);
    engine::Future<void> handleAttachExistingFiles(std::vector<vondi::AssessmentFilePtr> files);
    engine::Future<void> handleRetryIndex(vondi::AssessmentFilePtr file);
    engine::Future<void> handleDownloadFile(vondi::AssessmentFilePtr file);
    // True from just before the file picker opens until the upload has ended, so it also covers
    // the time spent choosing files.
    bool isUploadInProgress() const { return uploadInProgress_; }
    // Jumps.
    engine::Future<void> handleJumpToCitation(vondi::LineItemCitation citation);
    engine::Future<void> openFileCitationById(std::string fileId);
    void handleJumpToMeasurement(const vondi::MeasurementRef& reference,
                                 std::optional<std::set<std::string>> annotationIds);
    void handleOpenMeasurementSource(const vondi::SourceAnchor& anchor);
    void openRelatedLineItemById(const std::string& itemId);
    // Summary document.
    void handleSummaryDocumentEvent(const std::string& event, const vondi::Json& payload);
    engine::Future<void> handleAssessmentSummaryAnchoredEdit(AssessmentSummaryAnchoredEdit edit);
    // Agent runs.
    void handleRunAssessment();
    engine::Future<void> handleRunScopeGeneration();
    engine::Future<void> handleInstructAgent();
    engine::Future<void> handleRegenerateSummary();
    void handleWaitForIndexingChanged(bool wait);
    // Header.
    engine::Future<void> handleRefresh();
    engine::Future<void> handleEditAssessment();
    void handleShowSnapshots();
    engine::Future<void> handleGenerateReport();
    engine::Future<void> handleGenerateProjectProgramme();
    engine::Future<void> handleClearChat();
    void handleBack();
    // Line items.
    void handleAddLineItem();
    // A null parent adds the item at the top level; handleAddLineItem relies on this.
    void handleAddChildLineItem(vondi::LineItemPtr parent);
    void handleEditLineItem(vondi::LineItemPtr item);
    engine::Future<void> handleDeleteLineItem(vondi::LineItemPtr item);

private:
    // The value none is where page_ starts, before any page has been shown, so it differs from
    // every real page.
    enum class Page { none, loading, error, working, measuring };
    // What the cached heavy bodies were built from. The defaulted comparison covers all four
    // fields, and an unset tax rate is not equal to a rate of 0, so going from none to 0 counts as
    // a change.
    struct HeavyInputs {
        bool canEdit = false;
        std::optional<std::string> taxName;
        std::optional<double> taxRate;
        std::optional<std::string> unitSystem;
        bool operator==(const HeavyInputs&) const = default;
    };
    // Values worked out once from a tender state by derive and then handed to the update methods,
    // so that the parts updated together work from the same answers.
    struct Derived {
        bool canEdit = false;
        bool chatAvailable = false;
        bool rapid = false;
        bool hasSummary = false;
        bool processing = false;
        bool mobile = false;
        std::optional<double> taxRate;
        std::optional<std::string> taxName;
        std::optional<std::string> unitSystem;
        std::optional<std::string> linkedProjectId;
        bool generationActive = false;
        int siteVisitCount = 0;
        bool documentShown = false;
    };

    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void build();
    Derived derive(const TenderAssessmentState& state);
    void showPage(Page page);
    Gtk::Widget* loadingPage();
    Gtk::Widget* errorPage(const std::string& error);
    void buildWorkingPage();
    void updateWorkingPage(const TenderAssessmentState& state, const Derived& derived);
    void updateMeasurementPage(const TenderAssessmentState& state, const Derived& derived);
    void syncHeavyTabs(const Derived& derived);
    void fillTabPage(TenderDetailTab tab);
    void updateTabPages(const TenderAssessmentState& state, const Derived& derived);
    void updateChatPage(const TenderAssessmentState& state, const Derived& derived);
    Gtk::Widget* guidedPane(const TenderAssessmentState& state, const Derived& derived);
    void followTabs();
    void onTabChanged();
    void onMobileTabChanged();
    void scheduleChatSync(const TenderAssessmentState& state, const Derived& derived);
    std::shared_ptr<AssessmentChatAdapter> desktopAdapter(const TenderAssessmentState& state, bool documentShown);
    std::shared_ptr<ProjectChatAdapter> projectAdapter(const std::string& projectId);
    void applyChatIntent();
    engine::Future<void> startUp();
    void onNavigationRequest();
    void loadAssessment();
    void listenToProgramme(const std::optional<std::string>& projectId);
    void installActions();
    // Takes a function that starts the upload, not a running upload, so the progress card is
    // opened before any file is sent.
    engine::Future<void> uploadWithProgress(std::size_t count, std::function<engine::Future<void>()> upload);
    std::vector<vondi::FilesSourceAction> guidedSourceActions(const TenderAssessmentState& state);

    // The object the screen was opened with. Operations prefer the assessment in the tender state;
    // handleGenerateReport falls back to this one when the state has none.
    vondi::AssessmentPtr assessment_;
    bool isSnapshot_;
    std::optional<AssessmentChatIntent> chatIntent_;
    // The installed functions hold a plain pointer to this screen, so a copy of a hook must not be
    // called once the screen is gone.
    TenderAssessmentDetailHooks hooks_;
    bool mobile_ = false;
    Page page_ = Page::none;
    std::shared_ptr<engine::ui::TabController> tabController_;
    std::shared_ptr<engine::ui::TabController> mobileTabController_;
    engine::Subscription desktopListener_, mobileListener_;
    std::shared_ptr<vondi::ChatAdapterRegistry> registry_;
    std::shared_ptr<AssessmentChatAdapter> baseAdapter_;
    std::unique_ptr<vondi::GlobalChatHost> chatHost_;
    // handleGenerateProjectProgramme uses this without a null check, so it has to be set before
    // that action can be reached.
    std::unique_ptr<LinkedProjectProgrammeLauncher> programmeLauncher_;
    std::shared_ptr<ImageMeasurementViewKey> measurementKey_;

    // Pages, each built once and kept in pages_.
    Gtk::Stack* pages_ = nullptr;
    Gtk::Widget* loadingBody_ = nullptr;
    Gtk::Widget* errorBody_ = nullptr;
    Gtk::Box* working_ = nullptr;
    Gtk::Box* measuring_ = nullptr;
    Gtk::Label* measureTitle_ = nullptr;
    Gtk::Box* measureBody_ = nullptr;
    std::string measuredFileId_;
    Gtk::Widget* snapshotBand_ = nullptr;
    TenderHeader* header_ = nullptr;
    vondi::AssessmentPtr headerFor_;
    std::vector<bool> headerShown_;
    Gtk::Box* pricingSlot_ = nullptr;
    vondi::AssessmentPtr pricingFor_;
    Gtk::Stack* tabPages_ = nullptr;
    // The empty braces make all seven pointers null, and all seven flags below false, until the
    // pages are made.
    std::array<Gtk::Box*, 7> tabBoxes_{};
    std::array<bool, 7> tabFilled_{};
    Gtk::Widget* mobileBar_ = nullptr;
    Gtk::Widget* chatPanel_ = nullptr;
    Gtk::Widget* chatUnavailable_ = nullptr;
    std::shared_ptr<AssessmentChatAdapter> mobileAdapter_;
    vondi::AssessmentPtr teamFor_;
    vondi::AssessmentPtr reportsFor_;
    std::string projectShownFor_;
    CommercialWorkspaceTab* commercial_ = nullptr;

    // The heavy bodies handed to the workspace.
    std::optional<HeavyInputs> heavyInputs_;
    Gtk::Widget* fileLibrary_ = nullptr;
    Gtk::Widget* lineItemsTab_ = nullptr;
    Gtk::Widget* materialListTab_ = nullptr;
    TakeoffWorkspace* workspace_ = nullptr;
    Gtk::Widget* guided_ = nullptr;
    Gtk::Widget* pool_ = nullptr;
    Gtk::Widget* summary_ = nullptr;
    std::string summaryShownFor_;
    Gtk::Widget* labour_ = nullptr;
    Gtk::Widget* todos_ = nullptr;
    Gtk::Widget* details_ = nullptr;
    bool todosEditable_ = false;

    AssessmentLifecycleStage stage_ = AssessmentLifecycleStage::create;
    std::optional<engine::Duration> guidedRunRequestedAt_;
    GuidedRunKind guidedRunKind_ = GuidedRunKind::assessment;
    engine::Timer guidedRunTimer_;

    std::shared_ptr<AssessmentChatAdapter> desktopAdapter_;
    bool desktopAdapterMeasuring_ = false;
    std::optional<std::string> desktopAdapterFile_;
    std::optional<int> desktopAdapterPage_;
    std::shared_ptr<ProjectChatAdapter> projectAdapter_;
    std::string projectAdapterId_;
    // May hold the assessment's adapter or the project's, hence the common base type.
    std::shared_ptr<vondi::ChatDomainAdapter> syncedAdapter_;
    engine::Subscription chatFrame_;
    engine::Subscription firstFrame_;
    engine::Subscription resizeFrame_;

    std::optional<std::int64_t> lastNavigation_;
    std::optional<std::string> programmeProjectId_;
    engine::ListenerHandle programmeListener_;
    bool agentBusy_ = false;
    // Set and cleared by handleUploadFiles alone; a second call returns at once while it is true.
    bool uploadInProgress_ = false;
    // Goes up by one for each request to open a project task. Opening the same task twice gives 1
    // and then 2, so the second request can still be told from the first.
    int projectFocusCounter_ = 0;
    bool building_ = false;
    // Expires with the screen: callbacks that may outlive it check it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillory
