#pragma once

// The details panel of one line item: the fresh copy from the server, the
// take-off detail of a leaf or the group detail of a group, the item's
// authored document or its recorded prose. The panels' actions come back
// here, where the server is called and the fresh copy fetched again.

#include "app/models/assessment_todo.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/resource_schedule.h"
#include "vondi_common/remote_ui/remote_ui_value.h"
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
class ScrolledWindow;
}

namespace engine {
template <typename T>
class ValueNotifier;
}

namespace vondi {
class DocExpansionController;
class DocThemeFollow;
struct LineItemFacts;
}  // namespace vondi

namespace quillory {

struct GroupSheetEvidence;
struct LineItemDetailsContext;
class GroupDetailView;
class LineItemTakeoffDetail;
class MeasurementsSection;
class MeasurementPreviewFigure;
struct MaterialSchedule;

struct LineItemDetailsViewInputs {
    vondi::LineItemPtr lineItem;
    std::optional<std::string> assessmentId;
    std::function<void(std::map<std::string, vondi::Json>)> onUpdate;
    std::function<void()> onCodeCompliance;
    std::function<void(const vondi::LineItemCitation&)> onCitationTap;
    std::function<void(const std::string& itemId)> onOpenRelatedItem;
    bool isReadOnly = false;
};

class LineItemDetailsView : public engine::ui::View<Gtk::Box> {
public:
    LineItemDetailsView(engine::Ref ref, LineItemDetailsViewInputs inputs);
    ~LineItemDetailsView() override;

    void setInputs(LineItemDetailsViewInputs inputs);
    const LineItemDetailsViewInputs& inputs() const { return inputs_; }

    // The given assessment, else the item's related one.
    std::optional<std::string> effectiveAssessmentId() const;
    // The fresh copy once loaded.
    vondi::LineItemPtr freshItem() const;
    bool loading() const;
    // The fresh item when loaded, else the host's.
    const vondi::LineItem& currentItem() const;
    // The fresh facts unless explanation-only, else those recorded on the item.
    vondi::LineItemFacts facts() const;
    bool showAuthoredDocument() const;

    // The events of the item's authored document.
    void handleRemoteUiEvent(const std::string& name, const vondi::RemoteUiMap& args);
    bool canOpenItem(const std::string& uid) const;
    std::vector<vondi::MaterialUsage> relatedByMaterial(const std::string& assessmentId,
                                                        const vondi::LineItem& item) const;
    std::optional<vondi::MaterialUsage> ownResourceUsage(const std::string& assessmentId,
                                                         const vondi::LineItem& item) const;
    void openTodo(const AssessmentTodo& todo);
    void openSheet(const GroupSheetEvidence& sheet);
    void openResourceWindow(const std::string& assessmentId, const vondi::LineItem& item);
    void highlightLastChangeMarks(const std::set<std::string>& annotationIds);

    // The lock, the header menu, who modified it and the last change.
    Gtk::Widget* lockBadge(const vondi::LineItemPtr& item);
    Gtk::Widget* buildHeaderMenu();
    void copyUid();
    std::optional<std::string> modifiedByLabel() const;
    engine::Future<void> unlock(vondi::LineItemPtr item);
    engine::Future<void> undoLastChangeLink(vondi::LineItemPtr item);
    engine::Future<void> dismissLastChange(vondi::LineItemPtr item);

    // The hovered or focused measurement row's mark.
    engine::ValueNotifier<std::optional<std::string>>& focusedMarkId() { return *focusedMarkId_; }

    // What is shown now; null when absent.
    LineItemTakeoffDetail* takeoffDetail() const { return leaf_; }
    GroupDetailView* groupDetail() const { return group_; }
    Gtk::ScrolledWindow& scroller() { return *scroller_; }

private:
    void onMount() override;
    void watch();
    void refresh();
    void showEvidence();
    void showLoadState();
    void showMain();
    void showAuthored();
    void showRecorded();
    void clearSlot(Gtk::Box& slot);
    void fillSlot(Gtk::Box& slot, Gtk::Widget* child);

    Gtk::Widget* buildTakeoffDetail();
    Gtk::Widget* buildGroupDetail();
    Gtk::Widget* authoredDetails();
    Gtk::Widget* recordedDetails();
    Gtk::Widget* buildMeasurementsSection();
    Gtk::Widget* messagesSection();
    Gtk::Widget* explainSection(const vondi::LineItemFacts& facts);
    LineItemDetailsContext context() const;
    std::vector<AssessmentTodo> coveringTodos() const;
    std::vector<vondi::LineItemCitation> nonMeasurementSources() const;
    bool hasRecordedProse() const;
    std::shared_ptr<vondi::DocExpansionController> controllerFor(const std::string& key, bool expanded);
    void jumpToMeasurement(const vondi::MeasurementRef& ref) const;
    void showFailure(const std::string& log, const std::string& toast, std::exception_ptr error);
    void editQuantity();

    LineItemDetailsViewInputs inputs_;
    std::shared_ptr<engine::ValueNotifier<std::optional<std::string>>> focusedMarkId_;
    bool mounted_ = false;

    // What the watched providers hold.
    struct Watched;
    std::unique_ptr<Watched> watched_;

    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* column_ = nullptr;
    Gtk::Box* evidenceSlot_ = nullptr;
    Gtk::Box* errorSlot_ = nullptr;
    Gtk::Box* loadingSlot_ = nullptr;
    Gtk::Box* mainSlot_ = nullptr;
    Gtk::Box* authoredSlot_ = nullptr;
    Gtk::Box* recordedSlot_ = nullptr;
    LineItemTakeoffDetail* leaf_ = nullptr;
    GroupDetailView* group_ = nullptr;
    // What each slot was last built from, so an unchanged one stays.
    std::string evidenceShown_;
    std::string authoredShown_;
    std::string recordedShown_;
    // Open folds and the preview's page, kept while the item stays.
    std::string controllersFor_;
    std::map<std::string, std::shared_ptr<vondi::DocExpansionController>> controllers_;
    std::shared_ptr<int> previewPage_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
