#pragma once

// The measurements a line item's quantity comes from, grouped by drawing
// layer, each row showing or opening its mark on the drawing, with a layer
// bar over the sheets involved and an optional preview figure above.

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "engine/ui/view.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/utils/ordered_map.h"

#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class DocExpansionController;
class DocSection;
class DocThemeFollow;
}  // namespace vondi

namespace quillory {

// Shows the reference on its drawing, or opens its mark for editing.
using MeasurementRowJump = std::function<void(const vondi::MeasurementRef& ref, bool edit)>;

struct MeasurementsSectionInputs {
    std::vector<vondi::MeasurementRef> references;
    QsFormat formatter = QsFormat(false);
    std::optional<std::string> assessmentId;
    MeasurementRowJump onJump;
    bool canEdit = false;
    // The mark under the pointer or the focus; none when it leaves the rows.
    std::function<void(const std::optional<std::string>& annotationId)> onHover;
    // The section's open state, when the host keeps it across builds.
    std::shared_ptr<vondi::DocExpansionController> controller;
    // Drawn above the section (managed, taken over).
    Gtk::Widget* previewFigure = nullptr;
};

class MeasurementsSection : public engine::ui::View<Gtk::Box> {
public:
    // Past this many references the rows sit in a virtual list.
    static constexpr std::size_t kVirtualRowsFrom = 100;

    MeasurementsSection(engine::Ref ref, MeasurementsSectionInputs inputs);
    ~MeasurementsSection() override;

    // Distinct file (else image) + "#" + page number among the references with either.
    static std::size_t sheetCount(const std::vector<vondi::MeasurementRef>& references);
    // The reference whose anchor opens its mark for editing.
    static vondi::MeasurementRef editTarget(const vondi::MeasurementRef& ref);
    // By trimmed layer name ("" for none), in first-seen order.
    static vondi::OrderedMap<std::string, std::vector<vondi::MeasurementRef>> byLayer(
        const std::vector<vondi::MeasurementRef>& references);

    const MeasurementsSectionInputs& inputs() const { return inputs_; }
    // Null with no references.
    vondi::DocSection* section() { return section_; }

private:
    void onMount() override;
    void buildSection();
    std::vector<Gtk::Widget*> children();
    Gtk::Widget* layerBar();
    Gtk::Widget* header(const std::string& layer) const;
    Gtk::Widget* row(const vondi::MeasurementRef& ref) const;

    MeasurementsSectionInputs inputs_;
    vondi::OrderedMap<std::string, std::vector<vondi::MeasurementRef>> layers_;
    std::shared_ptr<vondi::DocExpansionController> controller_;
    vondi::DocSection* section_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
