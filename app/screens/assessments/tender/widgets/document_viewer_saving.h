#pragma once

// What the drawing viewer's mark saves share: the saved state of each page
// as far as the viewer knows, the chain that runs saves one after another,
// and the planning steps of one save as pure functions over values.

#include "app/screens/assessments/widgets/measurement_result_inputs.h"
#include "app/services/api/drawing_disagreement.h"
#include "engine/async/future.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

class DocumentViewer;
class PdfMeasurementEditorController;

// A mark the server holds: its id begins with "0x".
bool isServerMarkId(const std::string& id);

// Mark id to the fingerprint last saved, in insertion order.
class MarkFingerprints {
public:
    MarkFingerprints() = default;
    MarkFingerprints(const MarkFingerprints& other);
    MarkFingerprints& operator=(const MarkFingerprints& other);
    // A moved map keeps its nodes, so the places stay good.
    MarkFingerprints(MarkFingerprints&&) noexcept = default;
    MarkFingerprints& operator=(MarkFingerprints&&) noexcept = default;

    void set(const std::string& id, std::string fingerprint);
    void erase(const std::string& id);
    const std::string* find(const std::string& id) const;
    // As find, first trying the id's place in insertion order: a page's marks
    // mostly keep their order from one save to the next.
    const std::string* findAt(std::size_t position, const std::string& id) const;
    const std::vector<std::string>& ids() const { return order_; }
    std::size_t size() const { return order_.size(); }

private:
    std::vector<std::string> order_;
    // By position in order_: the values in byId_'s nodes.
    std::vector<const std::string*> placed_;
    std::unordered_map<std::string, std::string> byId_;
};

// What the server holds of one page, as far as this viewer knows.
struct SavedMarks {
    std::vector<vondi::AnnotationPtr> annotations;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    vondi::MeasurementsByMark measurementsByMark;
    // Absent until the first save of the page needs it.
    std::optional<MarkFingerprints> fingerprints;

    SavedMarks(std::vector<vondi::AnnotationPtr> marks, std::optional<std::string> paperFormat,
               std::optional<double> scaleDenominator);
};

// One page's save, worked out from its inputs and the saved fingerprints.
struct MarkSaveSelection {
    // Indices of the inputs to send, in input order.
    std::vector<std::size_t> toSend;
    // Server marks whose edits wait for a usable scale.
    std::set<std::string> held;
    // Saved ids that no input has any more, in fingerprint order.
    std::vector<std::string> removed;
};

struct MarkSaveContext {
    vondi::MarkSize pageSize;  // points
    std::optional<std::string> paperFormat;
    std::optional<double> scaleDenominator;
    std::optional<std::string> unitSystem;
    vondi::MarkSize physicalPageSizeMM;
};

std::vector<vondi::MarkSaveInput> markSaveInputsOf(const std::vector<vondi::AnnotationPtr>& marks,
                                            const vondi::MeasurementsByMark& measurements,
                                            const MarkSaveContext& context);
// Builds the page's fingerprints from its saved state when it has none yet.
void ensureFingerprints(SavedMarks& saved, const MarkSaveContext& context);
MarkSaveSelection selectMarksToSave(const std::vector<vondi::MarkSaveInput>& inputs, const MarkFingerprints& fingerprints,
                                    const std::set<std::string>& keepMine, const MarkSaveContext& context);
// The fingerprints after a save: held marks keep what was stored.
MarkFingerprints renewedFingerprints(const std::vector<vondi::MarkSaveInput>& inputs,
                                     const std::vector<vondi::MarkSaveInput>& before,
                                     const MarkFingerprints& stored, const std::set<std::string>& held);
// Gives local marks of the snapshot the server ids of returned marks of the
// same type, label and points, in order; answers local id → server id.
std::vector<std::pair<std::string, std::string>> adoptServerAnnotationIds(
    std::vector<vondi::AnnotationPtr>& snapshot, const std::vector<vondi::AnnotationPtr>& returned,
    const std::vector<vondi::MarkSaveInput>& inputs);
// "1:100", "1:62.50": the scale keys a save sends, none without a denominator.
vondi::Json scaleReferenceKeys(const std::optional<double>& scaleDenominator);

// What a scale save's reply says: stored, stored with all that depends on
// it, and the server's words. A reply that is not an object fails.
struct ScaleSaveOutcome {
    bool committed = false;
    bool complete = false;
    std::optional<std::string> message;
};
ScaleSaveOutcome scaleSaveOutcomeOf(const vondi::Json& body);

// Shared by the viewer and the saves it started, which may outlive it.
struct MarkSaveLink {
    DocumentViewer* viewer = nullptr;  // null once the viewer is gone
    std::shared_ptr<PdfMeasurementEditorController> editor;
    std::map<int, SavedMarks> savedMarks;
    // Page record and measurement result ids that saves of each page made or used.
    std::map<int, std::pair<std::optional<std::string>, std::optional<std::string>>> recordIds;
    engine::Future<void> chain;
    // The scale work the next save waits for.
    engine::Future<void> scaleWork;
};

}  // namespace quillory
