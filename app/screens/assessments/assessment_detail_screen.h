#pragma once

// The page of one damage-and-maintenance assessment, also the read-only view
// of its snapshots: a loading page, an error page, or the working page with
// the header, its tabs over a stack of kept-alive pages and the photo panel
// beside them.

#include "app/screens/assessments/assessment_chat_intent.h"
#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Overlay;
class Stack;
}  // namespace Gtk

namespace engine::ui {
class SplitViewController;
class TabController;
}

namespace vondi {
class ChatDomainAdapter;
class GlobalChatHost;
}  // namespace vondi

namespace quillory {

class AssessmentDetailState;
class DialogHandler;
class DamageItemHandler;
class LineItemHandler;
class ImageUploadHandler;
class ProjectChatAdapter;
class AssessmentChatAdapter;
class ProjectTaskChangeStream;
class ProgrammeSummaryRefreshDebouncer;
class ResponsiveAssessmentLayout;
class MainContent;
class EmptyStateUploadWidget;
class GroupedImagePanel;
struct DamageTag;
class AssessmentHeader;
class SplitLayoutMemory;
class ImageMeasurementViewKey;

// The assessment-level actions the page offers; each is given to the header
// only when set. Filled by the page's actions.
struct AssessmentDetailHooks {
    std::function<void()> handleBack;
    std::function<void()> handleRefresh;
    std::function<void()> openTodos;
    std::function<void()> handleShowSnapshots;
    std::function<void()> handleEditAssessment;
    std::function<void()> handleGenerateReport;
    std::function<void()> handleGenerateProjectProgramme;
    std::function<void()> handleRunDamageDetection;
    std::function<void()> handleClearChat;
    std::function<void(const std::string& event, const vondi::Json& payload)> handleSummaryDocumentEvent;
};

// What decides the header's actions.
struct AssessmentHeaderInputs {
    bool canEdit = false;
    bool basic = false;
    bool snapshot = false;
    bool mobile = false;
    bool chatAvailable = false;
    bool hasContent = false;
    bool generationActive = false;
};

struct AssessmentHeaderOptions;
class LinkedProjectProgrammeLauncher;

struct DialogUtils {
    // "Clear chat?": true for "Clear", false for "Cancel", none when dismissed.
    static engine::Future<std::optional<bool>> showConfirmationDialog(Gtk::Widget& context);
};

class AssessmentDetailScreen : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kMobileWidth = 768;
    // Narrower windows with no stored layout give the photo panel a larger share.
    static constexpr int kWideSplitWidth = 1200;
    // The to-dos dialog of a page without tabs is at most this large.
    static constexpr int kTodosDialogWidth = 920;
    static constexpr int kTodosDialogHeight = 760;

    AssessmentDetailScreen(engine::Ref ref, vondi::AssessmentPtr assessment, bool isSnapshot,
                           std::optional<AssessmentChatIntent> chatIntent);
    ~AssessmentDetailScreen() override;

    const vondi::AssessmentPtr& assessment() const { return assessment_; }
    bool isSnapshot() const { return isSnapshot_; }
    const std::optional<AssessmentChatIntent>& chatIntent() const { return chatIntent_; }
    const std::string& assessmentId() const;

    AssessmentDetailHooks& hooks() { return hooks_; }
    const LinkedProjectProgrammeLauncher& programmeLauncher() const { return *programmeLauncher_; }
    int projectFocusCounter() const { return projectFocusCounter_; }

    bool isMobile() const { return mobile_; }
    const std::shared_ptr<engine::ui::TabController>& tabController() const { return tabController_; }
    const std::shared_ptr<engine::ui::TabController>& mobileTabController() const { return mobileTabController_; }
    const std::shared_ptr<engine::ui::TabController>& activeTabController() const;
    const std::vector<std::string>& desktopLabels() const { return desktopLabels_; }
    const std::vector<std::string>& mobileLabels() const { return mobileLabels_; }

    // Moves the active tabs to the one of that label; an unknown label does nothing.
    void openNamedTab(const std::string& label);
    void handleShowQuotes() { openNamedTab("Quote Requests"); }
    void handleShowCustomerQuotes() { openNamedTab("Customer Quotes"); }
    void handleShowProject();

    // The header's arguments for the state as it stands.
    AssessmentHeaderOptions headerOptions(const AssessmentDetailState& state, const AssessmentHeaderInputs& inputs);
    AssessmentHeaderInputs headerInputs(const AssessmentDetailState& state);

    const std::shared_ptr<engine::ui::SplitViewController>& imagePanelSplit() const { return imagePanelSplit_; }
    // Done once the stored pane sizes are restored.
    bool splitsRestored() const { return splitsRestored_; }

    // Replaces a controller only when its tab count differs; the index survives, clamped.
    void syncTabControllers(int desktopCount, int mobileCount);

