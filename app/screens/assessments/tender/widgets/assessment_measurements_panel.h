#pragma once

// The take-off workspace's measurements tab: every measurement of an
// assessment in layer sections, scoped to the viewer's page, with the drawing
// focus, the 3D pick, the staged link and quantity updates and the layer
// edits. The derivation is pure and lives beside the panel so that tests and
// benches reach it without widgets.

#include "app/models/measurement_batch.h"
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel_views.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "engine/async/subscription.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Gtk {
class Button;
class ScrolledWindow;
}

namespace engine::ui {
class VirtualList;
}

namespace vondi {
struct SourceAnchor;
}

namespace quillory {

class TenderAssessmentState;
struct TwinHighlight;
class MeasurementUpdateBatchNotifier;
class AssessmentMeasurementsApi;
class MeasurementPageSelector;

struct AssessmentMeasurementsPanelInputs {
    std::string assessmentId;
    std::function<void(const vondi::SourceAnchor&)> onOpenMeasurementSource;
    std::function<void(const std::string& lineItemId)> onOpenLineItem;
};

struct TakeoffOverlayScopeLess {
    bool operator()(const TakeoffOverlayScope& a, const TakeoffOverlayScope& b) const {
        return a.assessmentId != b.assessmentId ? a.assessmentId < b.assessmentId : a.fileId < b.fileId;
    }
};
using OverlayVisibilityByScope = std::map<TakeoffOverlayScope, TakeoffOverlayVisibility, TakeoffOverlayScopeLess>;

// "<fileId>#<page>": an absent file gives "", an absent page 0.
std::string measurementPageKey(const std::optional<std::string>& fileId, std::optional<std::int64_t> page);
// The page the viewer shows (its index is 0-based), or none without a file.
std::optional<std::string> viewerPageKey(const TenderAssessmentState& state);
// "all" without a page of at least 1.
std::string listedPageKeyOf(const AssessmentMeasurementListItem& measurement);

struct MeasurementLayerSection {
    std::string name;
    // Sorted by label, compared case-insensitively.
    std::vector<const AssessmentMeasurementListItem*> measurements;

    std::optional<std::uint32_t> color() const;
    std::string summary() const;
};

// Grouped by layer name in the layer order ("Unlayered" last).
std::vector<MeasurementLayerSection> measurementSectionsOf(
    const std::vector<const AssessmentMeasurementListItem*>& measurements);

// A build's line-item index and quantity changes, kept for the next build
// while the line items and measurements they were made from stay (a page
// turn, a fold, a selection).
struct MeasurementPanelIndexCache;

// What one build shows, from the panel's sources.
struct MeasurementPanelSources {
    std::string assessmentId;
    const TenderAssessmentState* controller = nullptr;
    const std::vector<vondi::LineItemPtr>* lineItems = nullptr;
    const MeasurementBatchState* batch = nullptr;
    const std::vector<AssessmentMeasurementListItem>* measurements = nullptr;
    std::optional<std::string> pageChoice;
    std::optional<std::string> litElsewherePageKey;
    const std::set<std::string>* collapsedLayers = nullptr;
    // Where the index is kept between builds, and the changes of the line
    // items and of the measurements (each told by a count) it is of.
    std::shared_ptr<MeasurementPanelIndexCache>* indexCache = nullptr;
    std::uint64_t lineItemsGeneration = 0;
    std::uint64_t measurementsGeneration = 0;
};

struct MeasurementPanelDerived {
    std::map<std::string, std::string> fileNames;
    std::vector<MeasurementBatchChange> quantityChanges;
    // The staged link changes, then the quantity changes.
    std::vector<MeasurementBatchChange> allChanges;
    std::vector<std::string> pageKeys;
    std::string shown;
    bool litElsewhere = false;
    std::vector<const AssessmentMeasurementListItem*> listed;
    std::vector<TakeoffOverlayScope> scopes;
    std::vector<MeasurementLayerSection> sections;
    // Per section: none for its header, then its measurement ids unless collapsed.
    std::vector<std::optional<std::string>> listedRows;
    std::unordered_map<std::string, std::vector<MeasurementLinkedLineItem>> linkedByMeasurement;
    std::map<std::string, SkipOwner> skipOwners;
};

// The shown page key: the choice, else the viewer's page, else "all".
std::string shownMeasurementPageKey(const std::optional<std::string>& pageChoice, const TenderAssessmentState& state);

// One build's values, with the line-item tree flattened and indexed once.
MeasurementPanelDerived deriveMeasurementPanel(const MeasurementPanelSources& sources);

// For each drifted line item (no unit mismatch), the first listed row that shows it.
std::map<std::string, SkipOwner> measurementSkipOwners(
    const std::vector<std::optional<std::string>>& listedRows,
    const std::unordered_map<std::string, std::vector<MeasurementLinkedLineItem>>& linkedByMeasurement,
    const std::vector<AssessmentMeasurementListItem>& measurements);

bool measurementIsFocused(const AssessmentMeasurementListItem& measurement, const std::string& assessmentId,
                          const OverlayVisibilityByScope& visibilityByScope);
bool measurementIsGhosted(const AssessmentMeasurementListItem& measurement, const std::string& assessmentId,
                          const OverlayVisibilityByScope& visibilityByScope);

// Hidden on none, some or all of the files the section's measurements come from.
LayerVisibility measurementLayerVisibility(
    const MeasurementLayerSection& section, const std::string& assessmentId,
    const OverlayVisibilityByScope& visibilityByScope);

// The drawing marks of the measurements, one measurement after another (shared ids repeat).
std::vector<std::string> markIdsToMove(const std::vector<AssessmentMeasurementListItem>& all,
                                       const std::set<std::string>& selected);


class AssessmentMeasurementsPanel : public engine::ui::View<Gtk::Box> {
public:
    AssessmentMeasurementsPanel(engine::Ref ref, AssessmentMeasurementsPanelInputs inputs);
    ~AssessmentMeasurementsPanel() override;

