#pragma once

// The top bar of the damage-and-maintenance assessment screen: back, the
// screen's tabs and the assessment's actions on desktop widths, a menu of
// the actions on narrow ones. It calls nothing itself but the export dialog
// and the run menu; every other action is the host's, and the host shows an
// action by giving its callback.

#include "engine/async/subscription.h"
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

namespace quillory {

class AssessmentHeaderChrome;
struct HeaderMenuEntry;

struct AssessmentHeaderOptions {
    std::function<void()> onBack;
    std::function<void()> onRefresh;
    std::shared_ptr<engine::ui::TabController> tabController{};
    std::vector<std::string> tabs{};
    // Absent while the screen loads or has failed to load.
    std::optional<std::string> assessmentId{};
    vondi::AssessmentPtr assessment{};
    std::optional<std::string> category{};
    std::function<void()> onRun{};
    bool useRunMenu = false;
    bool isProcessing = false;
    bool hasUnanalysedImages = false;
    std::function<void()> onGenerateReport{};
    std::function<void()> onGenerateProject{};
    bool isGeneratingProject = false;
    std::function<void()> onEditAssessment{};
    std::function<void()> onShowSnapshots{};
    std::function<void()> onClearChat{};
    bool canClearChat = false;
};

class AssessmentHeader : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kToolbarHeight = 48;
    static constexpr int kActionSpacing = 4;

    AssessmentHeader(engine::Ref ref, AssessmentHeaderOptions options);

    // The host's state changed: the bar is built again from options (the one shown before
    // comes back when options show what it shows).
    void update(AssessmentHeaderOptions options);
    AssessmentHeaderChrome& chrome() { return *chrome_; }

    // The narrow form's entries, in order.
    std::vector<HeaderMenuEntry> mobilePopupItems(bool hasAssessmentId) const;
    // Runs the chosen entry's action as the options stand now; an entry whose
    // action is gone, or an unknown value, does nothing.
    void onMobilePopupSelected(const std::string& value);

protected:
    void onMount() override;
    // The shown bar first, then the others in their places.
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;

private:
    void build();
    // A new bar for options_; the one going out is kept when built in the other width class.
    void rebuild(bool keepOutgoing = false);
    std::optional<bool> widthClass() const;
    std::vector<Gtk::Widget*> buildDesktopActions();
    Gtk::Widget* buildRunControl();
    // A caller of the action as options_ holds it then; none when it is not given.
    std::function<void()> forward(std::function<void()> AssessmentHeaderOptions::*action);

    AssessmentHeaderOptions options_;
    AssessmentHeaderChrome* chrome_ = nullptr;
    // The bar of the other width class, out of sight after the shown one, with the options it was
    // built for: a page that swings across the mobile width brings the same two bars back.
    AssessmentHeaderChrome* keptChrome_ = nullptr;
    // The shown bar's widget, for the walk over the children alone.
    GtkWidget* shownBar_ = nullptr;
    AssessmentHeaderOptions keptOptions_;
    // The width class the shown bar was built in; none when built outside a window.
    std::optional<bool> builtMobile_;
    std::optional<bool> keptMobile_;
    engine::Subscription themeWatch_;
};

}  // namespace quillory
