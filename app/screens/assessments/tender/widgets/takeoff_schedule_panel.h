#pragma once

// The takeoff schedule of one drawing file: layers, takeoffs and marks, with
// their visibility on the drawing, the selected line item's marks, wall
// picks for a shared thickness edit and "Draw this"; and the docked pane that
// hosts it for the selected file.

#include "app/screens/assessments/tender/widgets/takeoff_schedule_figures.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

namespace vondi {
class DocThemeFollow;
}
namespace engine::ui {
class VirtualList;
}

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {


// The group a new mark priced like these line items is filed under, or null.
vondi::LineItemPtr scheduleGroupOf(const std::vector<vondi::LineItemPtr>& topLevel, const std::set<std::string>& ids);

// Focuses the ids on the drawing, or clears the focus when they were the
// focus; the viewer jumps to the mark on a new focus. Taken by value: the
// focus change rebuilds the rows whose handlers hold the caller's mark and ids.
void focusTakeoffMark(engine::Ref ref, TakeoffOverlayScope scope, TakeoffScheduleMark mark, std::set<std::string> ids);

class TakeoffSchedulePanel : public engine::ui::View<Gtk::Box> {
public:
    TakeoffSchedulePanel(engine::Ref ref, TakeoffSchedulePanelInputs inputs);
    ~TakeoffSchedulePanel() override;

    // The host's visibility changed.
    void setInputs(TakeoffSchedulePanelInputs inputs);
    const std::optional<TakeoffSchedule>& schedule() const { return schedule_; }

private:
    void onMount() override;
    void load_();
    engine::Future<void> loadOnce_(std::uint64_t generation);
    void render_();
    // The rows of the shown schedule, and the list told of them; kept keys keep their widgets.
    void layoutRows_();
    Gtk::Widget* buildRow_(std::size_t index);
    Gtk::Widget* summary_();
    Gtk::Widget* selectedItem_(const std::vector<const TakeoffScheduleMark*>& marks);
    Gtk::Widget* sectionPickBar_();
    Gtk::Widget* layer_(const TakeoffScheduleLayer& layer, const std::set<std::string>& selection);
    Gtk::Widget* takeoffRow_(const std::vector<const TakeoffScheduleMark*>& marks, bool layerHidden,
                             const std::set<std::string>& selection);
    // A row of a layer's body, in the layer's colour, below a separator unless it opens a takeoff group.
    Gtk::Widget* inLayer_(Gtk::Widget* row, const TakeoffScheduleLayer& layer, bool separated, bool last);
    Gtk::Widget* markRow_(const TakeoffScheduleMark& mark, bool layerHidden, bool inSelection, bool showQuantity);
    Gtk::Widget* details_(const TakeoffScheduleMark& mark);
    bool isFolded_(const TakeoffScheduleLayer& layer) const;
    std::size_t takeoffCount_(const TakeoffScheduleLayer& layer) const;
    void refoldLayers_(const std::string& name);
    std::set<std::string> pieceIds_(const std::vector<const TakeoffScheduleMark*>& marks) const;
    void editProperties_(std::vector<TakeoffScheduleMark> marks);
    engine::Future<void> drawThis_(TakeoffScheduleMark mark);

    TakeoffSchedulePanelInputs inputs_;
    std::optional<TakeoffSchedule> schedule_;
    std::optional<std::string> error_;
    bool loading_ = true;
    std::optional<std::string> expandedMarkId_;
    std::map<std::string, bool> foldOverrides_;
    std::set<std::string> expandedTakeoffs_;
    std::set<std::string> sectionPicks_;
    bool saving_ = false;
    std::uint64_t loadGeneration_ = 0;
    std::optional<std::string> selectedLineItemId_;
    Gtk::Widget* content_ = nullptr;
    // The rows while a schedule is shown: the summary and banners, then each layer's header
    // followed, when open, by its takeoffs and the marks of open takeoffs.
    struct Row;
    engine::ui::VirtualList* list_ = nullptr;
    std::vector<Row> rows_;
    std::vector<std::vector<std::vector<const TakeoffScheduleMark*>>> takeoffs_;
    // Bumped by every change but a fold, so the rows built before it are built again.
    std::uint64_t generation_ = 0;
    std::vector<const TakeoffScheduleMark*> selected_;
    std::set<std::string> selection_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<vondi::DocThemeFollow> themeFollow_;
};

// The takeoff-schedule tab: the panel of the assessment's selected file.
class DockedTakeoffSchedulePane : public engine::ui::View<Gtk::Box> {
public:
    DockedTakeoffSchedulePane(engine::Ref ref, std::string assessmentId);

private:
    void onMount() override;
    void showFile_(const std::string& fileId);
    TakeoffSchedulePanelInputs inputsFor_(const std::string& fileId) const;

    std::string assessmentId_;
    std::string fileId_;
    TakeoffSchedulePanel* panel_ = nullptr;
    Gtk::Widget* child_ = nullptr;
    engine::ListenerHandle visibility_;
};

}  // namespace quillory
