#pragma once

// A compiled document that belongs to an assessment: the document view with a
// reference resolver over the assessment's line items, so that record ids in
// its prose read as labelled links raising "openItem", "openCitation" or
// "focusMeasurement".

#include "app/screens/assessments/document/assessment_references.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/remote_ui/remote_ui_host_value.h"
#include "vondi_common/remote_ui/remote_ui_runtime.h"
#include "vondi_common/widgets/document/doc_references.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {
class RemoteUiDocumentView;
}

namespace quillory {

struct RemoteUiAssessmentDocumentInputs {
    vondi::RemoteUiDocument document;
    vondi::RemoteUiHostDataPtr data;
    vondi::RemoteUiEventCallback onEvent;
    std::optional<std::string> assessmentId;
    std::optional<std::vector<vondi::LineItemPtr>> lineItems;
    std::set<std::string> referenceEvents = assessmentReferenceEvents();
};

class RemoteUiAssessmentDocumentView : public engine::ui::View<Gtk::Box> {
public:
    RemoteUiAssessmentDocumentView(engine::Ref ref, RemoteUiAssessmentDocumentInputs inputs);
    ~RemoteUiAssessmentDocumentView() override;

    // A new configuration; another assessment id watches that one's items.
    void update(RemoteUiAssessmentDocumentInputs inputs);

    vondi::RemoteUiDocumentView& documentView() { return *document_; }
    // The resolver in use (a new one after each rebuild).
    std::shared_ptr<const vondi::DocResolve> references() const { return references_; }

private:
    void onMount() override;
    void watchItems();
    void rebuild();

    RemoteUiAssessmentDocumentInputs inputs_;
    std::vector<vondi::LineItemPtr> assessmentItems_;
    std::shared_ptr<const vondi::DocResolve> references_;
    vondi::RemoteUiDocumentView* document_ = nullptr;
    engine::ListenerHandle itemsListener_;
    bool mounted_ = false;
};

}  // namespace quillory
