#pragma once

// The Takeoff tab of the tender page in its least form: the assessment's
// workbench panels side by side (the focused one alone below 800 px), each a
// tab bar with an add-tab menu over its tabs' content. It keeps the tender
// controller's document in step with the focused document tab, opens and
// closes the optional guided and summary tabs as their views come and go,
// and opens the details tab when the list selects another line item.

#include "app/models/takeoff_workbench.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class WorkbenchPaneRow;
struct SourceAnchor;
template <typename T>
class WorkbenchContentKeys;
}  // namespace vondi

namespace quillory {

// The views are managed and handed over: the workspace holds them from then
// on, and lets one go when another object comes for its tab.
struct TakeoffWorkspaceInputs {
    std::string assessmentId;
    Gtk::Widget* fileLibrary = nullptr;
    Gtk::Widget* lineItems = nullptr;
    Gtk::Widget* materialList = nullptr;
    Gtk::Widget* labourSummary = nullptr;
    // Absent while the assessment's lifecycle stage is the summary view.
    Gtk::Widget* guided = nullptr;
    Gtk::Widget* todos = nullptr;
    // Absent while no change is staged.
    Gtk::Widget* stagedChanges = nullptr;
    Gtk::Widget* lineItemDetails = nullptr;
    // Absent while the assessment has no summary.
    Gtk::Widget* summary = nullptr;
    std::function<void(const vondi::SourceAnchor&)> onOpenMeasurementSource;
    std::function<void(const std::string& lineItemId)> onOpenLineItem;
    std::function<void()> onRevealChat;
    std::function<void(const vondi::AssessmentFilePtr&)> onDownloadFile;
    bool readOnly = true;
};

// A kind's stable id, label and icon name.
struct TakeoffTabPresentation {
    std::string id;
    std::string label;
    std::string icon;
};
TakeoffTabPresentation takeoffTabPresentation(TakeoffWorkTabKind kind);

class TakeoffWorkspace : public engine::ui::View<Gtk::Box> {
public:
    // Narrower than this, only the focused panel is shown.
    static constexpr int kNarrowWidth = 800;

    TakeoffWorkspace(engine::Ref ref, TakeoffWorkspaceInputs inputs);
    ~TakeoffWorkspace() override;

    // The screen rebuilt: views of the same object stay as they are.
    void setInputs(TakeoffWorkspaceInputs inputs);
    const TakeoffWorkspaceInputs& inputs() const { return inputs_; }

    // The kinds with a view that no panel holds, in declaration order.
    std::vector<TakeoffWorkTabKind> addableKinds() const;

private:
    class Panel;

    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void refresh();
    Gtk::Widget* viewFor(TakeoffWorkTabKind kind) const;
    Gtk::Widget* build(const TakeoffWorkTab& tab);
    std::string labelOf(const TakeoffWorkTab& tab) const;
    void adopt(Gtk::Widget* old, Gtk::Widget* given, TakeoffWorkTabKind kind);
    std::vector<std::pair<TakeoffWorkTabKind, Gtk::Widget*>> givenViews() const;
    static void hold(Gtk::Widget* view);
    static void drop(Gtk::Widget* view);
    void syncOptionalTabs();
    void syncDocument(const TakeoffDocumentTab& tab, int page);
    void onSelection(const std::optional<std::string>& id);

    TakeoffWorkspaceInputs inputs_;
    std::shared_ptr<vondi::WorkbenchContentKeys<TakeoffWorkTab>> keys_;
    vondi::WorkbenchPaneRow* row_ = nullptr;
    std::map<std::string, Panel*> panels_;
    bool narrow_ = false;
    std::optional<std::string> seenLineItem_;
    std::optional<bool> seenGuided_, seenSummary_;
    engine::Subscription detailsFrame_;
    engine::Subscription narrowFrame_;
};

}  // namespace quillory
