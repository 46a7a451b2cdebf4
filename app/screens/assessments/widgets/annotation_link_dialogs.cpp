#include "app/screens/assessments/widgets/annotation_link_dialogs.h"

#include "engine/ui/overlay_layer.h"

#include <gtkmm/widget.h>
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <unordered_set>

namespace vondi {

namespace {

bool refersTo(const LineItem& item, const std::string& annotationId) {
    const std::vector<MeasurementRef> refs = item.sourceMeasurementRefs();
    return std::any_of(refs.begin(), refs.end(),
                       [&](const MeasurementRef& ref) { return ref.annotationId == annotationId; });
}

void collectLinked(const std::vector<LineItemPtr>& items, const std::string& annotationId,
                   const std::set<std::string>& alsoLinkedIds, std::vector<LineItemPtr>& out) {
    for (const LineItemPtr& item : items) {
        if (!item) continue;
        if (alsoLinkedIds.contains(item->id) || refersTo(*item, annotationId)) out.push_back(item);
        collectLinked(item->childLineItems, annotationId, alsoLinkedIds, out);
    }
}

}  // namespace

std::vector<LineItemPtr> linkedLineItemsForAnnotation(const std::string& annotationId,
                                                      const std::vector<LineItemPtr>& lineItems,
                                                      const std::set<std::string>& alsoLinkedIds) {
    std::vector<LineItemPtr> linked;
    collectLinked(lineItems, annotationId, alsoLinkedIds, linked);
    return linked;
}

std::vector<std::string> annotationIdsOnSamePage(const MeasurementRef& ref, const std::vector<MeasurementRef>& refs) {
    auto samePage = [&](const MeasurementRef& other) {
        if (ref.pageId) return other.pageId == ref.pageId;
        if (ref.imageId) return other.imageId == ref.imageId;
        return other.annotationId == ref.annotationId;
    };
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const MeasurementRef& other : refs) {
        if (samePage(other) && seen.insert(other.annotationId).second) ids.push_back(other.annotationId);
    }
    return ids;
}

}  // namespace vondi

namespace quillory {

engine::Future<std::optional<std::string>> showMeasurementCandidatePicker(Gtk::Widget& context,
                                                                          std::vector<MeasurementCandidate> candidates,
                                                                          bool link) {
    engine::ui::DialogSpec<std::string> spec;
    spec.title = measurementCandidatePickerTitle(link);
    spec.name = "measurement_candidate_picker";
    for (const auto& candidate : candidates) {
        spec.buttons.push_back(
            {measurementCandidateText(candidate), measurementCandidateKey(candidate), candidate.measurementId});
    }
    return engine::ui::showDialog(context, std::move(spec));
}

namespace {

// Whether the view is shown; its handlers end with the last copy of the choice.
struct ShownWatch {
    bool shown = false;
    Gtk::Widget* widget = nullptr;
    sigc::connection mapped;
    sigc::connection unmapped;
    ~ShownWatch() {
        mapped.disconnect();
        unmapped.disconnect();
    }
};

}  // namespace

MeasurementChoice measurementChoiceFor(Gtk::Widget& context) {
    auto watch = std::make_shared<ShownWatch>();
    watch->shown = context.get_mapped();
    watch->widget = &context;
    // Unmapping comes before destruction, so a gone view never counts as shown.
    std::weak_ptr<ShownWatch> weak = watch;
    watch->unmapped = context.signal_unmap().connect([weak] {
        if (auto w = weak.lock()) w->shown = false;
    });
    watch->mapped = context.signal_map().connect([weak] {
        if (auto w = weak.lock()) w->shown = true;
    });
    return {.stillShown = [watch] { return watch->shown; },
            .pick = [watch](std::vector<MeasurementCandidate> candidates,
                            bool link) -> engine::Future<std::optional<std::string>> {
                if (!watch->shown) return engine::makeReadyFuture(std::optional<std::string>());
                return showMeasurementCandidatePicker(*watch->widget, std::move(candidates), link);
            }};
}

}  // namespace quillory
