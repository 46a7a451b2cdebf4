#pragma once

// A small line-item list that hosts review mode: it offers the switch, shows
// the current step's items under the progress header with the review outline
// beside them and approval buttons on the rows, and keeps the current step
// across refreshes of the tree.

#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"
#include "app/screens/assessments/widgets/review_mode/review_steps.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Switch;
}

namespace engine {
template <typename T>
class AsyncValue;
}

namespace quillory {

struct LineItemsGroupedData;

struct ReviewModeHostInputs {
    std::optional<std::string> assessmentId;
    // A snapshot: review mode is not offered.
    bool readOnly = false;
    // Table rows, which take the icon-only approval buttons.
    bool compactRows = false;
};

class ReviewModeHost : public engine::ui::View<Gtk::Box> {
public:
    ReviewModeHost(engine::Ref ref, ReviewModeHostInputs inputs);
    ~ReviewModeHost() override;

    // Offered with an assessment id, when not read-only and the items make at least one step.
    bool offersReviewMode() const;

private:
    void onMount() override;
    void treeChanged(const engine::AsyncValue<LineItemsGroupedData>& tree);
    void rebuild();
    // rootsParent: the item the roots are children of, if any.
    void addRows(Gtk::Box& into, const std::vector<vondi::LineItemPtr>& roots, const vondi::LineItem* rootsParent,
                 bool reviewing);
    Gtk::Widget* approvalButton(const vondi::LineItemPtr& item, const vondi::LineItem* parent);
    // Marking needs the shared HTTP client first; the work ends with the host.
    void mark(std::function<engine::Future<void>(ReviewHttpClient client)> action);

    ReviewModeHostInputs inputs_;
    std::shared_ptr<ReviewModeController> controller_;
    std::vector<vondi::LineItemPtr> roots_;
    ReviewStepsResult steps_;
    bool loaded_ = false;
    std::optional<std::string> loadError_;
    bool outlineHidden_ = false;
    bool settingSwitch_ = false;
    Gtk::Box* bar_ = nullptr;
    Gtk::Switch* switch_ = nullptr;
    Gtk::Box* content_ = nullptr;
};

}  // namespace quillory
