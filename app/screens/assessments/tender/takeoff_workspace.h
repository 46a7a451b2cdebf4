#pragma once

// The Takeoff tab of the tender page: the assessment's work views as tabs in
// up to four panels (the persisted workbench layout), side by side from 800
// px, the focused one alone below, above the status bar. It owns the
// keyboard layer and the tab switcher, keeps the tender controller's document
// in step with the focused document tab, opens and closes the optional
// guided and summary tabs as their views come and go, and opens the details
// tab when the list selects another line item.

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
#include <vector>

namespace Gtk {
class EventBox;
}

namespace vondi {
class WorkbenchPaneRow;
class WorkbenchShortcuts;
struct SourceAnchor;
template <typename T>
class WorkbenchContentKeys;
}  // namespace vondi

namespace quillory {

class TakeoffStatusBar;
class TakeoffWorkPanel;
class TenderAssessmentState;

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

// A kind's stable id, label, the workbench kit's icon name and its Lucide glyph.
struct TakeoffTabPresentation {
    std::string id;
    std::string label;
    std::string icon;
    char32_t glyph = 0;
};
TakeoffTabPresentation takeoffTabPresentation(TakeoffWorkTabKind kind);
// A kind's stable id, or a document's key.
std::string takeoffTabId(const TakeoffWorkTab& tab);
std::string takeoffTabIcon(const TakeoffWorkTab& tab);
char32_t takeoffTabGlyph(const TakeoffWorkTab& tab);

// The labels of the work tabs: a kind's own, a document's record name.
class TabPresentation {
public:
    static TabPresentation of(const TenderAssessmentState& state);
    // "Missing document" for a document whose record is gone.
    std::string label(const TakeoffWorkTab& tab) const;
    const std::map<std::string, std::string>& documentLabels() const { return documentLabels_; }
    friend bool operator==(const TabPresentation&, const TabPresentation&) = default;

private:
    std::map<std::string, std::string> documentLabels_;
};

// What every panel shows for a tab.
class PanelContent {
public:
    using Make = std::function<Gtk::Widget*()>;
    // In declaration order; kinds without a view left out.
    std::vector<std::pair<TakeoffWorkTabKind, Make>> views;
    std::function<Gtk::Widget*(const TakeoffDocumentTab&)> documentPane;
    std::shared_ptr<vondi::WorkbenchContentKeys<TakeoffWorkTab>> keys;

    bool has(TakeoffWorkTabKind kind) const;
    // A managed widget; "<label> is unavailable" for a kind without a view.
    Gtk::Widget* build(const TakeoffWorkTab& tab, const TabPresentation& presentation) const;
};

// The workspace's three arrangements by width.
enum class TakeoffWorkspaceLayout { desktop, narrow, compact };
TakeoffWorkspaceLayout takeoffWorkspaceLayoutFor(double width);

class TakeoffWorkspace : public engine::ui::View<Gtk::Box> {
public:
    // Narrower than this, only the focused panel is shown; narrower than compact, the touch sizes.
    static constexpr double kNarrowWidth = 800;
    static constexpr double kCompactWidth = 600;

    TakeoffWorkspace(engine::Ref ref, TakeoffWorkspaceInputs inputs);
    ~TakeoffWorkspace() override;

    // The screen rebuilt: views of the same object stay as they are.
    void setInputs(TakeoffWorkspaceInputs inputs);
    const TakeoffWorkspaceInputs& inputs() const { return inputs_; }

    // The kinds with a view that no panel holds, in declaration order.
    std::vector<TakeoffWorkTabKind> addableKinds() const;
    TakeoffWorkspaceLayout layout() const { return layout_; }
    // For tests and benches.
    TakeoffStatusBar* statusBar() const { return statusBar_; }
    TakeoffWorkPanel* panelView(const std::string& panelId) const;
    // Opens the tab switcher (what Ctrl+Tab does).
    void openSwitcher(bool reverse);
    bool shortcutsEnabled() const { return shortcutsEnabled_; }

private:
    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void refresh();
    void rebuildContent();
    Gtk::Widget* viewFor(TakeoffWorkTabKind kind) const;
    void adopt(Gtk::Widget* old, Gtk::Widget* given, TakeoffWorkTabKind kind);
    std::vector<std::pair<TakeoffWorkTabKind, Gtk::Widget*>> givenViews() const;
    static void hold(Gtk::Widget* view);
    static void drop(Gtk::Widget* view);
    void syncOptionalTabs();
    void syncDocument(const TakeoffDocumentTab& tab, int page);
    void onSelection(const std::optional<std::string>& id);
    void placeChips(const TakeoffWorkspaceState& state);
    bool onKey(GdkEventKey* event);
    void installKeyboard();

    TakeoffWorkspaceInputs inputs_;
    std::shared_ptr<vondi::WorkbenchContentKeys<TakeoffWorkTab>> keys_;
    std::shared_ptr<PanelContent> content_;
    std::shared_ptr<TabPresentation> presentation_;
    vondi::WorkbenchShortcuts* shortcuts_ = nullptr;
    Gtk::EventBox* keyboard_ = nullptr;
    Gtk::Box* column_ = nullptr;
    Gtk::Box* chips_ = nullptr;
    Gtk::Widget* chipStrip_ = nullptr;
    Gtk::Box* narrowSlot_ = nullptr;
    vondi::WorkbenchPaneRow* row_ = nullptr;
    TakeoffStatusBar* statusBar_ = nullptr;
    std::map<std::string, TakeoffWorkPanel*> panels_;
    TakeoffWorkspaceLayout layout_ = TakeoffWorkspaceLayout::desktop;
    bool shortcutsEnabled_ = true;
    std::optional<std::string> seenLineItem_;
    std::optional<bool> seenGuided_, seenSummary_;
    engine::Subscription detailsFrame_;
    engine::Subscription layoutFrame_;
};

}  // namespace quillory