    // --- line items and damage items ---
    SelectionType selectionKind() const { return selectionKind_; }
    // The selected line item of the assessment, read afresh; writing null clears it.
    vondi::LineItemPtr selectedLineItem() const;
    void setSelectedLineItem(const vondi::LineItemPtr& item);
    // Selects the item of that id anywhere in the loaded tree; an unknown id changes nothing.
    void openRelatedItemById(const std::string& itemId);
    void onDamageTagSelected(const DamageTag& tag);
    engine::Future<void> deleteLineItem(vondi::LineItemPtr item);
    void showItemDialog(SelectionState selection, vondi::DamageItemPtr damageItem);
    void showEditLineItemDialog(vondi::LineItemPtr item);
    void showAddChildLineItemDialog(vondi::LineItemPtr parent);
    const std::shared_ptr<LineItemHandler>& lineItemHandler() const { return lineItemHandler_; }
    const std::shared_ptr<DamageItemHandler>& damageItemHandler() const { return damageItemHandler_; }
    const std::shared_ptr<ImageUploadHandler>& imageUploadHandler() const { return imageUploadHandler_; }

    // --- chat ---
    // The adapter the global chat gets now: the project's on the Project tab
    // with a linked project and edit rights, else the assessment's (or none).
    std::shared_ptr<vondi::ChatDomainAdapter> currentChatAdapter();
    std::shared_ptr<vondi::ChatDomainAdapter> buildDesktopChatAdapter(bool chatAvailable,
                                                                       const AssessmentDetailState& state);
    std::shared_ptr<ProjectChatAdapter> projectAdapter(const std::string& projectId);
    void applyChatIntent(bool forceOpen = false);
    bool projectTabActive() const { return projectTabActive_; }
    vondi::GlobalChatHost& chatHost() { return *chatHost_; }

    // Kept once made: the same objects across page rebuilds and tab-set changes.
    Gtk::Widget* materialListTab() const { return materialTab_; }
    Gtk::Widget* labourTab() const { return labourTab_; }
    const std::shared_ptr<engine::ui::SplitViewController>& detailsTabSplit() const { return detailsSplit_; }
    const ProgrammeSummaryRefreshDebouncer& programmeSummaryDebouncer() const { return *programmeDebouncer_; }

private:
    enum class Page { none, loading, error, working };

    // --- actions (assessment_detail_screen_actions.cpp) ---
    void installActions();
    engine::Future<void> handleRefresh();
    engine::Future<void> handleClearChat();
    void handleShowSnapshots();
    engine::Future<void> handleEditAssessment();
    engine::Future<void> handleGenerateReport();
    engine::Future<void> handleGenerateProjectProgramme();
    engine::Future<void> handleRunDamageDetection();
    void openTodos(bool mobile, bool readOnly, bool hasContent);
    void handleBack();
    void handleSummaryDocumentEvent(const std::string& event, const vondi::Json& payload);

    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void showState(const AssessmentDetailState& state);
    void setPage(Page page, Gtk::Widget* body);
    Gtk::Widget* headerOnly(const std::string& message, bool error, const std::string& detail);
    Gtk::Widget* workingPage(const AssessmentDetailState& state);
    void buildTabPages(Gtk::Stack& stack, const std::vector<std::string>& labels);
    // The tabs, their pages and the photo panel's place for one width class.
    Gtk::Widget* widthLayout(bool mobile, const AssessmentDetailState& state);
    // Shows the layout of the current width class, built the first time it is needed.
    void showWidthLayout(const AssessmentDetailState& state);
    void ensureWidthLayout(bool mobile, const AssessmentDetailState& state);
    // Once the working page is on screen and the loop has nothing more urgent, the other
    // width's layout is built too, so a first resize across the mobile width only switches.
    engine::Future<void> buildOtherWidthWhenIdle();
    // The photo panel of the first wide layout, placed once the page has shown a frame.
    engine::Future<void> placeImagePanelWhenIdle();
    // Puts the shown tab's page (and a tab kept across pages) in the shown stack.
    void placeShownPage();
    void updateWorkingPage(const AssessmentDetailState& state);
    void followActiveController();
    // An empty page for the label; its contents come when it is first shown.
    Gtk::Widget* tabPage(const std::string& label);
    void fillTabPage(const std::string& label, Gtk::Box& page);
    // Fills the shown page the first time it is shown; true when it did.
    bool buildShownPage();
    // Fills the page the narrow layout shows first while the wide one is shown, when that
    // page is the narrow width's alone (a page of both stays where the shown width has it).
    void fillNarrowFirstPage();
    // The pages that follow the state, each only once it is built.
    void updatePages(const AssessmentDetailState& state);
    Gtk::Widget* mobileTabBar();
    // The narrow width's tab buttons for the labels as they stand; nothing when they are shown already.
    void fillMobileTabRow();
    void updateMeasurePage(const AssessmentDetailState& state);
    void updateTeamPage(const AssessmentDetailState& state);
    void loadAssessment();
    engine::Future<void> restoreSplits();
    bool hasProjectTab(const AssessmentDetailState& state) const;
    void onTabIndexChanged();
    void applyCurrency();
    void setSelectionKind(SelectionType kind);
    Gtk::Widget* itemPanel(SelectionState selection, vondi::DamageItemPtr damageItem, std::function<void()> close);
    FlexibleDetailsPanelInputs damagePanelInputs(SelectionState selection, vondi::DamageItemPtr damageItem,
                                                 std::function<void()> close);
    void handleCancel();
    // Forgets the pages of the working page (only the Project page's when projectOnly).
    void forgetPages(bool projectOnly);
    void scheduleChatSync();
    void watchChatSession();
    void refreshHeader();
    void syncChat();
    void scheduleProgrammeSummaryRefresh(const std::string& projectId);
    std::optional<std::string> boundProjectId() const;
    void onSummaryChanged();
    bool canEdit(const AssessmentDetailState& state) const;
    vondi::AssessmentPtr pageAssessment(const AssessmentDetailState& state) const;
    std::optional<std::string> effectiveUnitSystem(const vondi::AssessmentPtr& assessment) const;
    void keepTabs();
    void detachKeptTabs();
    Gtk::Widget* keptTab(Gtk::Widget* tab);
    void updateDetailsPage(const AssessmentDetailState& state);
    Gtk::Widget* detailsMainContent(const AssessmentDetailState& state);
    // Whether the record, its line items and its site visits have all loaded (or failed).
    bool contentKnown(const AssessmentDetailState& state);
    Gtk::Widget* rightDetailsPanel(const AssessmentDetailState& state);
    void updateItemsPage();
    Gtk::Widget* damageItemsSection(const AssessmentDetailState& state);
    void updateSummaryPage();
    void updateProjectPage(const AssessmentDetailState& state);
    void updateChatPage(const AssessmentDetailState& state);
    // The photo list of the desktop left pane and the mobile Images page, made once.
    void placeImagePanel(const AssessmentDetailState& state);
    void updateImagePanel(const AssessmentDetailState& state);
    void updateReportsAndFiles(const AssessmentDetailState& state);

