#pragma once

// The page of one damage-and-maintenance assessment, also the read-only view
// of its snapshots: a loading page, an error page, or the working page with
// the header, its tabs over a stack of kept-alive pages and the photo panel
// beside them.

#include "app/screens/assessments/assessment_chat_intent.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Stack;
}

namespace engine::ui {
class SplitViewController;
class TabController;
}

namespace quillory {

class AssessmentDetailState;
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

class AssessmentDetailScreen : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kMobileWidth = 768;
    // Narrower windows with no stored layout give the photo panel a larger share.
    static constexpr int kWideSplitWidth = 1200;

    AssessmentDetailScreen(engine::Ref ref, vondi::AssessmentPtr assessment, bool isSnapshot,
                           std::optional<AssessmentChatIntent> chatIntent);
    ~AssessmentDetailScreen() override;

    const vondi::AssessmentPtr& assessment() const { return assessment_; }
    bool isSnapshot() const { return isSnapshot_; }
    const std::optional<AssessmentChatIntent>& chatIntent() const { return chatIntent_; }
    const std::string& assessmentId() const;

    AssessmentDetailHooks& hooks() { return hooks_; }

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

private:
    enum class Page { none, loading, error, working };

    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void showState(const AssessmentDetailState& state);
    void setPage(Page page, Gtk::Widget* body);
    Gtk::Widget* headerOnly(const std::string& message, bool error, const std::string& detail);
    Gtk::Widget* workingPage(const AssessmentDetailState& state);
    void buildTabPages(Gtk::Stack& stack, const std::vector<std::string>& labels);
    void updateWorkingPage(const AssessmentDetailState& state);
    void followActiveController();
    Gtk::Widget* tabPage(const std::string& label);
    Gtk::Widget* mobileTabBar();
    void updateMeasurePage(const AssessmentDetailState& state);
    void updateTeamPage(const AssessmentDetailState& state);
    void loadAssessment();
    engine::Future<void> restoreSplits();
    bool hasProjectTab(const AssessmentDetailState& state) const;

    vondi::AssessmentPtr assessment_;
    bool isSnapshot_;
    std::optional<AssessmentChatIntent> chatIntent_;
    AssessmentDetailHooks hooks_;
    bool mobile_ = false;
    // The width class the working page was built for.
    bool builtMobile_ = false;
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
    Gtk::Box* content_ = nullptr;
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
};

}  // namespace quillory
