#pragma once

// The top bar of the tender assessment screen, built in the shared header
// frame: back, the screen's tabs, the status chip and the actions on wide
// screens; back and a menu of the actions below 768. It holds no state:
// every action is the screen's callback and its control shows only when the
// callback is given, except the menu's "Run" and "Export", which run the
// assessment and open the export dialog themselves.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {
class TabController;
}

namespace vondi {
class DocThemeFollow;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

class AssessmentHeaderChrome;
struct HeaderMenuEntry;

struct TenderHeaderOptions {
    std::shared_ptr<engine::ui::TabController> tabController{};
    std::vector<std::string> tabs{};
    std::function<void()> onBack;
    std::function<void()> onRefresh;
    // Absent while the screen loads.
    vondi::AssessmentPtr assessment{};
    // Given when the user may edit the assessment.
    std::function<void()> onRun{};
    // Queued or in progress.
    bool isRunning = false;
    // Indexed files that no scope run has used yet.
    bool hasUnscopedFiles = false;
    std::function<void()> onRetryRun{};
    std::function<void()> onGenerateReport{};
    std::function<void()> onGenerateProject{};
    std::function<void()> onEditAssessment{};
    std::function<void()> onShowSnapshots{};
    std::function<void()> onClearChat{};
    bool isGeneratingProject = false;
    bool canClearChat = false;
};

class TenderHeader : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kBarHeight = 40;
    static constexpr int kActionGap = 4;
    static constexpr int kStatusGap = 12;

    // How the menu's "Run" starts a run: assessment id, category and custom prompt.
    using RunFromMenu =
        std::function<void(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&)>;

    TenderHeader(engine::Ref ref, TenderHeaderOptions options);
    ~TenderHeader() override;

    // The screen's state changed: the bar is built again.
    void update(TenderHeaderOptions options);
    AssessmentHeaderChrome& chrome() { return *chrome_; }

    // The narrow form's entries, in order.
    std::vector<HeaderMenuEntry> mobilePopupItems() const;
    // Runs the chosen entry as the options stand now; an unknown value does nothing.
    void onMobilePopupSelected(const std::string& value);

    // Replaces the menu's run start (none restores it); for tests.
    static void setRunFromMenuForTesting(RunFromMenu run);

private:
    void build();
    Gtk::Widget* buildDesktopLeading();
    std::vector<Gtk::Widget*> buildDesktopActions();
    Gtk::Widget* buildRunControl();

    TenderHeaderOptions options_;
    AssessmentHeaderChrome* chrome_ = nullptr;
    // The controls take their colours when built: a new theme above builds them again.
    const vondi::AppThemeData* builtTheme_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
    sigc::connection pendingRebuild_;
};

}  // namespace quillory