    vondi::AssessmentPtr assessment_;
    bool isSnapshot_;
    std::optional<AssessmentChatIntent> chatIntent_;
    AssessmentDetailHooks hooks_;
    std::unique_ptr<LinkedProjectProgrammeLauncher> programmeLauncher_;
    bool mobile_ = false;
    // The width class whose layout the working page shows.
    bool shownMobile_ = false;
    Page page_ = Page::none;
    std::vector<std::string> desktopLabels_;
    std::vector<std::string> mobileLabels_;
    std::shared_ptr<engine::ui::TabController> tabController_;
    std::shared_ptr<engine::ui::TabController> mobileTabController_;
    engine::Subscription desktopListener_;
    engine::Subscription mobileListener_;
    Gtk::Widget* pageBody_ = nullptr;
    AssessmentHeader* header_ = nullptr;
    Gtk::Widget* snapshotBand_ = nullptr;
    Gtk::Stack* desktopStack_ = nullptr;
    Gtk::Stack* mobileStack_ = nullptr;
    Gtk::Box* mobileTabRow_ = nullptr;
    std::vector<std::string> mobileTabRowLabels_;
    Gtk::Box* content_ = nullptr;
    // Both width layouts, kept once built: a width change shows the other one.
    Gtk::Stack* widthLayouts_ = nullptr;
    // The photo panel lies over the layouts, on the place the shown width gives it (the
    // narrow one once its page is built): it is never moved between parents.
    Gtk::Overlay* photoLayer_ = nullptr;
    Gtk::Box* wideImageSlot_ = nullptr;
    Gtk::Box* narrowImageSlot_ = nullptr;
    // The place of the photo panel now, none while the shown page has no photos.
    Gtk::Box* shownPhotoSlot() const;
    void followPhotoSlot();
    // The page boxes by label, one for a label on both widths, and those whose
    // contents are built; each stack holds a page in its own holder.
    std::map<std::string, Gtk::Box*> pageBoxes_;
    std::map<std::string, Gtk::Container*> desktopHolders_;
    std::map<std::string, Gtk::Container*> mobileHolders_;
    std::set<std::string> builtPages_;
    bool projectTabShown_ = false;
    std::shared_ptr<engine::ui::SplitViewController> imagePanelSplit_;
    std::unique_ptr<SplitLayoutMemory> imagePanelMemory_;
    bool splitsRestored_ = false;
    std::shared_ptr<ImageMeasurementViewKey> measurementKey_;
    Gtk::Box* measurePage_ = nullptr;
    bool measureReady_ = false;
    std::string measuredImageId_;
    engine::Subscription measureFrame_;
    Gtk::Box* teamPage_ = nullptr;
    vondi::AssessmentPtr teamAssessment_;
    bool teamShown_ = false;
    engine::Subscription firstFrame_;
    engine::Subscription resizeFrame_;
    // A width switch made inside a frame's layout, while it runs.
    bool inAllocation_ = false;
    engine::Subscription otherWidthFrame_;
    engine::Subscription imagePanelFrame_;