    const AssessmentMeasurementsPanelInputs& inputs() const { return inputs_; }
    engine::ui::VirtualList& list() { return *list_; }
    const std::vector<std::optional<std::string>>& listedRows() const { return derived_.listedRows; }
    const std::map<std::string, SkipOwner>& skipOwners() const { return derived_.skipOwners; }
    const std::string& shownPageKey() const { return derived_.shown; }
    const std::set<std::string>& selected() const { return selected_; }
    const std::set<std::string>& openLinks() const { return openLinks_; }
    const std::set<std::string>& collapsedLayers() const { return collapsedLayers_; }
    bool updating() const { return updating_; }

    // The scroll store's key of an assessment.
    static std::string scrollStoreKey(const std::string& assessmentId);

private:
    void onMount() override;
    void render();
    void renderHeader();
    void renderChips();
    void renderBanners();
    void renderBody();
    void renderFooter();
    void followScopes();
    // Takes a batch that differs only in its staged links; false when it needs a whole render.
    bool restageLinks(const MeasurementBatchState& next);
    Gtk::Widget* buildRow(std::size_t index);
    void refreshRow(Gtk::Widget& holder, std::size_t index);
    Gtk::Widget* rowContent(std::size_t index);
    const AssessmentMeasurementListItem* rowMeasurement(std::size_t index) const;
    std::string rowSignature(std::size_t index) const;
    Gtk::Button* updateButton();
    const MeasurementLayerSection* sectionNamed(const std::string& name) const;
    const std::vector<AssessmentMeasurementListItem>& allMeasurements() const;
    MeasurementUpdateBatchNotifier& batch() const;
    void toast(const std::string& text, bool error);

    // Sections, scope and focus.
    void showLitRow(const TwinHighlight& highlight);
    void goToLitRow();
    void scrollToLitRow(int attempts);
    void clearAllFocus();
    void rememberScroll();

    // Staging and the update run.
    engine::Future<void> pickLineItem(AssessmentMeasurementListItem measurement,
                                      std::vector<MeasurementLinkedLineItem> linked);
    void stageLink(const AssessmentMeasurementListItem& measurement, const vondi::LineItem& lineItem, bool link);
    engine::Future<void> runUpdate(std::vector<MeasurementBatchChange> changes, std::vector<vondi::LineItemPtr> tree);

    // Layers and their dialogs.
    void toggleLayerVisible(const MeasurementLayerSection& section);
    void showOnlyLayer(const MeasurementLayerSection& section);
    engine::Future<void> recolourLayer(std::string name, std::optional<std::uint32_t> colour);
    engine::Future<void> renameLayer(std::string name);
    engine::Future<void> moveSelectedToLayer();
    engine::Future<void> editLayers(std::function<engine::Future<std::int64_t>(const AssessmentMeasurementsApi&)> action,
                                    std::string failure);

    AssessmentMeasurementsPanelInputs inputs_;

    std::optional<std::string> pageChoice_;
    std::set<std::string> collapsedLayers_;
    std::set<std::string> openLinks_;
    std::set<std::string> selected_;
    bool updating_ = false;
    std::optional<std::string> litMeasurementId_;
    std::optional<std::string> litElsewherePageKey_;

    // The list as last loaded; rows keep the copy they were built from.
    std::shared_ptr<const std::vector<AssessmentMeasurementListItem>> measurements_;
    std::uint64_t listGeneration_ = 0;
    std::uint64_t lineItemsGeneration_ = 0;
    std::shared_ptr<MeasurementPanelIndexCache> indexCache_;
    // 0 loading, 1 failed, 2 loaded.
    int measurementsState_ = 0;
    std::vector<vondi::LineItemPtr> lineItems_;
    MeasurementBatchState batchState_;
    MeasurementPanelDerived derived_;
    // The section of each listed row.
    std::vector<std::size_t> rowSections_;
    engine::Subscription litFrame_;
    engine::Subscription restoreFrame_;
    std::shared_ptr<bool> aliveToken_ = std::make_shared<bool>(true);
    OverlayVisibilityByScope visibilityByScope_;
    std::map<TakeoffOverlayScope, engine::ListenerHandle, TakeoffOverlayScopeLess> scopeListens_;
    bool anyFocused_ = false;
    bool rendering_ = false;
    bool mountedOnce_ = false;
    std::optional<double> restoreOffset_;

    Gtk::Box* header_ = nullptr;
    Gtk::Box* selectorSlot_ = nullptr;
    Gtk::Box* headerUpdateSlot_ = nullptr;
    Gtk::Box* chips_ = nullptr;
    Gtk::Box* banners_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Widget* bodyMessage_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    Gtk::Box* footer_ = nullptr;
    std::string selectorSignature_;
    std::string headerUpdateSignature_;
    MeasurementPageSelector* selector_ = nullptr;
    std::string chipsSignature_;
    std::string bannersSignature_;
    std::string bodySignature_;
    std::string footerSignature_;
};

}  // namespace quillory