    std::shared_ptr<engine::ui::SplitViewController> detailsSplit_;
    std::unique_ptr<SplitLayoutMemory> detailsMemory_;
    SelectionType selectionKind_ = SelectionType::none;
    std::function<void()> exitBoxMode_;
    std::shared_ptr<DialogHandler> dialogHandler_;
    std::shared_ptr<DamageItemHandler> damageItemHandler_;
    std::shared_ptr<LineItemHandler> lineItemHandler_;
    std::shared_ptr<ImageUploadHandler> imageUploadHandler_;
    // Referenced for the screen's life: moved between pages, never destroyed with one.
    Gtk::Widget* materialTab_ = nullptr;
    Gtk::Widget* labourTab_ = nullptr;
    std::shared_ptr<ProjectChatAdapter> projectAdapter_;
    std::string projectAdapterId_;
    bool projectTabActive_ = false;
    int projectFocusCounter_ = 0;
    std::unique_ptr<ProgrammeSummaryRefreshDebouncer> programmeDebouncer_;
    std::unique_ptr<ProjectTaskChangeStream> taskChangeStream_;
    std::optional<std::string> issueProjectId_;
    engine::ListenerHandle issueListener_;
    engine::ListenerHandle chatSessionListener_;
    std::unique_ptr<vondi::GlobalChatHost> chatHost_;
    engine::Subscription chatFrame_;
    engine::Subscription damageSelectFrame_;
    Gtk::Box* detailsPage_ = nullptr;
    ResponsiveAssessmentLayout* detailsLayout_ = nullptr;
    MainContent* mainContent_ = nullptr;
    // Puts the widget in the box or bin (a no-op when it is there), alive across the move.
    static void moveInto(Gtk::Container& into, Gtk::Widget& widget);
    Gtk::Widget* mainPlaceholder_ = nullptr;
    EmptyStateUploadWidget* emptyState_ = nullptr;
    int rightPanelKind_ = -1;
    Gtk::Widget* rightPanel_ = nullptr;
    // The damage item the right panel was given, compared by identity.
    vondi::DamageItemPtr rightPanelItem_;
    Gtk::Box* itemsPage_ = nullptr;
    Gtk::Box* summaryPage_ = nullptr;
    Gtk::Box* projectPage_ = nullptr;
    Gtk::Box* chatPage_ = nullptr;
    Gtk::Widget* chatPanel_ = nullptr;
    // The Chat page's laid-out size, which the embedded panel takes.
    int chatWidth_ = 0, chatHeight_ = 0;
    engine::Subscription chatResizeFrame_;
    Gtk::Box* reportsPage_ = nullptr;
    Gtk::Box* filesPage_ = nullptr;
    vondi::AssessmentPtr shownRecord_;
    std::string projectShownFor_;
    std::string rightPanelFor_;
    // What the main content was last given, compared by identity.
    struct MainContentSource {
        vondi::AssessmentPtr assessment;
        std::vector<vondi::AssessmentImagePtr> images;
        vondi::AssessmentImagePtr selectedImage;
        std::vector<vondi::DamageItemPtr> damageItems;
        vondi::DamageItemPtr selectedDamageItem;
        std::map<std::string, vondi::ProcessingStatus> processingStatus;
        std::optional<double> taxRate;
        std::optional<std::string> taxName;
        // By content: a reload's new records of the same content change nothing shown.
        bool operator==(const MainContentSource&) const;
    };
    MainContentSource mainSource_;
    GroupedImagePanel* imagePanel_ = nullptr;
    // What the image panel was last given, compared by identity.
    struct ImagePanelSource {
        vondi::AssessmentPtr assessment;
        std::vector<vondi::AssessmentImagePtr> images;
        vondi::AssessmentImagePtr selectedImage;
        std::map<std::string, vondi::ProcessingStatus> processingStatus;
        bool editable = false;
        bool operator==(const ImagePanelSource&) const;
    };
    ImagePanelSource imagePanelSource_;
    std::shared_ptr<AssessmentChatAdapter> assessmentAdapter_;
    // Expires with the screen: callbacks that may outlive it check it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillory
